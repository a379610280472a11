/*
 * Gives the application two makers of a document: one reads an existing structure file, the other
 * starts a new structure that its parameter dialog fills in. Both install the preference fit
 * tables before the document is built, take the microscope defaults from the user's list, and
 * finish on the display window. A file that does not open still comes back as a document object,
 * but is not shown; a new structure that fails or is cancelled comes back as null.
 */
#include "document/ui/SimulationDocumentServices.h"

#include <cstring>

#include "app/UserMessages.h"
#include "app/ui/DocumentServices.h"
#include "app/ui/TDisplayWindow.h"
#include "app/ui/TUserMicroscope.h"
#include "crystal/TCrystal.h"
#include "specimen/TMicroscope.h"
#include "specimen/TSpecimen.h"
#include "platform/Geometry.h"
#include "platform/ui/PlatformWindow.h"
#include "document/TQuorvalisDataObject.h"
#include "multislice/TSimulation.h"
#include "document/ui/SimulationDisplayConnections.h"
#include "document/ui/SimulationDocumentCommands.h"
#include "document/ui/TLayeredStructureDialog.h"
#include "document/ui/TScatteringFitTables.h"

namespace {

// The first entry of the user's microscope list, the defaults of a new document.
std::optional<TMicroscopeListValues> FirstUserMicroscope() {
  // An empty list gives no values, and the makers then pass a null pointer instead of defaults.
  if (TUserMicroscope::mNumUserMicroscopes < 1) return std::nullopt;
  const TUserMicroscope& first = gUserMicroscope[0];
  TMicroscopeListValues values;
  // strnlen stops at the end of the array, so a name that fills it without a terminating zero is
  // still read within bounds.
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

void InstallSimulationDocumentServices() {
  TDocumentServices services;
  services.open = [](const std::filesystem::path& file) -> std::unique_ptr<TStructureDocument> {
    // The specimens load the user's fits, those of the preferences.
    InstallPreferenceFitTables();
    const auto first = FirstUserMicroscope();
    // The defaults pointer refers to the local optional, which lives until this maker returns.
    auto document = std::make_unique<TQuorvalisDataObject>(file, gDisplayWindow, first ? &*first : nullptr);
    if (document->IsOpen()) ShowOnDisplayWindow(*document);
    return document;
  };
  services.create = [](const std::filesystem::path& file) -> std::unique_ptr<TStructureDocument> {
    InstallPreferenceFitTables();
    // Read once, so that the constructor and the choice of dialog below agree on the kind of
    // structure.
    const bool layered = LAYERED != 0;
    const auto first = FirstUserMicroscope();
    auto document = std::make_unique<TQuorvalisDataObject>(TQuorvalisDataObject::NewStructure{layered}, file,
                                                           nullptr, first ? &*first : nullptr);
    if (!document->IsOpen()) return nullptr;
    // The new structure is set in its parameter dialog; cancelling it makes no document.
    if (!(layered ? RunLayeredStructureDialog(*document) : RunNewStructureDialog(*document))) return nullptr;
    // The constructor was given a null window; the window is attached only after the dialog was
    // accepted, so a cancelled structure is never connected to it here.
    if (gDisplayWindow != nullptr) document->ListenTo(gDisplayWindow);
    ShowOnDisplayWindow(*document);
    return document;
  };
  SetDocumentServices(std::move(services));
}
