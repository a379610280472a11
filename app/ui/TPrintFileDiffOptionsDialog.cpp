/*
 * Shows the diffraction output options as four pairs of radio buttons and carries them to and from
 * the shared record gPrintFileOptionRec. It also holds the function that picks, runs and deletes
 * the options dialog for either kind of output.
 */
#include "app/ui/TPrintFileDiffOptionsDialog.h"

#include <vector>

#include "app/ui/FilePanels.h"
#include "app/ui/TPrintFileImageOptionsDialog.h"

namespace {
const std::vector<std::vector<int>> kDiffRadioGroups{{3, 4}, {5, 6}, {7, 8}, {9, 10}};
}

TPrintFileDiffOptionsDialog::TPrintFileDiffOptionsDialog() : TNibDialog("options", "DiffOutOptions") {
  const TPrintFileOptions& options = gPrintFileOptionRec;
  // The record is shared with the exit-wave dialog, which can leave a quantity of 2 or 3; either
  // one selects control 4 here.
  SetControlValue(options.quantity == 0 ? 3 : 4, 1);
  SetControlValue(options.phaseInDegrees == 0 ? 5 : 6, 1);
  SetControlValue(options.indexChoice == 1 ? 7 : 8, 1);
  SetControlValue(options.integerOutput == 0 ? 9 : 10, 1);
}

bool TPrintFileDiffOptionsDialog::DoDialogCommand(std::uint32_t cmd) {
  return SelectRadioInGroup(*this, kDiffRadioGroups, cmd);
}

void TPrintFileDiffOptionsDialog::CollectDialogInput() {
  TPrintFileOptions& options = gPrintFileOptionRec;
  // Reading the first button of each pair is enough, since the second stands for the other value.
  options.quantity = GetControlValue(3) != 0 ? 0 : 1;
  options.phaseInDegrees = GetControlValue(5) != 0 ? 0 : 1;
  options.indexChoice = GetControlValue(7) != 0 ? 1 : 0;
  options.integerOutput = GetControlValue(9) != 0 ? 0 : 1;
}

bool SetPrintFileOptions(bool exitWaves) {
  TNibDialog* dialog = exitWaves ? static_cast<TNibDialog*>(new TPrintFileImageOptionsDialog())
                                 : new TPrintFileDiffOptionsDialog();
  const bool confirmed = dialog->DoModal() == 1;
  DeleteWindow(dialog);
  return confirmed;
}
