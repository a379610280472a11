/*
 * Asks about A before B, passing over a slot without a defined crystal even if it is marked
 * unsaved; the callback does the saving.
 */
#include "builder/QuitQuestions.h"

#include "builder/TBuilderState.h"

namespace qrvs::builder {

bool SettleCrystalsBeforeQuit(TBuilderState& state, const std::function<bool(TCrystalId)>& askAndSave) {
  for (TCrystalId id : {TCrystalId::A, TCrystalId::B}) {
    const TCrystalSlot& slot = state.Slot(id);
    if (!slot.needsToBeSaved || !slot.xtal.defined) continue;
    if (!askAndSave(id)) return false;
  }
  return true;
}

}  // namespace qrvs::builder
