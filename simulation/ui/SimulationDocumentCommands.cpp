#include "simulation/ui/SimulationDocumentCommands.h"

#include "crystal/TCrystal.h"
#include "crystal/TSpecimen.h"
#include "platform/Geometry.h"
#include "simulation/TQuorvalisDataObject.h"
#include "simulation/TSimulation.h"
#include "simulation/ui/TAtomShadingDialog.h"
#include "simulation/ui/TSliceMethodDialog.h"
#include "simulation/ui/TStructureDialog.h"

namespace {

using platform::FourChar;

// The numeric command of the older options menu that chooses how atoms are drawn.
constexpr std::uint32_t kAtomShadingCommand = 311;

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
      *enabled = d.GetSimulation() != nullptr && d.GetSimulation()->mStoreAmplitudes;
      return true;
    case FourChar("parm"):
      *enabled = true;
      return true;
    case FourChar("bsis"):
    case FourChar("smop"):
    case FourChar("crds"):
    case FourChar("slmt"):
    case FourChar("sCIF"):
    case FourChar("slic"):
    case FourChar("ucel"):
      *enabled = plain;
      return true;
    default:
      return false;
  }
}

bool DocumentCommand(TQuorvalisDataObject& d, std::uint32_t id) {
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
    case FourChar("parm"):
      if (d.mLayered) return true;
      if (RunStructureDialog(d) && gDisplayWindow != nullptr) gDisplayWindow->DoUpdate();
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
  return hooks;
}

bool RunNewStructureDialog(TQuorvalisDataObject& document) { return RunStructureDialog(document); }
