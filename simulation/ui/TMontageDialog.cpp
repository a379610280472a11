#include "simulation/ui/TMontageDialog.h"

#include <algorithm>

#include "image/ui/DialogFields.h"
#include "platform/Geometry.h"
#include "simulation/MontageOrder.h"
#include "simulation/ui/TUserMontageDialog.h"

namespace {

std::int16_t MontageCount(int n) { return std::int16_t(std::clamp(n, 0, 32767)); }

std::int16_t MontageField(const TWindow& dialog, int item) {
  return std::int16_t(std::clamp(FieldInteger(dialog, item), -32768L, 32767L));
}

}  // namespace

TMontageDialog::TMontageDialog(TMontageOrder& montage, int thicknesses, int foci)
    : TNibDialog("options", "Montage"), mMontage(montage), mNumThickness(MontageCount(thicknesses)),
      mNumFocus(MontageCount(foci)) {
  SetControlValue(3, montage.montage ? 1 : 0);
  SetControlValue(8, montage.fitToCells ? 1 : 0);
  SetFieldInteger(*this, 6, montage.horizontalGap);
  SetFieldInteger(*this, 7, montage.verticalGap);
  SetFieldInteger(*this, 4, montage.leftBorder);
  SetFieldInteger(*this, 5, montage.topBorder);
  SetControlValue(9 + std::clamp(montage.mode, 0, 2), 1);
}

bool TMontageDialog::DoDialogCommand(std::uint32_t cmd) {
  int hit = 0;
  if (cmd == platform::FourChar("dg09")) hit = 9;
  if (cmd == platform::FourChar("dg10")) hit = 10;
  if (cmd == platform::FourChar("dg11")) hit = 11;
  if (hit == 0) return false;
  if (GetControlValue(hit) != 0)
    for (int other = 9; other <= 11; ++other)
      if (other != hit) SetControlValue(other, 0);
  if (hit == 11 && GetControlValue(11) != 0) SetUserMontage();
  return true;
}

void TMontageDialog::SetUserMontage() {
  SetArrowCursor();
  TUserMontageDialog dialog(mMontage, mNumThickness, mNumFocus);
  dialog.DoModal();
}

void TMontageDialog::CollectDialogInput() {
  mMontage.montage = GetControlValue(3) != 0;
  mMontage.fitToCells = GetControlValue(8) != 0;
  mMontage.horizontalGap = MontageField(*this, 6);
  mMontage.verticalGap = MontageField(*this, 7);
  mMontage.leftBorder = MontageField(*this, 4);
  mMontage.topBorder = MontageField(*this, 5);
  mMontage.mode = GetControlValue(9) != 0 ? 0 : GetControlValue(10) != 0 ? 1 : 2;
  mMontage.SetMontageSequence(mNumThickness, mNumFocus);
}

bool RunMontageDialog(TMontageOrder& montage, int thicknesses, int foci) {
  TMontageDialog dialog(montage, thicknesses, foci);
  return dialog.DoModal() == 1;
}
