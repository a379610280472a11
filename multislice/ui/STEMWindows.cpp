/*
 * Fills one set of hooks with the STEM dialogs, the opener of the output window and the Option key
 * query, then hands it to the command code, which reaches its windows through these callbacks.
 */
#include "multislice/ui/STEMWindows.h"

#include "platform/ui/Events.h"
#include "multislice/STEMCommand.h"
#include "multislice/ui/TSTEMMemoryDialog.h"
#include "multislice/ui/TSTEMOutputWindow.h"
#include "multislice/ui/TSTEMParameterDialog.h"

void InstallSTEMWindows() {
  TSTEMCommandHooks hooks;
  hooks.runParameterDialog = RunSTEMParameterDialog;
  hooks.runMemoryDialog = RunSTEMMemoryDialog;
  hooks.showOutputWindow = [](TSimulation& simulation, STEMRecord& record, TSTEMResult& result) {
    TSTEMOutputWindow::Open(simulation, record, result);
  };
  hooks.optionKeyDown = [] { return platform::OptionKeyDown(); };
  InstallSTEMCommandHooks(std::move(hooks));
}
