/*
 * Loads the display settings into the controls when built and stores them back in
 * CollectDialogInput; RunMagnificationDialog answers true when the modal loop ends with 1.
 */
#include "multislice/ui/TMagnificationDialog.h"

#include "image/ui/DialogFields.h"
#include "platform/Geometry.h"
#include "image/TDisplaySettings.h"
#include "platform/FormatText.h"

// The settings are held by reference and must outlive the dialog.
TMagnificationDialog::TMagnificationDialog(TDisplaySettings& settings)
    : TNibDialog("options", "FixedMag"), mSettings(settings) {
  SetControlValue(3, settings.mFixedMagnification ? 1 : 0);
  SetDialogItemText(4, platform::FormatText("%.1f", settings.mMagnification));
  SetControlValue(7, settings.mFitToWindow ? 1 : 0);
  SelectDialogItemText(4);
  RequireNumber(4, 0.01, 1000, "The magnification must lie from 0.01 to 1000");
}

// The answer is false for 'dg04' too, although the command has switched control 3 on.
bool TMagnificationDialog::DoDialogCommand(std::uint32_t cmd) {
  if (cmd == platform::FourChar("dg04")) SetControlValue(3, 1);
  return false;
}

void TMagnificationDialog::CollectDialogInput() {
  mSettings.mFixedMagnification = GetControlValue(3) != 0;
  mSettings.mFitToWindow = GetControlValue(7) != 0;
  // The number is stored even when fixed magnification is off, so it is there when the option is
  // next chosen.
  mSettings.mMagnification = float(FieldNumber(*this, 4));
}

bool RunMagnificationDialog(TDisplaySettings& settings) {
  TMagnificationDialog dialog(settings);
  return dialog.DoModal() == 1;
}

void TMagnificationDialog::DoKeyDownInControl(int controlId, const platform::TKeyEvent&) {
  if (controlId == 4) DoDialogCommand(platform::FourChar("dg04"));
}
