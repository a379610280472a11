#include "builder/QuitQuestions.h"

#include "builder/StructureWriting.h"
#include "builder/TBuilderState.h"

namespace qrvs::builder {

bool SettleCrystalsBeforeQuit(TBuilderState& state) {
  for (TCrystalId id : {TCrystalId::A, TCrystalId::B}) {
    TCrystalSlot& slot = state.Slot(id);
    if (!slot.needsToBeSaved || !slot.xtal.defined) continue;
    const std::string name = slot.name.empty() ? (id == TCrystalId::A ? "Crystal A" : "Crystal B") : slot.name;
    switch (state.AskSave(name)) {
      case TSaveAnswer::kCancel: return false;
      case TSaveAnswer::kSave:
        if (SaveXtal(state, id, false) != TWriteResult::kSaved) return false;
        break;
      case TSaveAnswer::kDontSave: break;
    }
  }
  return true;
}

}  // namespace qrvs::builder
