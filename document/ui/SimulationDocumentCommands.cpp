#include "document/ui/SimulationDocumentCommands.h"
#include "document/ui/SimulationRunReports.h"

#include "crystal/TCrystal.h"
#include "crystal/CrystalUserHooks.h"
#include "app/UserMessages.h"
#include "specimen/TSpecimen.h"
#include "platform/Geometry.h"
#include "platform/ui/ModalQuestions.h"
#include "document/SliceFiles.h"
#include "document/TQuorvalisDataObject.h"
#include "multislice/TLayeredSimulation.h"
#include "multislice/TSimulation.h"
#include "document/ui/TDefineLayersDialog.h"
#include "multislice/ui/TAmplitudeWindow.h"
#include "document/ui/TAtomShadingDialog.h"
#include "document/ui/TScatteringFitTables.h"
#include "document/ui/TLayerListDialog.h"
#include "document/ui/TLayeredStructureDialog.h"
#include "document/ui/TSliceMethodDialog.h"
#include "document/ui/TStructureDialog.h"

namespace {

using platform::FourChar;

std::function<void(TQuorvalisDataObject&)>& TwoDimensionalCTF() {
  static std::function<void(TQuorvalisDataObject&)> open;
  return open;
}

// The numeric command of the older options menu that chooses how atoms are drawn.
constexpr std::uint32_t kAtomShadingCommand = 311;
// The older menu's numbers for defining and for stacking the layers.
constexpr std::uint32_t kDefineLayersCommand = 406;
constexpr std::uint32_t kStackLayersCommand = 407;

bool DocumentCommandStatus(TQuorvalisDataObject& d, std::uint32_t id, bool* enabled, bool* checked) {
  const bool plain = !d.mLayered;
  *checked = false;
  switch (id) {
    case FourChar("mono"):
      *enabled = plain;
      *checked = d.GetSpecimen() != nullptr && d.GetSpecimen()->mMonoLayer;
      return true;
    case FourChar("MsBn"):
      *enabled = plain && d.GetSpecimen() != nullptr && d.GetSpecimen()->mMonoLayer;
      return true;
    case FourChar("iscl"):
    case FourChar("lint"):
    case FourChar("magn"):
    case FourChar("mont"):
      *enabled = true;
      return true;
    case FourChar("dppl"):
      // The amplitudes are stored as the exit waves are computed.
      *enabled = d.GetSimulation() != nullptr && d.GetSimulation()->mStoreAmplitudes &&
                 (d.GetSimulation()->mCalculationState & 4) != 0;
      return true;
    case FourChar("parm"):
      *enabled = true;
      return true;
    case FourChar("ctf2"):
      *enabled = static_cast<bool>(TwoDimensionalCTF());
      return true;
    case FourChar("dfpg"):
    case FourChar("stpg"):
      *enabled = d.mLayered && dynamic_cast<TLayeredSimulation*>(d.GetSimulation()) != nullptr;
      return true;
    case FourChar("bsis"):
    case FourChar("smop"):
    case FourChar("crds"):
    case FourChar("slmt"):
    case FourChar("sCIF"):
    case FourChar("slic"):
    case FourChar("ucel"):
    case FourChar("epar"):
      *enabled = plain;
      return true;
    case FourChar("edpr"):
      *enabled = true;
      return true;
    case FourChar("OpGL"):
      *enabled = plain && d.mCrystal != nullptr;
      return true;
    default:
      return false;
  }
}

// Asks for the zone, the number of slices and the base name, then writes the slice files beside
// the name chosen.
void SliceCellIntoFiles(TQuorvalisDataObject& d) {
  TSpecimen& specimen = *d.GetSpecimen();
  TVector zone = specimen.mSpecimenZoneAxis;
  std::int16_t count = 1;
  bool potentials = false;
  if (!specimen.GetSlicingParameters(zone, &count, &potentials) || count < 1) return;
  platform::TSavePanel panel;
  panel.prompt = "Store files using the basename";
  panel.folder = d.mFileSpec.parent_path();
  panel.defaultName = d.mBaseName.empty() ? "untitled" : d.mBaseName;
  const auto choice = platform::ChooseSaveFile(panel);
  if (!choice) return;
  TSliceFileRequest request;
  request.folder = choice->file.parent_path();
  request.baseName = choice->file.filename().string();
  request.slices = count;
  request.potentials = potentials;
  const TSimulation* simulation = d.GetSimulation();
  request.endThickness = simulation != nullptr ? simulation->mThicknessEnd : specimen.mThickness.y;
  WriteSliceFiles(specimen, zone, *d.GetMicroscope(), request);
}

bool DocumentCommand(TQuorvalisDataObject& d, std::uint32_t id) {
  // The older numbers act as their menu commands; the document follows the stacking's state
  // either way, so a changed sequence is never left with the old results marked valid.
  if (id == kDefineLayersCommand) id = FourChar("dfpg");
  if (id == kStackLayersCommand) id = FourChar("stpg");
  switch (id) {
    case kAtomShadingCommand:
      SetAtomShading(d);
      if (gDisplayWindow != nullptr) gDisplayWindow->DoUpdate();
      return true;
    case FourChar("bsis"):
    case FourChar("smop"):
    case FourChar("crds"): {
      if (d.mLayered) return true;
      TCrystal& crystal = *d.mCrystal;
      if (id == FourChar("bsis")) crystal.DisplayBasis();
      if (id == FourChar("smop")) crystal.DisplaySymmetryOperators();
      if (id == FourChar("crds")) crystal.DisplayAtomsInUnitCell();
      // An edited basis or operator list rebuilds the document's objects and its calculation.
      if (crystal.mModified) {
        d.UpdateAfterStructureEdit();
        if (gDisplayWindow != nullptr) gDisplayWindow->DoUpdate();
      }
      return true;
    }
    case FourChar("MsBn"): {
      // The mono layer's bounds: a changed box starts the calculation again.
      TSpecimen* specimen = d.GetSpecimen();
      if (d.mLayered || specimen == nullptr || !specimen->mMonoLayer) return true;
      if (specimen->TrimSpecimenBoundingVolume()) {
        d.SetCalculationState(1);
        d.mModified = true;
      }
      if (gDisplayWindow != nullptr) gDisplayWindow->DoUpdate();
      return true;
    }
    case FourChar("dfpg"):
      // The layers are part of the structure file.
      if (auto* layered = dynamic_cast<TLayeredSimulation*>(d.GetSimulation());
          layered && DefinePhasegratings(*layered))
        d.mModified = true;
      return true;
    case FourChar("stpg"): {
      auto* layered = dynamic_cast<TLayeredSimulation*>(d.GetSimulation());
      if (layered == nullptr) return true;
      // The document follows a sequence change; the file keeps the new sequence and thickness.
      if (StackPhasegratings(*layered) && layered->mCalculationState == 3) {
        d.SetCalculationState(3);
        d.mModified = true;
      }
      if (gDisplayWindow != nullptr) gDisplayWindow->DoUpdate();
      return true;
    }
    case FourChar("parm"): {
      const bool changed = d.mLayered ? RunLayeredStructureDialog(d) : RunStructureDialog(d);
      if (changed && gDisplayWindow != nullptr) gDisplayWindow->DoUpdate();
      return true;
    }
    case FourChar("slic"):
      if (!d.mLayered) SliceCellIntoFiles(d);
      return true;
    case FourChar("ctf2"):
      if (TwoDimensionalCTF()) TwoDimensionalCTF()(d);
      return true;
    case FourChar("dppl"):
      if (d.GetSimulation() != nullptr) PlotAmplitudesAndPhases(*d.GetSimulation());
      return true;
    case FourChar("epar"):
      if (!d.mLayered) RunScatteringFactorsDialog(d);
      return true;
    case FourChar("edpr"):
      ShowScatteringFitTable(d);
      return true;
    case FourChar("OpGL"):
      // The structure's crystal in a window of its own, turned and measured in three dimensions.
      if (!d.mLayered && d.mCrystal != nullptr && !OpenCrystalWindow(*d.mCrystal))
        WriteStatus("The crystal view could not be opened");
      return true;
    case FourChar("slmt"):
      if (d.mLayered) return true;
      if (RunSliceMethodDialog(d) && gDisplayWindow != nullptr) gDisplayWindow->DoUpdate();
      return true;
    default:
      return false;
  }
}

}  // namespace

TDisplayDocumentHooks DocumentCommandHooks(TQuorvalisDataObject& document) {
  TDisplayDocumentHooks hooks;
  hooks.command = [&document](std::uint32_t id) { return DocumentCommand(document, id); };
  hooks.status = [&document](std::uint32_t id, bool* enabled, bool* checked) {
    return DocumentCommandStatus(document, id, enabled, checked);
  };
  hooks.starting = [&document](std::uint32_t id) { SimulationCommandStarting(document, id); };
  hooks.ended = [&document](std::uint32_t id) { SimulationCommandEnded(document, id); };
  hooks.activated = [&document] {
    // A layered document has no atoms of its own: the palette stays as it is.
    TSpecimen* specimen = document.GetSpecimen();
    if (!document.mLayered && specimen != nullptr && specimen->mAtomTypes)
      UpdateAtomWindow(*specimen, specimen->mAtomTypes.get());
  };
  hooks.whyDisabled = [&document](std::uint32_t id) -> std::string {
    // A tilt series is computed on a mono layer only.
    const TSpecimen* specimen = document.GetSpecimen();
    if (id == FourChar("tilt") && !document.mLayered && specimen != nullptr && !specimen->mMonoLayer)
      return "Tilt Series needs a mono layer: choose Structure \u25B8 Mono Layer first";
    return {};
  };
  return hooks;
}

bool RunNewStructureDialog(TQuorvalisDataObject& document) { return RunStructureDialog(document); }

void InstallTwoDimensionalCTFCommand(std::function<void(TQuorvalisDataObject& document)> open) {
  TwoDimensionalCTF() = std::move(open);
}
