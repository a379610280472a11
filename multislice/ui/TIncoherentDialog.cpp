/*
 * Edits two structures together: the tilt and focus sampling of the sum, and the repeats of the
 * image. The constructor shows the four counts and registers their ranges, and CollectDialogInput
 * writes them back through references, so both structures must outlive the dialog.
 */
#include "multislice/ui/TIncoherentDialog.h"

#include "image/ui/DialogFields.h"
#include "multislice/CalculationCommands.h"
#include "multislice/IncoherentSums.h"

TIncoherentDialog::TIncoherentDialog(TIncoherentSettings& settings, TIncoherentRepeats& repeats)
    : TNibDialog("Parameters", "Incoherent"), mSettings(settings), mRepeats(repeats) {
  SetFieldInteger(*this, 1, settings.tiltSteps);
  SetFieldInteger(*this, 2, settings.focusSamples);
  SetFieldInteger(*this, 3, repeats.across);
  SetFieldInteger(*this, 4, repeats.down);
  SelectDialogItemText(1);
  RequireWholeNumber(1, 1, 1000, "The number of tilt steps must be a whole number from 1 to 1000");
  RequireWholeNumber(2, 1, 100000, "The number of focus samples must be a whole number from 1 to 100000");
  for (int item : {3, 4})
    RequireWholeNumber(item, 1, 100, "The image must be repeated from 1 to 100 times along a and b");
}

void TIncoherentDialog::CollectDialogInput() {
  mSettings.tiltSteps = FieldInteger(*this, 1);
  mSettings.focusSamples = FieldInteger(*this, 2);
  // The range of 1 to 100 registered for items 3 and 4 fits a short, so the narrowing loses
  // nothing for accepted input. A wider range must keep to what a short holds.
  mRepeats.across = short(FieldInteger(*this, 3));
  mRepeats.down = short(FieldInteger(*this, 4));
}

bool RunIncoherentDialog(TIncoherentSettings& settings, TIncoherentRepeats& repeats) {
  TIncoherentDialog dialog(settings, repeats);
  return dialog.DoModal() == 1;
}
