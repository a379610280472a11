#include "simulation/ui/TUserMontageDialog.h"

#include <algorithm>

#include "image/ui/DialogFields.h"
#include "platform/Geometry.h"
#include "simulation/MontageOrder.h"

namespace {

std::int16_t SequenceField(const TWindow& dialog, int item) {
  return std::int16_t(std::clamp(FieldInteger(dialog, item), -32768L, 32767L));
}

}  // namespace

TUserMontageDialog::TUserMontageDialog(TMontageOrder& montage, int thicknesses, int foci)
    : TNibDialog("options", "MontageSequence"), mMontage(montage),
      mNumThickness(std::int16_t(std::clamp(thicknesses, 0, 32767))), mNumFocus(std::int16_t(std::clamp(foci, 0, 32767))) {
  SetControlValue(montage.userOrder == 0 ? 3 : 4, 1);
  SetFieldInteger(*this, 5, montage.firstFocus);
  SetFieldInteger(*this, 6, montage.focusStep);
  SetFieldInteger(*this, 7, montage.lastFocus);
  SetFieldInteger(*this, 8, montage.firstThickness);
  SetFieldInteger(*this, 9, montage.thicknessStep);
  SetFieldInteger(*this, 10, montage.lastThickness);
}

bool TUserMontageDialog::DoDialogCommand(std::uint32_t cmd) {
  if (cmd == platform::FourChar("dg03")) {
    SetControlValue(3, 1);
    SetControlValue(4, 0);
    return true;
  }
  if (cmd == platform::FourChar("dg04")) {
    SetControlValue(4, 1);
    SetControlValue(3, 0);
    return true;
  }
  return false;
}

void TUserMontageDialog::CollectDialogInput() {
  TMontageOrder& m = mMontage;
  m.firstFocus = SequenceField(*this, 5);
  m.focusStep = SequenceField(*this, 6);
  m.lastFocus = SequenceField(*this, 7);
  m.firstThickness = SequenceField(*this, 8);
  m.thicknessStep = SequenceField(*this, 9);
  m.lastThickness = SequenceField(*this, 10);
  if (m.focusStep == 0) m.focusStep = 1;
  if (m.thicknessStep == 0) m.thicknessStep = 1;
  m.userOrder = GetControlValue(3) != 0 ? 0 : 1;
  m.SetUserSequence(m.firstFocus, m.focusStep, m.lastFocus, m.firstThickness, m.thicknessStep, m.lastThickness,
                    mNumFocus);
}
