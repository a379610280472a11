/*
 * Holds one process-wide set of hooks and forwards each request to its member, answering as if
 * cancelled, or doing nothing, when that member is empty.
 */
#include "specimen/SpecimenUserHooks.h"

#include <utility>

namespace {

// A function-local static is built on first use, so hooks can be installed during start-up
// whatever the initialisation order.
TSpecimenUserHooks& SpecimenHooks() {
  static TSpecimenUserHooks hooks;
  return hooks;
}

}  // namespace

// Replaces the whole set, so members left empty become disconnected; keep the returned set to
// restore it. A running hook must not call this, because it is invoked by reference.
TSpecimenUserHooks InstallSpecimenUserHooks(TSpecimenUserHooks hooks) {
  return std::exchange(SpecimenHooks(), std::move(hooks));
}

std::optional<float> EditLensIntensity(float current) {
  const auto& hook = SpecimenHooks().editLensIntensity;
  return hook ? hook(current) : std::nullopt;
}

std::optional<TUnitCellDrawing> EditUnitCellDrawing(const TSpecimen& specimen, const TUnitCellDrawing& current) {
  const auto& hook = SpecimenHooks().editUnitCellDrawing;
  return hook ? hook(specimen, current) : std::nullopt;
}

bool AskSlicingParameters(const TSpecimen& specimen, TVector& direction, std::int16_t& count, bool& potentials) {
  const auto& hook = SpecimenHooks().slicingParameters;
  return hook ? hook(specimen, direction, count, potentials) : false;
}

bool ChangeSpecimenBounds(TSpecimen& specimen) {
  const auto& hook = SpecimenHooks().changeSpecimenBounds;
  return hook ? hook(specimen) : false;
}

bool DefineTiltSeries(TSpecimen& specimen, TSimulation* simulation) {
  const auto& hook = SpecimenHooks().defineTiltSeries;
  return hook ? hook(specimen, simulation) : false;
}

// For example, 0xffe7 clears bits 3 and 4.
void MaskCalculationState(std::uint16_t keepMask) {
  if (const auto& hook = SpecimenHooks().maskCalculationState) hook(keepMask);
}

void ShowOnDisplay(TCrystal& crystal) {
  if (const auto& hook = SpecimenHooks().showOnDisplay) hook(crystal);
}
