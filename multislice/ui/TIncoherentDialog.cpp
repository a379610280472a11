#include "multislice/ui/TIncoherentDialog.h"

#include <algorithm>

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
}

void TIncoherentDialog::CollectDialogInput() {
  // Counts below 1 are kept as they are so that the calculation refuses them with its message.
  mSettings.tiltSteps = std::clamp(FieldInteger(*this, 1), -1L, 1000L);
  mSettings.focusSamples = std::clamp(FieldInteger(*this, 2), -1L, 100000L);
  mRepeats.across = short(std::clamp(FieldInteger(*this, 3), -1L, 100L));
  mRepeats.down = short(std::clamp(FieldInteger(*this, 4), -1L, 100L));
}

bool RunIncoherentDialog(TIncoherentSettings& settings, TIncoherentRepeats& repeats) {
  TIncoherentDialog dialog(settings, repeats);
  return dialog.DoModal() == 1;
}
