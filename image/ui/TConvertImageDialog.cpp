/*
 * Keeps one of five radio buttons lit and remembers its number in a static, which serves as both
 * data type and control number.
 */
#include "image/ui/TConvertImageDialog.h"

std::int16_t TConvertImageDialog::mDataType = 1;

TConvertImageDialog::TConvertImageDialog() : TNibDialog("Processing1", "ConvertData") {
  SetControlValue(mDataType, 1);
}

bool TConvertImageDialog::DoDialogCommand(std::uint32_t cmd) {
  for (std::int16_t n = 1; n <= 5; ++n) {
    if (cmd != platform::FourChar("dg0" + std::to_string(n))) continue;
    // The old button goes off before the new one goes on, so clicking the lit button leaves it
    // lit.
    SetControlValue(mDataType, 0);
    SetControlValue(n, 1);
    mDataType = n;
    return true;
  }
  return false;
}
