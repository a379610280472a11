/*
 * Puts the record's angle and sense into the dialog, keeps buttons 4 and 5 opposite to each other,
 * and writes both values back when the input is collected.
 */
#include "image/ui/TRotateDialog.h"

#include "image/ui/DialogFields.h"
#include "platform/FormatText.h"

TRotateDialog::TRotateDialog(TRotateDialogRecord* record)
    : TNibDialog("Processing1", "RotateImage"), mRecord(record) {
  SetDialogItemText(3, platform::FormatText("%.2f", mRecord->angle));
  SelectDialogItemText(3);
  // Button 5 means clockwise and 4 the opposite; only 5 is read back, so both must be set
  // together.
  SetControlValue(5, mRecord->clockwise ? 1 : 0);
  SetControlValue(4, mRecord->clockwise ? 0 : 1);
  RequireNumber(3, -360, 360, "The angle must be a number of degrees from -360 to 360");
}

bool TRotateDialog::DoDialogCommand(std::uint32_t cmd) {
  // The two buttons behave as a radio pair.
  if (cmd == platform::FourChar("dg05")) {
    SetControlValue(5, 1);
    SetControlValue(4, 0);
    return true;
  }
  if (cmd == platform::FourChar("dg04")) {
    SetControlValue(4, 1);
    SetControlValue(5, 0);
    return true;
  }
  return false;
}

void TRotateDialog::CollectDialogInput() {
  mRecord->angle = static_cast<float>(FieldNumber(*this, 3));
  mRecord->clockwise = GetControlValue(5) != 0;
}
