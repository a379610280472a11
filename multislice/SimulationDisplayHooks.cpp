/*
 * Keeps one process-wide set of display hooks and hands simulation objects to it. Installing swaps
 * the new set in and returns the old one, so a caller can put it back later.
 */
#include "multislice/SimulationDisplayHooks.h"

#include <utility>

#include "app/TObject.h"

namespace {
TSimulationDisplayHooks& StoredSimulationDisplayHooks() {
  static TSimulationDisplayHooks hooks;
  return hooks;
}
}  // namespace

TSimulationDisplayHooks InstallSimulationDisplayHooks(TSimulationDisplayHooks hooks) {
  std::swap(StoredSimulationDisplayHooks(), hooks);
  return hooks;
}

const TSimulationDisplayHooks& SimulationDisplayHooks() { return StoredSimulationDisplayHooks(); }

void PlaceSimulationDisplayObject(std::unique_ptr<TObject> object) {
  if (!object) return;
  if (const auto& place = StoredSimulationDisplayHooks().placeObject) place(std::move(object));
}
