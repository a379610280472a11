#include "simulation/ui/TMagnificationDialog.h"

#include "image/ui/DialogFields.h"
#include "platform/Geometry.h"
#include "simulation/MontageOrder.h"

TMagnificationDialog::TMagnificationDialog(TFixedMagnification& settings)
    : TNibDialog("options", "FixedMag"), mSettings(settings) {
  SetControlValue(3, settings.fixed ? 1 : 0);
  SetFieldNumber(*this, 4, "%.1f", settings.magnification);
  SetControlValue(7, settings.fitToWindow ? 1 : 0);
  SelectDialogItemText(4);
}

bool TMagnificationDialog::DoDialogCommand(std::uint32_t cmd) {
  if (cmd == platform::FourChar("dg04")) SetControlValue(3, 1);
  return false;
}

void TMagnificationDialog::CollectDialogInput() {
  mSettings.fixed = GetControlValue(3) != 0;
  mSettings.fitToWindow = GetControlValue(7) != 0;
  mSettings.magnification = float(FieldNumber(*this, 4));
}

bool RunMagnificationDialog(TFixedMagnification& settings) {
  TMagnificationDialog dialog(settings);
  return dialog.DoModal() == 1;
}

void TMagnificationDialog::DoKeyDownInControl(int controlId, const platform::TKeyEvent&) {
  if (controlId == 4) DoDialogCommand(platform::FourChar("dg04"));
}
