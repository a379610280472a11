/*
 * Frames a calculation command with its messages. The start call records the command and the state
 * bits set before it; the end call subtracts those bits from the current state to find what is
 * new, shows it and writes a summary. The two calls share one record, so one calculation is
 * reported at a time and both must carry the same id. Results stored with an opened structure take
 * the same path from state bits to display and summary, without a record.
 */
#include "document/ui/SimulationRunReports.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>

#include "app/UserMessages.h"
#include "app/ui/TControlWindow.h"
#include "app/ui/TStatusWindow.h"
#include "document/ResultOutput.h"
#include "document/TQuorvalisDataObject.h"
#include "document/ui/ControlWindowCommands.h"
#include "multislice/SimulationTypes.h"
#include "multislice/TSimulation.h"
#include "platform/Geometry.h"

namespace {

using platform::FourChar;

struct TRun {
  std::uint32_t id = 0;
  std::int16_t stateBefore = 0;
};

// One record for the whole program, empty between runs. It is returned by reference so that the
// start call can fill it and the end call can clear it.
std::optional<TRun>& RunningCalculation() {
  static std::optional<TRun> run;
  return run;
}

// Null marks a command that is not reported: the start call then makes no record, and the end call
// for that id finds none.
const char* StartText(std::uint32_t id) {
  if (id == FourChar("calc")) return "Simulating images...";
  if (id == FourChar("clpp")) return "Calculating the projected potential...";
  if (id == FourChar("clxw")) return "Calculating exit waves...";
  if (id == FourChar("clim")) return "Calculating images...";
  if (id == FourChar("ipwf")) return "Calculating image-plane waves...";
  return nullptr;
}

std::string Plural(int n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

// The kind of result the run made last in the pipeline, from the bits it set.
std::optional<DisplayObjectType> MadeKind(std::int16_t made) {
  // The first test that matches decides, so a run that set both kExitWaves and kImages is reported
  // by its images.
  if (made & calcstate::kImagePlaneWaves) return DisplayObjectType::kDisplayImageWaveComplex;
  if (made & calcstate::kImages) return DisplayObjectType::kDisplayImage;
  if (made & calcstate::kExitWaves) return DisplayObjectType::kDisplayExitWaveComplex;
  if (made & calcstate::kPotential) return DisplayObjectType::kDisplayPotential;
  return std::nullopt;
}

std::string Summary(const TSimulation& simulation, DisplayObjectType kind, const char* lead = "Finished: ") {
  // A count of 0 is taken as 1, so a simulation without a series still reports one result.
  const int thicknesses = std::max<int>(1, simulation.mNumThickness);
  const int defoci = std::max<int>(1, simulation.mNumFocus);
  std::string made;
  switch (kind) {
    case DisplayObjectType::kDisplayPotential:
      made = Plural(NumberOfPotentials(simulation), "potential", "potentials");
      break;
    case DisplayObjectType::kDisplayExitWaveComplex:
      made = Plural(thicknesses, "exit wave", "exit waves");
      break;
    case DisplayObjectType::kDisplayImage:
      // With 3 thicknesses and 4 defoci this reads "12 images (3 thicknesses x 4 defoci)".
      made = Plural(thicknesses * defoci, "image", "images") + " (" + Plural(thicknesses, "thickness", "thicknesses") +
             " x " + Plural(defoci, "defocus", "defoci") + ")";
      break;
    // Serves the image-plane waves, the one remaining kind that MadeKind returns.
    default:
      made = Plural(thicknesses * defoci, "image-plane wave", "image-plane waves");
      break;
  }
  return lead + made + "; the Display palette shows them";
}

// The palette's own choice when the user made one, else the first result of the kind made.
void ShowResults(TSimulation& simulation, DisplayObjectType kind) {
  if (gControlWindow != nullptr && gControlWindow->selectedResult >= 0) {
    CBDisplayCommand(gControlWindow);
    return;
  }
  TResultChoice choice;
  choice.type = kind;
  choice.outputIndex = 0;
  choice.space = DataSpace::kRealSpace;
  if (gControlWindow != nullptr) {
    gControlWindow->GetNumberOfDisplayUnits(&choice.across, &choice.down);
    choice.zoom = gControlWindow->GetZoomFactor();
  }
  DisplayResults(simulation, choice);
}

}  // namespace

void SimulationCommandStarting(TQuorvalisDataObject& document, std::uint32_t id) {
  TSimulation* simulation = document.GetSimulation();
  const char* text = StartText(id);
  // A command that starts while another is recorded changes nothing, so the outer command keeps
  // its text and its earlier state.
  if (simulation == nullptr || text == nullptr || RunningCalculation()) return;
  RunningCalculation() = TRun{id, simulation->mCalculationState};
  WriteStatus(text);
}

void SimulationCommandEnded(TQuorvalisDataObject& document, std::uint32_t id) {
  std::optional<TRun>& run = RunningCalculation();
  // The end of an inner command with another id leaves the outer record in place.
  if (!run || run->id != id) return;
  const std::int16_t before = run->stateBefore;
  // The state is copied first because run refers to the record itself. Clearing it ahead of the
  // returns below lets the next command be recorded whatever the outcome of this one.
  run.reset();
  TSimulation* simulation = document.GetSimulation();
  if (simulation == nullptr) return;
  // Keeps only the bits that were not set before: 3 before and 7 after leaves 4.
  const auto made = static_cast<std::int16_t>(simulation->mCalculationState & ~before);
  const std::optional<DisplayObjectType> kind = MadeKind(made);
  // StartText cannot give null in the comparison below, since no run is recorded for an id without
  // a text.
  if (!kind) {
    // A failed or stopped step has said so on the status line; a run that had nothing to do
    // leaves it as it found it.
    if (gStatusWindow != nullptr && gStatusWindow->Text() == StartText(id)) WriteStatus("IDLE");
    return;
  }
  ShowResults(*simulation, *kind);
  WriteStatus(Summary(*simulation, *kind));
}

void ShowStoredResults(TQuorvalisDataObject& document) {
  TSimulation* simulation = document.GetSimulation();
  if (simulation == nullptr) return;
  // The layers' potentials of a layered structure are no result of its own.
  const std::int16_t stored =
      static_cast<std::int16_t>(simulation->mCalculationState &
                                ~(document.mLayered ? calcstate::kSetUp | calcstate::kPotential : calcstate::kSetUp));
  // The remaining bits are read as if one run had set them, so a structure stored with exit waves
  // and images is shown by its images.
  const std::optional<DisplayObjectType> kind = MadeKind(stored);
  if (!kind) return;
  ShowResults(*simulation, *kind);
  WriteStatus(Summary(*simulation, *kind, "Stored: "));
}
