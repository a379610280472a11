/*
 * Picks two windows through the base and offers focus settings when at least one chosen image has
 * a length calibration. ShowCalibration brings the controls and the limit's unit up to date after
 * a new choice. VerifyInput and GetImageChoices repeat the calibration test, so a box left ticked
 * while inactive has no effect.
 */
#include "image/ui/TPhaseCorrelateDialog.h"

#include "image/ui/DialogFields.h"
#include "image/TImage.h"
#include "imagewindow/TImageWindow.h"
#include "numeric/ElectronConstants.h"
#include "reconstruction/ImageAlignment.h"
#include "platform/FormatText.h"

TPhaseCorrelateDialog::TPhaseCorrelateDialog(const TWindowList* windows, const TImageWindow* given)
    : TTwoImageDialog("Processing1", "Phasecorrelate", windows, given, true) {
  ShowCalibration();
  // Proposes 0.667 as the limit, but only when the first image is calibrated; otherwise field 10
  // is left as it is.
  if (IsLengthCalibrated(UnitAt(mFirstChoice))) SetDialogItemText(10, platform::FormatText("%.3f", 2.0 / 3.0));
}

void TPhaseCorrelateDialog::ShowCalibration() {
  const CalibrationUnit first = UnitAt(mFirstChoice);
  const CalibrationUnit second = UnitAt(mSecondChoice);
  const bool calibrated = IsLengthCalibrated(first) || IsLengthCalibrated(second);
  // Sets the whole group first, so that the step after it can take 9 back when no live window is
  // installed.
  for (int item = 6; item <= 9; ++item) ActivateItem(*this, item, calibrated);
  // The focus difference is found in the live window, when contrast transfer has installed it.
  if (!HasLivePhaseCorrelationWindow()) ActivateItem(*this, 9, false);
  SetDialogItemText(11, FrequencyUnitText(IsLengthCalibrated(first) ? first : second));
}

bool TPhaseCorrelateDialog::DoDialogCommand(std::uint32_t cmd) {
  if (cmd == platform::FourChar("dg03") || cmd == platform::FourChar("dg04")) {
    // The base goes first, because ShowCalibration reads the choices it keeps.
    TTwoImageDialog::DoDialogCommand(cmd);
    ShowCalibration();
    return true;
  }
  if (cmd == platform::FourChar("dg09")) {
    // GetImageChoices looks at 9 only when 6 is on, so asking for the search switches the focus
    // settings on too.
    if (GetControlValue(9) != 0 && GetControlValue(6) == 0) SetControlValue(6, 1);
    return true;
  }
  return false;
}

void TPhaseCorrelateDialog::DoKeyDownInControl(int controlId, const platform::TKeyEvent&) {
  // A typed focus difference counts only with 6 on, so typing it ticks the box.
  if (controlId == 7 && GetControlValue(6) == 0) SetControlValue(6, 1);
}

short TPhaseCorrelateDialog::VerifyInput() {
  const bool calibrated = IsLengthCalibrated(UnitAt(mFirstChoice)) || IsLengthCalibrated(UnitAt(mSecondChoice));
  return RefusedCorrelationField(calibrated && GetControlValue(6) != 0);
}

void TPhaseCorrelateDialog::GetImageChoices(TImageWindow** first, TImageWindow** second,
                                            float& limit, float& focusDifference,
                                            float& wavelength, bool& find) const {
  *first = WindowAt(mFirstChoice);
  *second = WindowAt(mSecondChoice);
  // Without calibration or with 6 off the caller gets these neutral values, whatever fields 7 to 9
  // show.
  focusDifference = 0;
  wavelength = 0;
  find = false;
  limit = static_cast<float>(FieldNumber(*this, 10));
  const bool calibrated =
      IsLengthCalibrated(UnitAt(mFirstChoice)) || IsLengthCalibrated(UnitAt(mSecondChoice));
  if (calibrated && GetControlValue(6) != 0) {
    focusDifference = static_cast<float>(FieldNumber(*this, 7));
    // Field 8 holds the voltage; the caller receives the wavelength derived from it.
    wavelength = static_cast<float>(ElectronWavelength(static_cast<float>(FieldNumber(*this, 8))));
    find = GetControlValue(9) != 0 && HasLivePhaseCorrelationWindow();
  }
}
