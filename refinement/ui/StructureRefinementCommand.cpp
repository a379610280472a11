/*
 * Refines the structure model by annealing a separate simulation against the experimental image,
 * showing the model, images and energy as it goes. CompareAndRefine prepares the scope, the
 * simulation and the image copies, runs the annealing with callbacks into the progress window and
 * the log, and then asks whether to save. The energies come from gRelaxationParamRecord.
 * SaveRefinedStructure reads the simulation, so it must run before the simulation is released, and
 * the saved file is opened after everything else has ended.
 */
#include "refinement/ui/StructureRefinementCommand.h"

#include "app/UserMessages.h"
#include "app/ui/ApplicationCommands.h"
#include "app/ui/ApplicationFunctions.h"
#include "app/ui/FilePanels.h"
#include "document/StructureFile.h"
#include "document/TQuorvalisDataObject.h"
#include "image/ImageMatching.h"
#include "image/ImageServices.h"
#include "image/TImage.h"
#include "platform/FileReplace.h"
#include "platform/ui/Commands.h"
#include "refinement/RefinedStructureFile.h"
#include "refinement/SimulationComparison.h"
#include "refinement/TRefinementSimulation.h"
#include "refinement/TRelaxationParamRecord.h"
#include "refinement/TStructureAnnealing.h"
#include "refinement/ui/ImageMatchingCommands.h"
#include "refinement/ui/TAnnealingDialog.h"
#include "refinement/ui/TRefinementScope.h"
#include "refinement/ui/TStructureProgressWindow.h"
#include "specimen/RefinementState.h"
#include "app/StopRequests.h"

#include <chrono>
#include <cstdio>
#include <memory>

using platform::FourChar;


std::optional<std::filesystem::path> SaveRefinedStructure(const TRefinementSimulation& refinement) {
  // The text is made in two steps: the document's own crystal, specimen and microscope are written
  // first, and RefinedStructureText then works the refinement into that text.
  return SaveRefinedFile(refinement.mBaseName, [&refinement](TQuorvalisDataObject& document) {
    return RefinedStructureText(WriteStructureFileText(*document.Crystal(), *document.GetSpecimen(),
                                                       *document.GetMicroscope(), &refinement),
                                refinement);
  });
}

void CompareAndRefine() {
  const std::stop_token runStop = CurrentStop();
  if (!CanCompareWithSimulation() || gCurrentSimulation == nullptr) return;
  // Declared ahead of the simulation, so an early return destroys the simulation before the scope.
  TRefinementScope scope;
  std::unique_ptr<TRefinementSimulation> refinement = StartRefinementSimulation(true);
  if (!refinement) return;
  {
    // The inner block destroys the dialog before the images are prepared. A result of 0 ends the
    // command with nothing compared.
    auto dialog = std::make_unique<TAnnealingDialog>();
    if (dialog->DoModal() == 0) return;
  }
  TComparisonCopies copies;
  if (!PrepareRefinementImages(*refinement, copies)) return;

  TStructureAnnealing annealing(*refinement, *copies.experimental, copies.sigma.get());
  if (!annealing.Start()) return;
  std::FILE* log = gSaveLogFile ? OpenRefinementLog(refinement->mBaseName) : nullptr;
  WriteStatus("Comparing...");
  auto window = std::make_unique<TStructureProgressWindow>();
  // The model as the run moves it; a symmetric run's groups index the independent atoms, which
  // the cell view does not mark.
  window->StartCrystalView(RefinementSourceSpecimen(), gUseSymmetryElements ? nullptr : &gRefinementList);
  // The start model, images and energy are put up before the movie begins and before the first
  // accepted change, so the window is not empty while the run gets going.
  window->ShowCrystal(refinement->mSpecimen.atoms);
  window->ShowImages(annealing.Calculated(), copies.experimental.get());
  window->ShowEnergy(gRelaxationParamRecord.energy);
  window->StartPlot(gRelaxationParamRecord.energy);
  if (gSaveMovieFile) window->StartMovie(refinement->mBaseName + RefinementDateString());
  auto lastDisplay = std::chrono::steady_clock::now();
  annealing.onAccepted = [&] {
    window->AddMovieFrame(false);
    const auto now = std::chrono::steady_clock::now();
    // Every accepted change adds a movie frame, but the view and the plot advance at most once in
    // 2 seconds: after a refresh, a change 1.5 seconds later is neither shown nor plotted.
    if (now - lastDisplay < std::chrono::seconds(2)) return;
    lastDisplay = now;
    window->ShowCrystal(refinement->mSpecimen.atoms);
    window->ShowImages(annealing.Calculated(), copies.experimental.get());
    window->ShowEnergy(gRelaxationParamRecord.energy);
    window->PlotEnergy(gRelaxationParamRecord.energy);
  };
  // The file pointer is copied into the lambda, so closing the file has to wait until Run is over.
  annealing.onLogLine = [log](long line, int accepted, float energy) {
    if (log != nullptr) std::fprintf(log, "%ld\t%d\t%f\n", line, accepted, static_cast<double>(energy));
  };
  annealing.Run();
  if (log != nullptr) std::fclose(log);
  // A stopped run still shows its model and offers to save it; the flag goes to the window and the
  // status line.
  const bool aborted = runStop.stop_requested();
  window->Finish(aborted);
  window->ShowCrystal(refinement->mSpecimen.atoms);
  // The calculated image is still the annealing's own here; TakeFinal gives it away further down,
  // after the window that shows it has been destroyed.
  window->ShowImages(annealing.Calculated(), copies.experimental.get());
  window->ShowEnergy(gRelaxationParamRecord.lastAcceptedEnergy);
  window->AddMovieFrame(true);
  const bool save = window->DoModal() != 0;
  window->EndMovie();
  window.reset();
  WriteRefinementStatus(aborted, gRelaxationParamRecord.lastAcceptedEnergy);
  ShowFinalImage(annealing.TakeFinal(), *gExperimentalImage);
  std::optional<std::filesystem::path> file;
  // The path stays empty when the user declines or no file results, and then the open document is
  // not replaced.
  if (save) file = SaveRefinedStructure(*refinement);
  scope.Restore();
  refinement.reset();
  // The refined file replaces the document as a file handed to the program does: unsaved
  // changes of the open one are asked about first.
  if (file) OpenStructureFile(*file);
}

void InstallStructureRefinementCommand() {
  // Enabled under the same condition as the comparisons, which CompareAndRefine tests again on
  // entry.
  InstallApplicationCommand(FourChar("rfst"), CompareAndRefine, CanCompareWithSimulation);
}
