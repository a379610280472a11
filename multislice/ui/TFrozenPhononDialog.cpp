/*
 * Edits a settings structure in place through one number field and three checkboxes. The
 * constructor loads the controls and sets the range of the count; CollectDialogInput reads them
 * back through the reference, so the settings must outlive the dialog. The run function reports
 * acceptance as a DoModal result of 1.
 */
#include "multislice/ui/TFrozenPhononDialog.h"

#include "image/ui/DialogFields.h"
#include "multislice/FrozenPhonons.h"

TFrozenPhononDialog::TFrozenPhononDialog(TFrozenPhononSettings& settings)
    : TNibDialog("Parameters", "Phonons"), mSettings(settings) {
  SetFieldInteger(*this, 1, settings.configurations);
  SetControlValue(2, settings.meanPotential ? 1 : 0);
  SetControlValue(3, settings.slicePotentials ? 1 : 0);
  SetControlValue(4, settings.exitWaves ? 1 : 0);
  SelectDialogItemText(1);
  RequireWholeNumber(1, 1, 1000000, "The number of configurations must be a whole number from 1 to 1000000");
}

void TFrozenPhononDialog::CollectDialogInput() {
  mSettings.configurations = FieldInteger(*this, 1);
  mSettings.meanPotential = GetControlValue(2) != 0;
  mSettings.slicePotentials = GetControlValue(3) != 0;
  mSettings.exitWaves = GetControlValue(4) != 0;
}

bool RunFrozenPhononDialog(TFrozenPhononSettings& settings) {
  TFrozenPhononDialog dialog(settings);
  return dialog.DoModal() == 1;
}
