/*
 * Collects two image windows and the settings for aligning them, on top of the window picking that
 * TTwoImageDialog does. The method in control 5 governs the rest: with item 1, fields 6 to 11 are
 * dimmed, go unchecked and are not handed out. GetImageChoices reads the controls as they stand,
 * so it needs the dialog alive and its input accepted by VerifyInput.
 */
#include "image/ui/TAlignImagesDialog.h"

#include "image/ui/DialogFields.h"
#include "image/TImage.h"
#include "imagewindow/TImageWindow.h"
#include "numeric/ElectronConstants.h"
#include "platform/FormatText.h"

TAlignImagesDialog::TAlignImagesDialog(const TWindowList* windows, const TImageWindow* given)
    : TTwoImageDialog("Processing1", "AlignImages", windows, given, true) {
  SetControlValue(5, 2);
  for (int item = 6; item <= 11; ++item) ActivateItem(*this, item, true);
  const CalibrationUnit unit = UnitAt(mFirstChoice);
  if (IsLengthCalibrated(unit)) {
    // With a length-calibrated first image the limit starts at 2/3, shown as 0.667, beside the
    // matching frequency unit.
    SetDialogItemText(10, platform::FormatText("%.3f", 2.0 / 3.0));
    SetDialogItemText(11, FrequencyUnitText(unit));
  }
}

bool TAlignImagesDialog::DoDialogCommand(std::uint32_t cmd) {
  if (cmd == platform::FourChar("dg05")) {
    const bool phase = GetControlValue(5) != 1;
    for (int item = 6; item <= 11; ++item) ActivateItem(*this, item, phase);
    return false;
  }
  return TTwoImageDialog::DoDialogCommand(cmd);
}

void TAlignImagesDialog::DoKeyDownInControl(int controlId, const platform::TKeyEvent&) {
  // Typing a focus difference ticks its box, since GetImageChoices reads fields 7 and 8 only when
  // box 6 is on.
  if (controlId == 7 && GetControlValue(6) == 0) SetControlValue(6, 1);
}

// Cross-correlation reads none of the fields.
short TAlignImagesDialog::VerifyInput() {
  if (GetControlValue(5) == 1) return 0;
  return RefusedCorrelationField(GetControlValue(6) != 0);
}

void TAlignImagesDialog::GetImageChoices(TImageWindow** first, TImageWindow** second,
                                         std::int32_t& method, float& limit,
                                         float& focusDifference, float& wavelength) const {
  *first = WindowAt(mFirstChoice);
  *second = WindowAt(mSecondChoice);
  method = GetControlValue(5) == 1 ? 0 : 1;
  focusDifference = 0;
  wavelength = 0;
  if (method == 0) return;
  limit = static_cast<float>(FieldNumber(*this, 10));
  if (GetControlValue(6) != 0) {
    focusDifference = static_cast<float>(FieldNumber(*this, 7));
    wavelength = static_cast<float>(ElectronWavelength(static_cast<float>(FieldNumber(*this, 8))));
  }
}
