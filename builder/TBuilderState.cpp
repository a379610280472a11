/*
 * Keeps the values derived from the preferences and the crystals' cells, and carries the model's
 * messages and questions to the user. Hooks are looked up at call time, so they may be installed
 * after construction. Calling an empty std::function throws, hence the test before each; without a
 * hook, a call takes a fallback or does nothing.
 */
#include "builder/TBuilderState.h"

#include <cstdio>

#include "app/UserMessages.h"
#include "builder/CellGeometry.h"
#include "crystal/CrystalUserHooks.h"
#include "numeric/Rounding.h"

namespace qrvs::builder {

TBuilderState::TBuilderState() { ApplyPreferences(DefaultPreference()); }

TCrystalSlot* TBuilderState::SlotOf(const Xtal& crystal) {
  // Compares addresses, not contents, so a copy of a slot's crystal gives null; iterating by value
  // would never match.
  for (TCrystalSlot& slot : slots)
    if (&slot.xtal == &crystal) return &slot;
  return nullptr;
}

void TBuilderState::ApplyPreferences(const aPreference& record) {
  preference = record;
  maxAtoms = record.maxAtoms;
  covRad = record.covalentRadius;
}

bool TBuilderState::SetCellMatrices(TCrystalId id) {
  TCrystalSlot& slot = Slot(id);
  TMatrix t;
  if (!builder::SetTMatrix(t, slot.xtal)) {
    PutMessage(slot.xtal.Cell().NoVolumeText());
    return false;
  }
  // Stored only after success, so a refused cell changes neither T nor S.
  slot.T = t;
  builder::SetSMatrix(slot.S, slot.xtal);
  return true;
}

void TBuilderState::PutMessage(std::string_view text) const {
  // The :: in the fallback matters: plain PutMessage would call this member again without end.
  if (hooks.putMessage)
    hooks.putMessage(text);
  else
    ::PutMessage(text);
}

void TBuilderState::TooManyAtoms() const {
  // The fallback text still reaches an installed putMessage hook.
  if (hooks.tooManyAtoms)
    hooks.tooManyAtoms(maxAtoms);
  else
    PutMessage("Too many atoms: the limit is " + std::to_string(maxAtoms) + " atoms");
}

bool TBuilderState::AlertMultipleSite(std::string_view text) const {
  return hooks.alertMultipleSite ? hooks.alertMultipleSite(text) : ::AlertMultipleSite(text);
}

TSaveAnswer TBuilderState::AskSave(std::string_view name) const {
  return hooks.askSave ? hooks.askSave(name) : TSaveAnswer::kCancel;
}

void TBuilderState::Status(std::string_view text) const {
  if (hooks.status) hooks.status(text);
}

}  // namespace qrvs::builder

namespace qrvs::builder {

void TBuilderState::Report(std::string_view text) const {
  if (hooks.report)
    hooks.report(text);
  else
    ::Report(text);
}

void TBuilderState::Info(std::string_view text) const {
  if (hooks.info) hooks.info(text);
}

void TBuilderState::Busy() const {
  if (hooks.busy) hooks.busy();
}

void TBuilderState::ToolChanged(TCanvasTool tool) const {
  if (hooks.toolChanged) hooks.toolChanged(tool);
}

void TBuilderState::ElementsChanged() const {
  if (hooks.elementsChanged) hooks.elementsChanged();
}

}  // namespace qrvs::builder
