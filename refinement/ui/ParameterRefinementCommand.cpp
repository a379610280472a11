/*
 * Refines the chosen imaging parameters by annealing on a separate simulation and offers to save
 * the outcome as a structure file. CompareAndRefineParameters sets up the scope, the simulation,
 * the image copies and the progress window, then runs the annealing, whose callbacks feed the
 * plot, the movie, the log and the displayed values. The setup and the callbacks share
 * gParameterFittingRecord, which holds the temperatures, the comparison method and the energies.
 * Saving comes before the scope is restored and the simulation released, because the text is
 * written from that simulation; the new file is opened last.
 */
#include "refinement/ui/ParameterRefinementCommand.h"

#include "app/UserMessages.h"
#include "platform/FormatText.h"
#include "app/ui/ApplicationCommands.h"
#include "app/ui/ApplicationFunctions.h"
#include "app/ui/FilePanels.h"
#include "crystal/TCrystal.h"
#include "document/StructureFile.h"
#include "document/TQuorvalisDataObject.h"
#include "image/ImageServices.h"
#include "image/TImage.h"
#include "platform/FileReplace.h"
#include "platform/ui/Commands.h"
#include "refinement/SimulationComparison.h"
#include "refinement/TParameterAnnealing.h"
#include "refinement/TParameterFittingRecord.h"
#include "refinement/TRefinementSimulation.h"
#include "refinement/TRelaxationParamRecord.h"
#include "refinement/ui/ImageMatchingCommands.h"
#include "refinement/ui/TFittingParametersDialog.h"
#include "refinement/ui/TRefinementScope.h"
#include "refinement/ui/TStructureProgressWindow.h"
#include "specimen/TMicroscope.h"
#include "specimen/TSpecimen.h"
#include "app/StopRequests.h"
#include "specimen/Aberrations.h"

#include <chrono>
#include <cstdio>
#include <memory>

using platform::FourChar;

namespace {

// The values of the chosen parameters in the progress window.
void ShowParameters(TStructureProgressWindow& window, const TRefinementSimulation& sim) {
  const TSimulationMicroscope& m = sim.mMicroscope;
  double mrad, degrees;
  // TiltOfCentre fills both outputs, of which the window shows mrad; the angle in degrees is not
  // used here.
  TiltOfCentre(sim.mSpecimen, m.wavelength, sim.mCrystalTilt.x, sim.mCrystalTilt.y, mrad, degrees);
  window.SetDialogItemText(17, platform::FormatText("%.2f", sim.mCurrentThickness));
  window.SetDialogItemText(19, platform::FormatText("%.2f", sim.mCurrentFocus));
  window.SetDialogItemText(21, platform::FormatText("%.2f", mrad));
  char centre[64];
  std::snprintf(centre, sizeof centre, "%.2f,%.2f,0", double(sim.mCrystalTilt.x), double(sim.mCrystalTilt.y));
  window.SetDialogItemText(25, centre);
  const TMatrix& toCrystal = sim.mSpecimen.indexMatrix;
  double hkl[3];
  // The tilt is turned into crystal indices by the index matrix. Its third component counts as
  // zero, as in the text above, so the matrix's third column drops out.
  for (int r = 0; r < 3; ++r)
    hkl[r] = toCrystal.m[r][0] * sim.mCrystalTilt.x + toCrystal.m[r][1] * sim.mCrystalTilt.y;
  std::snprintf(centre, sizeof centre, "%.2f,%.2f,%.2f", hkl[0], hkl[1], hkl[2]);
  window.SetDialogItemText(26, centre);
  window.SetDialogItemText(30, platform::FormatText("%.2f", m.aberrations.a1A));
  window.SetDialogItemText(31, platform::FormatText("%.2f", RadiansToDegrees(m.aberrations.a1AngleRad)));
  window.SetDialogItemText(38, platform::FormatText("%.0f", m.aberrations.a2A));
  window.SetDialogItemText(39, platform::FormatText("%.2f", RadiansToDegrees(m.aberrations.a2AngleRad)));
  // The factor rescales the stored value for display: 1.2e7 shows as 1.20. In the next line
  // radians become milliradians, so 0.0005 shows as 0.50.
  window.SetDialogItemText(41, platform::FormatText("%.2f", m.aberrations.csA * 1e-7));
  window.SetDialogItemText(43, platform::FormatText("%.2f", m.convergenceRad * 1000.0));
  window.SetDialogItemText(45, platform::FormatText("%.2f", m.focusSpread));
}

void ShowEnergy(TStructureProgressWindow& window, float energy, const TParameterAnnealing& annealing) {
  char text[80];
  // Method 2 is the one whose shift is shown next to the energy; the other methods show the energy
  // alone.
  if (gParameterFittingRecord.comparisonMethod == 2)
    std::snprintf(text, sizeof text, "%.4f, Shift: (%d,%d)", double(energy), annealing.ShiftX(), annealing.ShiftY());
  else
    std::snprintf(text, sizeof text, "%.4f", double(energy));
  window.ShowEnergyText(text);
}

// The refinement is not const here because RefinedParametersText sets its calculation state while
// it writes the text.
std::optional<std::filesystem::path> SaveRefinedParameters(TRefinementSimulation& refinement) {
  return SaveRefinedFile(refinement.mBaseName, [&refinement](TQuorvalisDataObject& document) {
    return RefinedParametersText(*document.Crystal(), *document.GetSpecimen(), *document.GetMicroscope(), refinement);
  });
}

}  // namespace

std::string RefinedParametersText(const TCrystal& crystal, TSpecimen& specimen, const TMicroscope& microscope,
                                  TRefinementSimulation& refinement) {
  // The refined values go into a local copy, so the document's microscope is not changed.
  TMicroscope refined(microscope);
  const TSimulationMicroscope& m = refinement.mMicroscope;
  refined.mCsA = float(m.aberrations.csA);
  refined.mFocusSpread = m.focusSpread;
  refined.mConvergenceRad = m.convergenceRad;
  refined.mAstigmatism2 = float(m.aberrations.a1A);
  refined.mAstigmatism2Angle = float(RadiansToDegrees(m.aberrations.a1AngleRad));
  refined.mAstigmatism3 = float(m.aberrations.a2A);
  refined.mAstigmatism3Angle = float(RadiansToDegrees(m.aberrations.a2AngleRad));
  // Start and end are equal and the step is zero, so the file describes one defocus instead of a
  // series. The thickness below is written as a single value in the same way.
  refined.mFocus = refined.mFocusEnd = refinement.mCurrentFocus;
  refined.mFocusStep = 0;
  // The specimen's thickness and tilt are written from the specimen itself: lent for the text.
  const TVector thickness = specimen.mThickness, tilt = specimen.mBeamTilt;
  specimen.mThickness = TVector(refinement.mCurrentThickness, refinement.mCurrentThickness, 0, 0);
  specimen.mBeamTilt = refinement.mCrystalTilt;
  // This has to be set before the text is written, since the refinement is handed to the writer;
  // unlike the specimen's values it is not put back.
  refinement.mCalculationState = 1;
  std::string text = WriteStructureFileText(crystal, specimen, refined, &refinement);
  // The borrowed specimen gets its own values back once the text exists. A return added between
  // the lending and this point would have to restore them too.
  specimen.mThickness = thickness;
  specimen.mBeamTilt = tilt;
  return text;
}

void CompareAndRefineParameters() {
  // The token is taken at the start and asked again after the run, so both refer to the same stop
  // request.
  const std::stop_token runStop = CurrentStop();
  if (!CanCompareWithSimulation() || gCurrentSimulation == nullptr) return;
  // Constructed before the refinement simulation, so on an early return the simulation is
  // destroyed first and the scope last.
  TRefinementScope scope;
  std::unique_ptr<TRefinementSimulation> refinement = StartRefinementSimulation(false);
  if (!refinement) return;
  if (!GetFittingParameters(*refinement)) return;
  if (gParameterFittingRecord.count < 1) {
    PutMessage("No fitting parameters have been specified");
    return;
  }
  TComparisonCopies copies;
  if (!PrepareRefinementImages(*refinement, copies)) return;

  TParameterAnnealing annealing(*refinement, *copies.experimental, copies.sigma.get());
  if (!annealing.Start()) return;
  // T0 not above Tmin: no trial, no window, nothing saved.
  if (!(gParameterFittingRecord.startTemperature > gParameterFittingRecord.endTemperature)) return;
  // The log stays null when none is wanted, so both the log callback and the closing below test
  // it.
  std::FILE* log = gSaveLogFile ? OpenRefinementLog(refinement->mBaseName) : nullptr;
  WriteStatus("Comparing...");
  auto window = std::make_unique<TStructureProgressWindow>("RefineProgress2", 34);
  window->ShowImages(annealing.Calculated(), copies.experimental.get());
  ShowParameters(*window, *refinement);
  // The first trial evaluates the start values and is always accepted: the plot starts there.
  bool plotting = false;
  if (gSaveMovieFile) window->StartMovie(refinement->mBaseName + RefinementDateString());
  auto lastDisplay = std::chrono::steady_clock::now();
  // The callback captures the locals by reference, which holds because Run returns before the
  // window is reset and this function ends.
  annealing.onAccepted = [&](int) {
    if (!plotting) {
      window->StartPlot(gParameterFittingRecord.energy);
      plotting = true;
    }
    // Every accepted energy is plotted (a short run would otherwise leave the plot empty); the
    // images and values are refreshed every 2 seconds.
    window->PlotEnergy(gParameterFittingRecord.energy);
    window->AddMovieFrame(false);
    const auto now = std::chrono::steady_clock::now();
    // Acceptances at 0.5 and 1.9 seconds add a plot point and a movie frame; one at 2.1 seconds
    // also refreshes the images and values and starts the next interval.
    if (now - lastDisplay < std::chrono::seconds(2)) return;
    lastDisplay = now;
    window->ShowImages(annealing.Calculated(), copies.experimental.get());
    ShowParameters(*window, *refinement);
    ShowEnergy(*window, gParameterFittingRecord.energy, annealing);
  };
  // The lambda holds its own copy of the file pointer, so the file may be closed only after Run
  // has returned.
  annealing.onLogLine = [log](long line, int accepted, float energy) {
    if (log != nullptr) std::fprintf(log, "%ld\t%d\t%f\n", line, accepted, static_cast<double>(energy));
  };
  annealing.Run();
  if (log != nullptr) std::fclose(log);
  // A stopped run takes the same way to the end as a full one: the final image is shown and saving
  // is offered. The flag changes what the window and the status line report.
  const bool aborted = runStop.stop_requested();
  // The final image is taken out of the annealing once; the window borrows it, and ShowFinalImage
  // receives it after the window is gone.
  std::unique_ptr<TImage> final = annealing.TakeFinal();
  window->Finish(aborted);
  window->ShowImages(final.get(), copies.experimental.get());
  ShowParameters(*window, *refinement);
  ShowEnergy(*window, gParameterFittingRecord.lastAcceptedEnergy, annealing);
  window->AddMovieFrame(true);
  // The window now turns modal and waits for the user; a result other than 0 asks for the refined
  // file to be saved.
  const bool save = window->DoModal() != 0;
  window->EndMovie();
  window.reset();
  WriteRefinementStatus(aborted, gParameterFittingRecord.lastAcceptedEnergy);
  ShowFinalImage(std::move(final), *gExperimentalImage);
  std::optional<std::filesystem::path> file;
  // The refined values are read from the simulation, so this comes before the scope is restored
  // and the simulation released. Without a saved file the path stays empty and the open document
  // is kept.
  if (save) file = SaveRefinedParameters(*refinement);
  scope.Restore();
  refinement.reset();
  // The refined file replaces the document as a file handed to the program does: unsaved
  // changes of the open one are asked about first.
  if (file) OpenStructureFile(*file);
}

void InstallParameterRefinementCommand() {
  // The command shares its enabling test with the comparisons, as it needs the same document,
  // simulation and experimental image.
  InstallApplicationCommand(FourChar("rfpr"), CompareAndRefineParameters, CanCompareWithSimulation);
}
