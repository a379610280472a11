/*
 * Edits the montage part of the display settings and keeps the order table in step with it. The
 * constructor fills the controls, DoDialogCommand keeps the three order radios exclusive, and
 * CollectDialogInput writes the settings and then rebuilds the sequence for the stored counts.
 */
#include "multislice/ui/TMontageDialog.h"

#include <algorithm>

#include "image/TDisplaySettings.h"
#include "image/ui/DialogFields.h"
#include "platform/Geometry.h"
#include "multislice/MontageOrder.h"
#include "multislice/ui/TUserMontageDialog.h"

namespace {

// Brings a count into the 16-bit range before narrowing: 40000 becomes 32767 and a negative count
// 0.
std::int16_t MontageCount(int n) { return std::int16_t(std::clamp(n, 0, 32767)); }

std::int16_t MontageField(const TWindow& dialog, int item) { return std::int16_t(FieldInteger(dialog, item)); }

}  // namespace

TMontageDialog::TMontageDialog(TDisplaySettings& settings, TMontageOrder& table, int thicknesses, int foci)
    : TNibDialog("options", "Montage"), mSettings(settings), mMontage(table),
      mNumThickness(MontageCount(thicknesses)), mNumFocus(MontageCount(foci)) {
  SetControlValue(3, settings.mMontage ? 1 : 0);
  SetControlValue(8, settings.mFitToCell ? 1 : 0);
  SetFieldInteger(*this, 6, settings.mMontageSpacingX);
  SetFieldInteger(*this, 7, settings.mMontageSpacingY);
  SetFieldInteger(*this, 4, settings.mMontageMarginX);
  SetFieldInteger(*this, 5, settings.mMontageMarginY);
  // Orders 0, 1 and 2 light radios 9, 10 and 11; a stored order outside that range is clamped, so
  // 5 lights 11.
  SetControlValue(9 + std::clamp(settings.mMontageOrder, 0, 2), 1);
  for (int item : {4, 5, 6, 7})
    RequireWholeNumber(item, 0, 4096,
                       "The gaps and borders of the montage must be whole numbers of pixels from 0 to 4096");
}

bool TMontageDialog::DoDialogCommand(std::uint32_t cmd) {
  int hit = 0;
  if (cmd == platform::FourChar("dg09")) hit = 9;
  if (cmd == platform::FourChar("dg10")) hit = 10;
  if (cmd == platform::FourChar("dg11")) hit = 11;
  if (hit == 0) return false;
  // The others are cleared only if the hit radio is on, so a command that leaves it off does not
  // empty the group.
  if (GetControlValue(hit) != 0)
    for (int other = 9; other <= 11; ++other)
      if (other != hit) SetControlValue(other, 0);
  if (hit == 11 && GetControlValue(11) != 0) SetUserMontage();
  return true;
}

void TMontageDialog::SetUserMontage() {
  SetArrowCursor();
  TUserMontageDialog dialog(mSettings, mMontage, mNumThickness, mNumFocus);
  dialog.DoModal();
}

void TMontageDialog::CollectDialogInput() {
  mSettings.mMontage = GetControlValue(3) != 0;
  mSettings.mFitToCell = GetControlValue(8) != 0;
  mSettings.mMontageSpacingX = MontageField(*this, 6);
  mSettings.mMontageSpacingY = MontageField(*this, 7);
  mSettings.mMontageMarginX = MontageField(*this, 4);
  mSettings.mMontageMarginY = MontageField(*this, 5);
  // With neither 9 nor 10 on, the order is 2, the user's.
  mSettings.mMontageOrder = GetControlValue(9) != 0 ? 0 : GetControlValue(10) != 0 ? 1 : 2;
  // SetMontageSequence is passed the counts alone, so the order must already stand in the table
  // when it runs.
  mMontage.mode = mSettings.mMontageOrder;
  mMontage.SetMontageSequence(mNumThickness, mNumFocus);
}

bool RunMontageDialog(TDisplaySettings& settings, TMontageOrder& table, int thicknesses, int foci) {
  TMontageDialog dialog(settings, table, thicknesses, foci);
  return dialog.DoModal() == 1;
}
