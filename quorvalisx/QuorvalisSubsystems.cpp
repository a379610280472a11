/*
 * Connects the window layer to the libraries below it through one long run of install calls. The
 * calls that hand over a lambda written here supply the simulation's sampling, the phase plate
 * editor and the STEM viewer; the other calls take no arguments and are defined in the modules
 * included above. The lambdas capture nothing and work only from their arguments or from the
 * current simulation, which is read when the lambda runs.
 */
#include "quorvalisx/QuorvalisSubsystems.h"

#include "ctf/ui/ContrastTransferCommands.h"
#include "propagation/ui/MaximumEntropyCommands.h"
#include "propagation/ui/PotentialReconstructionCommands.h"
#include "propagation/ui/TPropagateColumnsWindow.h"
#include "propagation/ui/TPropagatedImagesWindow.h"
#include "propagation/ui/TBackPropagateTomographyWindow.h"
#include "peaks/ui/PeakCommands.h"
#include "diffraction/ui/TEDDWindow.h"
#include "gpa/ui/TGeometricPhaseAnalysisWindow.h"
#include "cip/ui/TCrystalImageProcessingWindow.h"
#include "cip/ui/THKLTable.h"
#include "crystal/ui/CrystalWindowHooks.h"
#include "specimen/ui/SpecimenDialogs.h"
#include "fileformats/ui/ImageFileHooks.h"
#include "glview/TCrystalWindow.h"
#include "graph/TSTEM_MRC_DisplayWindow.h"
#include "image/TImage3D.h"
#include "image/TImageStack.h"
#include "image/ui/ImageWindowHooks.h"
#include "image/ui/TImportRawFileDialog.h"
#include "multislice/TSimulation.h"
#include "specimen/TSpecimen.h"
#include "imagewindow/TAberrationMicroscopeSettingsDialog.h"
#include "imagewindow/TImageCalculator.h"
#include "script/ui/TScriptWindow.h"
#include "document/ui/ControlWindowCommands.h"
#include "diffraction/ui/RecipLatticeWindows.h"
#include "multislice/ui/STEMWindows.h"
#include "multislice/ui/SimulationCalculationWindows.h"
#include "document/ui/SimulationDisplayConnections.h"
#include "document/ui/SimulationDocumentHooks.h"
#include "document/ui/SpecimenSimulationDialogs.h"
#include "multislice/ui/TCBEDParameterDialog.h"
#include "diffraction/ui/TDPDialog.h"
#include "latticeimage/ui/TNuvarWindow.h"
#include "document/ui/TPhasePlateEditDialog.h"
#include "reconstruction/ui/ReconstructionWindows.h"
#include "refinement/ui/ImageMatchingCommands.h"

// A new window subsystem needs both its include above and its install call in this list. No call's
// result is looked at, so the list runs straight through unless one throws.
void InstallQuorvalisSubsystems() {
  // The raw-import dialog shows the current simulation's image size and cell angle beside the
  // file's own.
  InstallSimulationSamplingSource([]() -> std::optional<TSimulationSampling> {
    // The global is looked up on each call, so the answer follows whichever simulation is current
    // at that moment. With none, the caller gets an empty optional and not a sampling of zeros.
    if (gCurrentSimulation == nullptr) return std::nullopt;
    TSimulationSampling sampling;
    sampling.width = gCurrentSimulation->mNx;
    sampling.height = gCurrentSimulation->mNy;
    // A simulation may have no specimen source; cellAngle then keeps the default that
    // TSimulationSampling gives it.
    if (const TSpecimen* specimen = gCurrentSimulation->mSpecimen.source)
      sampling.cellAngle = specimen->GetSpecimenGamma();
    return sampling;
  });
  InstallImageWindowHooks();
  InstallImageFileHooks();
  InstallImageCalculatorCommand();
  InstallPhasePlateEditor([](TMicroscope& microscope) {
    TPhasePlateEditDialog editor(microscope);
    // Only a dialog result of 1 is reported as true; every other result is reported as false. The
    // editor is built on the caller's own microscope, which must outlive the modal loop.
    return editor.DoModal() == 1;
  });
  InstallSTEMViewer([](std::unique_ptr<TImageStack> stack, std::unique_ptr<TImage3D> volume) {
    // The volume takes precedence when both are given, and with neither no window opens. The
    // volume is handed over for good, while the stack is only lent: it is destroyed when this
    // lambda returns.
    if (volume)
      TSTEM_MRC_DisplayWindow::Open(std::move(volume));
    else if (stack)
      TSTEM_MRC_DisplayWindow::Open(*stack);
  });
  InstallCrystalWindowHooks();
  InstallSpecimenDialogs();
  InstallCrystalOpenGLWindow();
  InstallRecipLatticeWindowHooks();
  InstallSimulationDocumentHooks();
  InstallSpecimenSimulationDialogs();
  InstallSimulationCalculationWindows();
  InstallSTEMWindows();
  InstallDiffractionPatternWindowHooks();
  InstallSimulationDisplayConnections();
  InstallControlWindowCommands();
  InstallHKLTableWindows();
  InstallCrystalImageProcessingCommands();
  InstallEDDWindowCommand();
  InstallNuvarWindowCommands();
  InstallGeometricPhaseCommand();
  InstallPeakCommands();
  InstallReconstructionWindows();
  InstallContrastTransferCommands();
  InstallMaximumEntropyCommands();
  InstallPotentialReconstructionCommands();
  InstallPropagatedImagesWindow();
  InstallPropagateColumnsCommands();
  InstallBackPropagationTomography();
  InstallCBEDParameterDialog();
  InstallImageMatchingCommands();
  qrvs::script_ui::InstallScriptWindowHooks();
}
