/*
 * Edits the display limits, with radio controls 3 and 4 kept opposite by the dialog's own code.
 * Clicks arrive in DoDialogCommand and typing in DoKeyDownInControl; both leave one of the two
 * set, and CollectDialogInput then reads control 4 to decide whether the typed limits count.
 */
#include "multislice/ui/TIntensityScaleDialog.h"

#include "image/TDisplaySettings.h"
#include "image/ui/DialogFields.h"
#include "platform/Geometry.h"
#include "platform/FormatText.h"

TIntensityScaleDialog::TIntensityScaleDialog(TDisplaySettings& settings)
    : TNibDialog("options", "IntensityScaling"), mSettings(settings) {
  SetControlValue(3, settings.mAutomaticLimits ? 0 : 1);
  SetControlValue(4, settings.mAutomaticLimits ? 1 : 0);
  SetDialogItemText(5, platform::FormatText("%f", settings.mBlackLimit));
  SetDialogItemText(6, platform::FormatText("%f", settings.mWhiteLimit));
  SelectDialogItemText(5);
  // Limits whose difference a float still holds.
  for (int item : {5, 6}) RequireNumber(item, -1e37, 1e37, "The intensity limits must be numbers from -1e37 to 1e37");
}

bool TIntensityScaleDialog::DoDialogCommand(std::uint32_t cmd) {
  // Clears the other radio of the pair, so a click cannot leave both on.
  if (cmd == platform::FourChar("dg03")) SetControlValue(4, 0);
  if (cmd == platform::FourChar("dg04")) SetControlValue(3, 0);
  return false;
}

void TIntensityScaleDialog::DoKeyDownInControl(int controlId, const platform::TKeyEvent& key) {
  // The base class handles the key first, so the text is edited before the radios change.
  TNibDialog::DoKeyDownInControl(controlId, key);
  if ((controlId == 5 || controlId == 6) && GetControlValue(3) == 0) {
    SetControlValue(3, 1);
    SetControlValue(4, 0);
  }
}

void TIntensityScaleDialog::CollectDialogInput() {
  mSettings.mAutomaticLimits = GetControlValue(4) != 0 ? 1 : 0;
  // With automatic limits the typed numbers are ignored, and the fixed limits already in the
  // settings survive for later use.
  if (!mSettings.mAutomaticLimits) {
    mSettings.mBlackLimit = float(FieldNumber(*this, 5));
    mSettings.mWhiteLimit = float(FieldNumber(*this, 6));
  }
}

bool RunIntensityScaleDialog(TDisplaySettings& settings) {
  TIntensityScaleDialog dialog(settings);
  return dialog.DoModal() == 1;
}
