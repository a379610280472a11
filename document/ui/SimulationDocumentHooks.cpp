#include "document/ui/SimulationDocumentHooks.h"

#include <cstring>

#include "app/UserMessages.h"
#include "app/ui/DocumentHooks.h"
#include "app/ui/FilePanels.h"
#include "app/ui/Prompts.h"
#include "app/ui/ApplicationFunctions.h"
#include "app/ui/TDisplayWindow.h"
#include "app/ui/TUserMicroscope.h"
#include "crystal/TCrystal.h"
#include "crystal/ui/AtomPalette.h"
#include "multislice/TSimulationDocument.h"
#include "specimen/TMicroscope.h"
#include "specimen/TSpecimen.h"
#include "platform/Geometry.h"
#include "platform/ui/Events.h"
#include "platform/ui/PlatformWindow.h"
#include "document/TQuorvalisDataObject.h"
#include "multislice/TSimulation.h"
#include "document/ui/SimulationDisplayConnections.h"
#include "document/ui/SimulationDocumentCommands.h"
#include "document/ui/SimulationRunReports.h"
#include "document/ui/TLayeredStructureDialog.h"
#include "document/ui/TScatteringFitTables.h"

namespace {

// The first entry of the user's microscope list, the defaults of a new document.
std::optional<TMicroscopeListValues> FirstUserMicroscope() {
  if (TUserMicroscope::mNumUserMicroscopes < 1) return std::nullopt;
  const TUserMicroscope& first = gUserMicroscope[0];
  TMicroscopeListValues values;
  values.mName.assign(first.mName, strnlen(first.mName, sizeof first.mName));
  values.mVoltage = first.mVoltage;
  values.mCsMm = first.mCsMm;
  values.mFocusSpread = first.mFocusSpread;
  values.mConvergenceMrad = first.mConvergenceMrad;
  return values;
}

void ShowOnDisplayWindow(TQuorvalisDataObject& document) {
  if (gDisplayWindow == nullptr) return;
  gDisplayWindow->SetDocument(&document, DocumentCommandHooks(document));
  if (!document.mLayered) gDisplayWindow->AddObject(document.GetSpecimen());
  ConnectDocumentDiffractionTools(document);
  if (gDisplayWindow->PlatformWindow() != nullptr) gDisplayWindow->PlatformWindow()->SetTitle(document.mBaseName);
  gDisplayWindow->Draw();
}

}  // namespace

void InstallSimulationDocumentHooks() {
  TAtomPaletteSimulation palette;
  palette.showsKinds = [] { return gCurrentSimulation != nullptr && !gCurrentSimulation->mLayered; };
  palette.restyleSpecimen = [] {
    TSpecimen* specimen = gCurrentSimulation != nullptr && gCurrentSimulation->mDocument != nullptr
                              ? gCurrentSimulation->mDocument->GetSpecimen()
                              : nullptr;
    if (specimen != nullptr) specimen->UpdateAtomStyles();
  };
  InstallAtomPaletteSimulation(std::move(palette));
  TDocumentHooks services;
  services.open = [](const std::filesystem::path& file) -> std::unique_ptr<TStructureDocument> {
    // The specimens load the user's fits, those of the preferences.
    InstallPreferenceFitTables();
    const auto first = FirstUserMicroscope();
    auto document = std::make_unique<TQuorvalisDataObject>(file, gDisplayWindow, first ? &*first : nullptr);
    if (document->IsOpen()) {
      ShowOnDisplayWindow(*document);
      ShowStoredResults(*document);
    }
    return document;
  };
  services.create = [](const std::filesystem::path& file) -> std::unique_ptr<TStructureDocument> {
    InstallPreferenceFitTables();
    const bool layered = LAYERED != 0;
    const auto first = FirstUserMicroscope();
    auto document = std::make_unique<TQuorvalisDataObject>(TQuorvalisDataObject::NewStructure{layered}, file,
                                                           nullptr, first ? &*first : nullptr);
    if (!document->IsOpen()) return nullptr;
    // The new structure is set in its parameter dialog; cancelling it makes no document.
    if (!(layered ? RunLayeredStructureDialog(*document) : RunNewStructureDialog(*document))) return nullptr;
    if (gDisplayWindow != nullptr) document->ListenTo(gDisplayWindow);
    ShowOnDisplayWindow(*document);
    return document;
  };
  InstallDocumentHooks(std::move(services));

  TSimulationUserHooks simulation;
  // The keys held as a calculation starts: Shift averages the slices of a three-dimensional
  // potential; Option reads the incident wave from a file of the user's choice and writes the
  // table of the strongest beam interactions of the images.
  simulation.readVariants = [] {
    TSimulationVariants variants;
    const platform::TModifiers keys = platform::ModifiersNow();
    variants.averagedSlices = keys.shift;
    if (keys.option) {
      variants.externalWave = ChooseOpenFile("Incident wave function");
      variants.writeBeamsTable = true;
      variants.beamsTableExponent = PromptFloat("Minimum CrossTransferCoefficient 10 ** -", 6);
    }
    return variants;
  };
  // A finished calculation is kept in the document's structure file.
  simulation.saveSimulationFile = SaveSimulationFile;
  InstallSimulationUserHooks(std::move(simulation));
}
