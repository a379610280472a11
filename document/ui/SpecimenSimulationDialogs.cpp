/*
 * Fills in the specimen's hooks that need a dialog, the current simulation or the display window,
 * and saves the mono layer to a file the user picks. The hooks run long after they are installed,
 * so they look up the global simulation and window when called and test them for null. An accepted
 * tilt series is calculated inside its hook, and the images it kept in memory go to a stack
 * window.
 */
#include "document/ui/SpecimenSimulationDialogs.h"

#include <cstdint>
#include <memory>
#include <string>

#include "app/UserMessages.h"
#include "app/ui/PathFunctions.h"
#include "app/ui/TDisplayWindow.h"
#include "crystal/TCrystal.h"
#include "specimen/SpecimenUserHooks.h"
#include "specimen/TMicroscope.h"
#include "specimen/TSpecimen.h"
#include "image/TImage.h"
#include "image/TImageStack.h"
#include "numeric/TArray.h"
#include "platform/ui/ModalQuestions.h"
#include "multislice/CalculationRecords.h"
#include "multislice/SpecimenDialogRules.h"
#include "document/TQuorvalisDataObject.h"
#include "multislice/TSimulation.h"
#include "multislice/TiltSeries.h"
#include "document/ui/TChangeSpecimenBoundsWindow.h"
#include "document/ui/TNewDefineTiltSeriesWindow.h"

namespace {

// The results kept in memory go to a stack window; a single MRC file is already written.
void ShowTiltSeriesResult(TTiltSeriesResult& result) {
  if (result.images.empty()) return;
  auto stack = std::make_unique<TImageStack>();
  // Entries without an array are skipped, so the stack can hold fewer images than the result has
  // entries.
  for (const auto& array : result.images)
    if (array) stack->AddImage(std::make_unique<TImage>(*array));
  stack->mName = result.stackName;
  TImageStack::Display(stack);
}

}  // namespace

void InstallSpecimenSimulationDialogs() {
  // Starts from the set the install call returns, not from an empty one, so members that are not
  // assigned below keep their values when the set is installed again at the end.
  TSpecimenUserHooks hooks = InstallSpecimenUserHooks({});
  hooks.changeSpecimenBounds = [](TSpecimen& specimen) {
    TChangeSpecimenBoundsWindow dialog(&specimen);
    return dialog.DoModal() != 0;
  };
  hooks.defineTiltSeries = [](TSpecimen& specimen, TSimulation* simulation) {
    {
      // The inner block destroys the dialog before the series starts. Its settings are then taken
      // from the shared gTiltSeriesRecord.
      TNewDefineTiltSeriesWindow dialog(&specimen);
      if (dialog.DoModal() == 0) return false;
    }
    // Without a simulation an accepted dialog still returns true, but nothing is calculated.
    if (simulation != nullptr) {
      TTiltSeriesResult result;
      RunTiltSeries(*simulation, gTiltSeriesRecord, result);
      ShowTiltSeriesResult(result);
    }
    return true;
  };
  // A lens change clears the current document's image steps (kept equal in its simulation).
  hooks.maskCalculationState = [](std::uint16_t keep) {
    TSimulation* simulation = gCurrentSimulation;
    if (simulation == nullptr) return;
    // The argument holds the bits that survive: state 7 with keep 3 becomes 3.
    const auto state = static_cast<std::int16_t>(std::uint16_t(simulation->mCalculationState) & keep);
    if (simulation->mDocument != nullptr)
      simulation->mDocument->SetCalculationState(state);
    else
      simulation->mCalculationState = state;
  };
  // The unit-cell drawing shows the crystal or the specimen chosen on the display window.
  hooks.showOnDisplay = [](TCrystal& crystal) {
    if (gDisplayWindow == nullptr) return;
    bool shown = false;
    // Objects are compared by address, so a crystal already on the window is redrawn and not added
    // a second time.
    for (int i = 0; i < gDisplayWindow->Objects().Count(); ++i) shown = shown || gDisplayWindow->Objects().GetObject(i) == &crystal;
    if (!shown) gDisplayWindow->AddObject(&crystal);
    gDisplayWindow->DoUpdate();
  };
  InstallSpecimenUserHooks(hooks);
}

bool ExportMonoLayerAs(TSpecimen& specimen) {
  platform::TSavePanel panel;
  panel.prompt = "Save structure file as:";
  panel.defaultName = "untitled.at";
  const auto choice = platform::ChooseSaveFile(panel);
  if (!choice) return false;
  std::string name = choice->file.filename().string();
  // The name can change here, so the path is put together again from the chosen folder and the
  // adjusted name.
  AdjustFileName(name, false);
  const std::filesystem::path file = choice->file.parent_path() / name;
  const TSimulation* simulation = gCurrentSimulation;
  const TMicroscope& microscope = simulation != nullptr && simulation->mMicroscope.source != nullptr
                                      ? *simulation->mMicroscope.source
                                      : CurrentMicroscope();
  // Without a current simulation, linear imaging counts as off.
  return specimen.ExportMonoLayer(file, microscope, simulation != nullptr && simulation->mLinearImaging);
}
