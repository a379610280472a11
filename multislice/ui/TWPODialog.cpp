/*
 * The dialog works directly on the static settings of TWPOCalculation, which its constructor shows
 * and CollectDialogInput writes. The exception is mAutoSteps: the radio commands, and typing in
 * field 9, change it immediately, and VerifyInput and CollectDialogInput then consult it to decide
 * whether field 9 counts. A changed choice of steps therefore remains even when RunWPODialog
 * returns false.
 */
#include "multislice/ui/TWPODialog.h"

#include "app/UserMessages.h"
#include "image/ui/DialogFields.h"
#include "platform/Geometry.h"
#include "multislice/WeakPhaseObject.h"
#include "platform/FormatText.h"

TWPODialog::TWPODialog() : TNibDialog("main", "WPO") {
  SetDialogItemText(4, platform::FormatText("%.2f", TWPOCalculation::mBeginningResolution));
  SetDialogItemText(6, platform::FormatText("%.2f", TWPOCalculation::mEndResolution));
  SetFieldInteger(*this, 11, TWPOCalculation::mNumCellsA);
  SetFieldInteger(*this, 12, TWPOCalculation::mNumCellsB);
  SetDialogItemText(14, platform::FormatText("%.2f", TWPOCalculation::mMagnification));
  if (TWPOCalculation::mAutoSteps) {
    SetControlValue(7, 1);
  } else {
    // Field 9 is filled only for fixed steps; after a start with automatic steps, the stored step
    // is not shown when the user switches over.
    SetControlValue(8, 1);
    SetDialogItemText(9, platform::FormatText("%.2f", TWPOCalculation::mDeltaResolution));
  }
  SelectDialogItemText(4);
  // Field 9 gets no limits here, since its content doesn't matter for automatic steps; VerifyInput
  // checks it when it does.
  RequireNumber(4, 0.001, 1000, "The beginning resolution must lie from 0.001 to 1000 \u00C5");
  RequireNumber(6, 0.001, 1000, "The end resolution must lie from 0.001 to 1000 \u00C5");
  for (int item : {11, 12})
    RequireWholeNumber(item, 1, 100, "The number of cells must be a whole number from 1 to 100");
  RequireNumber(14, 0.01, 16, "The magnification must lie from 0.01 to 16");
}

short TWPODialog::VerifyInput() {
  // The run goes from the larger value in Å to the smaller: 10 to 2 passes, 2 to 10 is refused,
  // and equal values are allowed. The result is the item number of the refused field, or 0 to
  // accept.
  if (FieldNumber(*this, 6) > FieldNumber(*this, 4)) {
    PutMessage("Error ! EndRes. > StartRes.");
    SelectDialogItemText(6);
    return 6;
  }
  if (TWPOCalculation::mAutoSteps) return 0;
  // The step field is read only for fixed steps; a negative step counts as its size.
  const std::optional<double> step =
      TypedNumber(*this, 9, -1000, 1000, false, "The resolution step must lie from -1000 to 1000 \u00C5");
  if (!step) return 9;
  // A step of 0 can't lead from 10 to 2, but it is accepted when both ends are equal, as there is
  // then no distance to cover.
  if (*step == 0 && FieldNumber(*this, 6) != FieldNumber(*this, 4)) {
    PutMessage("Error !, Delta Resolution must be > 0");
    SelectDialogItemText(9);
    return 9;
  }
  return 0;
}

bool TWPODialog::DoDialogCommand(std::uint32_t cmd) {
  switch (cmd) {
    case platform::FourChar("dg07"):
      SetControlValue(7, 1);
      SetControlValue(8, 0);
      TWPOCalculation::mAutoSteps = true;
      return true;
    case platform::FourChar("dg08"):
      SetControlValue(8, 1);
      SetControlValue(7, 0);
      SelectDialogItemText(9);
      TWPOCalculation::mAutoSteps = false;
      return true;
    case platform::FourChar("dg09"):
      // Typing a step chooses fixed steps.
      if (TWPOCalculation::mAutoSteps) {
        SetControlValue(8, 1);
        SetControlValue(7, 0);
        TWPOCalculation::mAutoSteps = false;
      }
      return true;
    default:
      return false;
  }
}

void TWPODialog::CollectDialogInput() {
  TWPOCalculation::mBeginningResolution = float(FieldNumber(*this, 4));
  TWPOCalculation::mEndResolution = float(FieldNumber(*this, 6));
  TWPOCalculation::mNumCellsA = std::int16_t(FieldInteger(*this, 11));
  TWPOCalculation::mNumCellsB = std::int16_t(FieldInteger(*this, 12));
  TWPOCalculation::mMagnification = float(FieldNumber(*this, 14));
  // With automatic steps the previous fixed step is kept, whatever field 9 contains.
  if (!TWPOCalculation::mAutoSteps) TWPOCalculation::mDeltaResolution = float(FieldNumber(*this, 9));
}

bool RunWPODialog() {
  TWPODialog dialog;
  return dialog.DoModal() == 1;
}

void TWPODialog::DoKeyDownInControl(int controlId, const platform::TKeyEvent&) {
  // Further keys change nothing, because 'dg09' acts only while automatic steps are still on.
  if (controlId == 9) DoDialogCommand(platform::FourChar("dg09"));
}
