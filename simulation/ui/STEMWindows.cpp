#include "simulation/ui/STEMWindows.h"

#include "platform/ui/Events.h"
#include "simulation/STEMCommand.h"
#include "simulation/ui/TSTEMMemoryDialog.h"
#include "simulation/ui/TSTEMOutputWindow.h"
#include "simulation/ui/TSTEMParameterDialog.h"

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
