#include "document/ui/SimulationDisplayConnections.h"

#include <memory>

#include "app/TListener.h"
#include "app/TObject.h"
#include "app/ui/TDisplayWindow.h"
#include "specimen/TSpecimen.h"
#include "diffraction/ReflectionTables.h"
#include "multislice/SimulationDisplayHooks.h"
#include "document/TQuorvalisDataObject.h"
#include "multislice/TSimulation.h"
#include "diffraction/ui/ReflectionTableWindows.h"

namespace {

void PlaceOnDisplayWindow(std::unique_ptr<TObject> object) {
  if (gDisplayWindow == nullptr || !object) return;
  TObject* placed = object.release();
  placed->mOwnedByList = true;
  gDisplayWindow->AddObject(placed);
  // Later commands of the window ('obin' and the like) reach the object; it leaves the
  // window's commander when it is deleted.
  if (auto* listener = dynamic_cast<TListener*>(placed)) listener->AttachToCommander(gDisplayWindow);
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
    simulation->mDPData = TDPDataObject::ForDocument(gDisplayWindow->PortBounds(), simulation->mMicroscope.convergence);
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
