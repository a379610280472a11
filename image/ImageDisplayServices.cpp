/*
 * Holds the one set of sinks in use; installing moves a new set in and returns the old one, so a
 * caller can put it back, and colours fall back to a local table.
 */
#include "image/ImageDisplayServices.h"

#include "image/TPalette.h"

#include <utility>

bool gEventCreatedNewWindow = false;

namespace {
TImageDisplaySinks gDisplaySinks;
}  // namespace

TImageDisplaySinks InstallImageDisplaySinks(TImageDisplaySinks sinks) {
  return std::exchange(gDisplaySinks, std::move(sinks));
}

const TImageDisplaySinks& ImageDisplaySinks() { return gDisplaySinks; }

const platform::ColorTable& AppColors() {
  if (gDisplaySinks.appColorTable)
    if (const platform::ColorTable* table = gDisplaySinks.appColorTable()) return *table;
  static const platform::ColorTable fallback = MakeImageColorTable();
  return fallback;
}
