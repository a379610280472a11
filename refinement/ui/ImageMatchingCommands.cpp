/*
 * Installs the experimental and standard-deviation images as application globals and compares them
 * with the current simulation. A comparison runs its modal window, has the simulation calculate,
 * checks the dimensions, and passes scaled copies together with a residual sink to the comparison
 * code. The outcome ends in one result table, held in gMatchingResultTable. A step that is
 * declined or fails ends the command quietly, and the globals are tested again after the
 * calculation because the window and the simulation's commands have run in between.
 */
#include "refinement/ui/ImageMatchingCommands.h"

#include "app/UserMessages.h"
#include "app/ui/ApplicationCommands.h"
#include "app/ui/ApplicationFunctions.h"
#include "app/ui/Prompts.h"
#include "app/ui/TQuorvalisApp.h"
#include "app/ui/TWindow.h"
#include "fileformats/ui/ImageFileHooks.h"
#include "image/ImageMatching.h"
#include "image/ImageServices.h"
#include "app/TObjectWindow.h"
#include "image/TImage.h"
#include "image/TImage3D.h"
#include "image/TImageStack.h"
#include "multislice/TSimulation.h"
#include "platform/ui/Commands.h"
#include "refinement/SimulationComparison.h"
#include "numeric/Rounding.h"
#include "refinement/ui/CResultTable.h"
#include "refinement/ui/TResidualImageDisplay.h"
#include "refinement/ui/ParameterRefinementCommand.h"
#include "refinement/ui/StructureRefinementCommand.h"
#include "refinement/ui/TComparisonWindow.h"

#include <memory>

using platform::FourChar;

namespace {

// The file the user chooses, as an image of its own; null when cancelled or unreadable.
std::unique_ptr<TImage> ChooseImage() {
  TOpenedImageFile opened = ImportImage();
  // An image that the opened file owns is handed over as it is. Otherwise opened.Image() points to
  // one owned elsewhere, so the caller gets a copy that it may rename and install freely.
  if (opened.image) return std::move(opened.image);
  if (TImage* shown = opened.Image()) return std::make_unique<TImage>(*shown);
  return nullptr;
}

// The image stops being special: its window leaves the application's list and stays open.
void Release(TImage* image) {
  if (image == nullptr) return;
  // The cast gives null when the image has no window or one of another kind, and then there is
  // nothing to take off the list.
  if (auto* window = dynamic_cast<TWindow*>(image->GetWindow())) RemoveWindow(window);
}

bool RunComparisonWindow(bool exitWave, ExitWaveMode mode) {
  auto window = std::make_unique<TComparisonWindow>(exitWave, mode);
  return window->DoModal() != 0;
}

// Asks the dimension question when there is one; false when the user declines.
bool DimensionsAccepted(const TDimensionCheck& check) {
  // Display can give an image a window, as LoadExperimentalImage relies on, so an experimental
  // image without one is left alone here.
  if (gExperimentalImage != nullptr && gExperimentalImage->GetWindow() != nullptr)
    gExperimentalImage->Display(nullptr, nullptr);
  // An empty question means that there is nothing to ask, and the dialog is skipped.
  return check.question.empty() || OkCancelDialog(check.question);
}

void ShowResult(const TComparisonOutcome& outcome, bool exitWaves) {
  if (!outcome.result) return;
  // The earlier table leaves the list and the global is cleared before the new one is made. If
  // ShowImageMatchingResult then returns null, the global stays null instead of naming the earlier
  // table.
  if (gMatchingResultTable != nullptr) {
    RemoveWindow(gMatchingResultTable);
    gMatchingResultTable = nullptr;
  }
  gMatchingResultTable = ShowImageMatchingResult(*outcome.result, exitWaves);
}

}  // namespace

bool CanCompareWithSimulation() {
  // This serves both as the enabling test of the menu commands and as the entry test of the
  // comparisons themselves, so a direct call is covered as well.
  return gTheApp != nullptr && gTheApp->Document() != nullptr && gCurrentSimulation != nullptr &&
         HasExperimentalImage();
}

void LoadExperimentalImage() {
  // The new image is chosen before the old one is touched, so cancelling leaves the installed
  // image in place.
  std::unique_ptr<TImage> image = ChooseImage();
  if (!image) return;
  if (gExperimentalImage != nullptr) {
    Release(gExperimentalImage);
    InstallExperimentalImage(nullptr);
  }
  // A file named a becomes Experiment-a-.
  image->SetName("Experiment-" + image->mName + "-");
  // From here on a raw pointer is held by the global and, after Display, by the window. Without a
  // window nobody would own the image, so it is deleted below, and the global is cleared first so
  // that it never names a deleted image.
  TImage* shown = image.release();
  InstallExperimentalImage(shown);
  shown->Display(nullptr, nullptr);
  if (shown->GetWindow() == nullptr) {  // no window took it: it cannot stay
    InstallExperimentalImage(nullptr);
    delete shown;
    return;
  }
  // Cleared last, so that whatever naming and displaying did to the flag does not count as a
  // change by the user.
  shown->mModified = false;
}

// The steps and their order are those of LoadExperimentalImage, applied to
// gStandardDeviationImage. This image is optional: the comparisons pass it on even when it is
// null.
void LoadStandardDeviationImage() {
  std::unique_ptr<TImage> image = ChooseImage();
  if (!image) return;
  if (gStandardDeviationImage != nullptr) {
    Release(gStandardDeviationImage);
    InstallStandardDeviationImage(nullptr);
  }
  // A file named a becomes Sigma(a).
  image->SetName("Sigma(" + image->mName + ")");
  TImage* shown = image.release();
  InstallStandardDeviationImage(shown);
  shown->Display(nullptr, nullptr);
  if (shown->GetWindow() == nullptr) {  // no window took it: it cannot stay
    InstallStandardDeviationImage(nullptr);
    delete shown;
    return;
  }
  shown->mModified = false;
}

CResultTable* ShowImageMatchingResult(const TImage& result, bool exitWaves) {
  std::optional<TMatchingResults> results = TMatchingResults::FromResultImage(result, ComparisonGivesShifts());
  // A result image that cannot be read as matching results gives no table, and the caller receives
  // null.
  if (!results) return nullptr;
  auto* table = new CResultTable(std::move(*results));
  const std::string title = ComparisonTitle();
  table->SetTableTitle(title);
  // These values stand if SuccessValuesOf sets none for the title.
  float ideal = 1, limit = 0.9f;
  TMatchingResults::SuccessValuesOf(title, ideal, limit);
  table->SetSuccessValues(ideal, limit);
  const TSimulation* simulation = gCurrentSimulation;
  // Columns and rows count from 1, so the first one carries the start value: with a focus start of
  // -400 and a step of -100, column 3 is labelled -600. Exit waves have no defocus, so their label
  // is blank.
  for (long column = 1; column <= table->Results().Columns(); ++column) {
    if (exitWaves)
      table->SetColLabel(column, "");
    else if (simulation != nullptr)
      table->SetDefocusLabel(column, simulation->mFocusStart + static_cast<float>(column - 1) * simulation->mFocusStep);
  }
  if (simulation != nullptr)
    for (long row = 1; row <= table->Results().Rows(); ++row)
      table->SetThicknessLabel(row, simulation->mThicknessStart + static_cast<float>(row - 1) * simulation->mThicknessStep);
  table->Show();
  return table;
}

namespace {

// With chi-square and residual images (method 3), a new residual display of the grid, which takes
// each residual as the comparison makes it; an empty sink otherwise.
TResidualSink ResidualDisplaySink(long width, long columns, long rows) {
  if (gComparisonMethod != 3 || gCurrentSimulation == nullptr || gExperimentalImage == nullptr) return {};
  // An earlier display is closed before the new one is made, so the global refers to one display
  // at a time.
  if (gResidualImageDisplay != nullptr) gResidualImageDisplay->Close();
  gResidualImageDisplay = nullptr;
  const TSimulation& s = *gCurrentSimulation;
  // The height follows from the cell's proportions at equal sampling along both sides: GetA 4,
  // GetB 6 and a width of 128 give 6 / (4 / 128) = 192.
  const long height = numeric::near(float(s.GetB() / (s.GetA() / double(width))));
  auto* display = new TResidualImageDisplay(width, height, gExperimentalImage->mGamma, columns, rows);
  if (!display->Valid()) {
    delete display;
    PutMessage("Memory Failure !");
    // The comparison still runs after this message, with an empty sink and so without a residual
    // display.
    return {};
  }
  // The sink keeps a plain pointer and compares it with the global before using it, so a display
  // that is no longer the current one is not touched; the residual is then dropped and the sink
  // answers false.
  return [display](std::unique_ptr<TImage> residual) {
    if (gResidualImageDisplay != display) return false;  // closed meanwhile
    return display->AddImageToDisplay(std::move(residual));
  };
}

}  // namespace

void CompareWithSimulation() {
  if (!CanCompareWithSimulation()) return;
  if (!RunComparisonWindow(false, ExitWaveMode::kAmplitude)) return;
  bool handled = false;
  gCurrentSimulation->DoCommand(static_cast<long>(FourChar("calc")), &handled);
  // The window and the calculation may have changed what is installed, so both pointers are tested
  // again before they are dereferenced.
  if (gExperimentalImage == nullptr || gCurrentSimulation == nullptr) return;
  const TDimensionCheck check = CheckComparisonDimensions(*gExperimentalImage, *gCurrentSimulation, false);
  if (!DimensionsAccepted(check)) return;
  TComparisonCopies copies;
  // The comparison works on copies made for the checked width and height; the copies live until
  // the end of this function, beyond the comparison that reads them.
  if (!PrepareComparisonCopies(*gExperimentalImage, gStandardDeviationImage, check.width, check.height, copies)) return;
  // The grid has one column per defocus and one row per thickness, as the result table has. A
  // count of 0 still gives one column or row.
  const TResidualSink residuals = ResidualDisplaySink(check.width, std::max<long>(1, gCurrentSimulation->mNumFocus),
                                                     std::max<long>(1, gCurrentSimulation->mNumThickness));
  ShowResult(CompareImageWithSavedImages(copies.experimental.get(), copies.sigma.get(), residuals), false);
}

void CompareExitWaveWithSimulation(ExitWaveMode mode) {
  if (!CanCompareWithSimulation()) return;
  // The window may change the exit-wave resolution; it is put back however the command ends.
  struct TKeepResolution {
    // The object must be constructed before the window opens, because these initialisers capture
    // the values that its destructor puts back on every return below.
    float resolution = gExitWFResolution;
    bool limited = gExitWFResolutionLimited;
    ~TKeepResolution() { gExitWFResolution = resolution, gExitWFResolutionLimited = limited; }
  } const keep;
  if (!RunComparisonWindow(true, mode)) return;
  for (const char* step : {"clpp", "clxw"}) {
    bool enabled = false, marked = false, handled = false;
    // The status is asked right before each step rather than for both in advance, so the second
    // answer takes account of what the first step did. A disabled step is skipped and the command
    // goes on.
    gCurrentSimulation->GetCommandStatus(static_cast<long>(FourChar(step)), &enabled, &marked);
    if (enabled) gCurrentSimulation->DoCommand(static_cast<long>(FourChar(step)), &handled);
  }
  if (gExperimentalImage == nullptr || gCurrentSimulation == nullptr) return;
  const TDimensionCheck check = CheckComparisonDimensions(*gExperimentalImage, *gCurrentSimulation, true);
  if (!DimensionsAccepted(check)) return;
  TComparisonCopies copies;
  if (!PrepareComparisonCopies(*gExperimentalImage, gStandardDeviationImage, check.width, check.height, copies)) return;
  // Exit waves have no defocus series, so the residual grid is a single column with one row per
  // thickness.
  const TResidualSink residuals =
      ResidualDisplaySink(check.width, 1, std::max<long>(1, gCurrentSimulation->mNumThickness));
  ShowResult(CompareExitWaveWithCalculation(copies.experimental.get(), copies.sigma.get(), mode, residuals), true);
}

// The two loading commands are installed without an enabling test, since they are what makes the
// comparisons possible.
void InstallImageMatchingCommands() {
  InstallApplicationCommand(FourChar("lxim"), LoadExperimentalImage);
  InstallApplicationCommand(FourChar("lsdi"), LoadStandardDeviationImage);
  InstallApplicationCommand(FourChar("comp"), CompareWithSimulation, CanCompareWithSimulation);
  InstallApplicationCommand(FourChar("cxwa"), [] { CompareExitWaveWithSimulation(ExitWaveMode::kAmplitude); },
                            CanCompareWithSimulation);
  InstallApplicationCommand(FourChar("cxwp"), [] { CompareExitWaveWithSimulation(ExitWaveMode::kPhase); },
                            CanCompareWithSimulation);
  InstallStructureRefinementCommand();
  InstallParameterRefinementCommand();
}
