/*
 * Keeps one process-wide set of hooks, which installing swaps for the previous set, and serves the
 * application's colours from it or, failing that, from a table built once on first need.
 */
#include "image/ImageDisplayHooks.h"

#include "image/TPalette.h"

#include <utility>

bool gEventCreatedNewWindow = false;

namespace {
TImageDisplayHooks gDisplaySinks;
}  // namespace

TImageDisplayHooks InstallImageDisplayHooks(TImageDisplayHooks sinks) {
  return std::exchange(gDisplaySinks, std::move(sinks));
}

const TImageDisplayHooks& ImageDisplayHooks() { return gDisplaySinks; }

const platform::ColorTable& AppColors() {
  if (gDisplaySinks.appColorTable)
    if (const platform::ColorTable* table = gDisplaySinks.appColorTable()) return *table;
  static const platform::ColorTable fallback = MakeImageColorTable();
  return fallback;
}
