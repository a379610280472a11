#include "document/ui/SimulationDisplayConnections.h"

#include <algorithm>
#include <memory>

#include "app/TListener.h"
#include "app/TObject.h"
#include "app/UserMessages.h"
#include "app/ui/TDisplayWindow.h"
#include "specimen/TSpecimen.h"
#include "diffraction/ReflectionTables.h"
#include "multislice/SimulationDisplayHooks.h"
#include "multislice/TDiffractionPattern.h"
#include "document/TQuorvalisDataObject.h"
#include "multislice/TSimulation.h"
#include "diffraction/ui/ReflectionTableWindows.h"

namespace {

// A new pattern lies around its centre, where its options put it: the middle of the display
// window when they ask for centring, else their own centre point.
void PlacePattern(TDiffractionPattern& pattern) {
  const TDPDataObject& options = pattern.Options();
  platform::Point centre = options.mCenter;
  if (options.mCenterInWindow) {
    const platform::Rect page = gDisplayWindow->PortBounds();
    centre = {(page.left + page.right) / 2, (page.top + page.bottom) / 2};
  }
  pattern.SetObjectRect(centre.h, centre.v, centre.h + 1, centre.v + 1);
}

void PlaceOnDisplayWindow(std::unique_ptr<TObject> object) {
  if (gDisplayWindow == nullptr || !object) return;
  auto* pattern = dynamic_cast<TDiffractionPattern*>(object.get());
  if (pattern != nullptr) PlacePattern(*pattern);
  TObject* placed = object.release();
  placed->mOwnedByList = true;
  gDisplayWindow->AddObject(placed);
  // Later commands of the window ('obin' and the like) reach the object; it leaves the
  // window's commander when it is deleted.
  if (auto* listener = dynamic_cast<TListener*>(placed)) listener->AttachToCommander(gDisplayWindow);
  if (pattern != nullptr) {
    // Nothing to see is worth a word: every beam may lie below the pattern's intensity scale.
    const auto& beams = pattern->Reflections();
    if (std::none_of(beams.begin(), beams.end(), [&](const TDPReflection& r) { return pattern->Shown(r, nullptr); }))
      PutMessage("No beam of this diffraction pattern is strong enough to show at its intensity scale "
                 "(set in the pattern's options).");
  }
}

TQuorvalisDataObject* CurrentSimulationDocument() {
  return gCurrentSimulation != nullptr ? dynamic_cast<TQuorvalisDataObject*>(gCurrentSimulation->mDocument)
                                      : nullptr;
}

std::unique_ptr<TReflectionToolCommands> MakeDiffractionTools() {
  TReflectionToolCommands::TSource source;
  source.crystal = []() -> const TCrystal* {
    TQuorvalisDataObject* d = CurrentSimulationDocument();
    return d != nullptr && !d->mLayered ? d->Crystal() : nullptr;
  };
  source.factor = []() -> TAtomScatteringFactor {
    TQuorvalisDataObject* d = CurrentSimulationDocument();
    if (d == nullptr || d->GetSpecimen() == nullptr) return {};
    return SpecimenScatteringFactor(*d->GetSpecimen());
  };
  source.voltage = [] { return gCurrentSimulation != nullptr ? gCurrentSimulation->mMicroscope.voltage : 200.0f; };
  source.patternDefaults = []() -> TDPDataObject* {
    return gCurrentSimulation != nullptr ? &gCurrentSimulation->mDPData : nullptr;
  };
  return std::make_unique<TReflectionToolCommands>(std::move(source));
}

}  // namespace

void InstallSimulationDisplayConnections() {
  TSimulationDisplayHooks hooks;
  hooks.placeObject = PlaceOnDisplayWindow;
  InstallSimulationDisplayHooks(std::move(hooks));
}

void ConnectDocumentDiffractionTools(TQuorvalisDataObject& document) {
  if (gDisplayWindow == nullptr) return;
  if (TSimulation* simulation = document.GetSimulation())
    simulation->mDPData = TDPDataObject::ForDocument(gDisplayWindow->PortBounds(), simulation->mMicroscope.convergenceRad);
  // One set of tools serves every document: it reads the current one when a command comes.
  static std::unique_ptr<TReflectionToolCommands> tools;
  static TDisplayWindow* attachedTo = nullptr;
  if (!tools) tools = MakeDiffractionTools();
  if (attachedTo != gDisplayWindow) {
    tools->NotifyCommandersOfRemoval();
    tools->AttachToCommander(gDisplayWindow);
    attachedTo = gDisplayWindow;
  }
}
