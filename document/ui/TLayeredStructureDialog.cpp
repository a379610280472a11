/*
 * Fills the parameter dialog of a layered document from its specimen and layer list and reads it
 * back on OK. The constructor shows the stored entries, buttons arrive through DoDialogCommand,
 * and typed keys pass through FieldTyped. VerifyInput gathers the fields with Entries and hands
 * them to VerifyAndStore. DefineLayers and StackLayers act on the document's simulation and layer
 * list at once, without waiting for OK. RunLayeredStructureDialog therefore makes its restore
 * object before the dialog and uses it on any result other than 1.
 */
#include "document/ui/TLayeredStructureDialog.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "app/UserMessages.h"
#include "crystal/TCrystal.h"
#include "specimen/TMicroscope.h"
#include "specimen/TPhasePlate.h"
#include "specimen/TSpecimen.h"
#include "numeric/Rounding.h"
#include "platform/ui/PlatformWindow.h"
#include "document/StructureFileHelpers.h"
#include "multislice/TLayeredSimulation.h"
#include "document/TQuorvalisDataObject.h"
#include "document/ui/ParameterDialogRestore.h"
#include "document/ui/ParameterPopUps.h"
#include "multislice/ui/THKLDialog.h"
#include "document/ui/TDefineLayersDialog.h"
#include "document/ui/TLayerListDialog.h"
#include "document/ui/TPhasePlateEditDialog.h"
#include "platform/FormatText.h"

namespace {

using platform::FourChar;

// The document's layers; a layered document always has its layered simulation.
TLayerList& LayersOf(TQuorvalisDataObject& document) {
  // A shared empty list gives the mLayers reference something to bind to when the document has
  // none. RunLayeredStructureDialog turns such a document away before it builds the dialog.
  static TLayerList none;
  TLayerList* layers = document.LayerList();
  return layers != nullptr ? *layers : none;
}

}  // namespace

// A text of 20 characters comes back as its first 15 plus "...", 18 in all; one of 14 or fewer
// comes back unchanged.
std::string ShortSequenceText(const std::string& text) {
  return text.size() > 14 ? text.substr(0, 15) + "..." : text;
}

// mLayers refers to the document's own list, not to a copy, so the document must outlive the
// dialog.
TLayeredStructureDialog::TLayeredStructureDialog(TQuorvalisDataObject& document)
    : TParameterFieldsDialog("layers", "Parameters", document), mLayers(LayersOf(document)) {
  const TStructureEntries e = StructureEntriesOf(document);
  const TSpecimen& s = *document.GetSpecimen();
  SetDialogItemText(3, platform::FormatText("%.4f", e.a)), SetDialogItemText(4, platform::FormatText("%.4f", e.b)),
      SetDialogItemText(8, platform::FormatText("%.2f", e.gamma));
  SetDialogItemText(36, platform::FormatText("%.2f", e.gMax));
  SetDialogItemText(18, std::to_string(mLayers.NumberOfLayers()));
  // Comes before mSequenceText and mTotalThickness are read, so that both fields show the list as
  // this call leaves it.
  mLayers.SetThickness();
  SetDialogItemText(20, ShortSequenceText(mLayers.mSequenceText));
  SetDialogItemText(34, platform::FormatText("%.2f", mLayers.mTotalThickness));
  ShowMicroscopeAndSeriesEntries(e, "%.2f", 214);
  SetControlTitle(50, AbsorptionBoxTitle(s.mAbsorptionType));
  // Needs the centres and the voltage in their fields already: the tilts are computed from the
  // controls, not from e.
  RefreshTilts();
  SelectDialogItemText(3);
}

void TLayeredStructureDialog::ShowSequence() {
  SetDialogItemText(18, std::to_string(mLayers.NumberOfLayers()));
  SetDialogItemText(20, ShortSequenceText(mLayers.mSequenceText));
  SetDialogItemText(34, platform::FormatText("%.1f", mLayers.mTotalThickness));
}

void TLayeredStructureDialog::DefineLayers() {
  auto* simulation = dynamic_cast<TLayeredSimulation*>(mDocument.GetSimulation());
  if (simulation == nullptr) return;
  if (DefinePhasegratings(*simulation)) {
    mDocument.mModified = true;
    // Kept apart from the document's own flag because it must outlast a Cancel:
    // RunLayeredStructureDialog reads it after Restore and marks the document modified again.
    mLayersDefined = true;
  }
  // Reached whether or not the define dialog reported a change. With no layers left there is no
  // cell to show, and the fields keep what they had.
  if (mLayers.NumberOfLayers() < 1) return;
  // The first layer's potential file gave the cell; OK stores it into the document.
  const TSimulationSpecimen& cell = simulation->mSpecimen;
  SetDialogItemText(3, platform::FormatText("%.4f", cell.a));
  SetDialogItemText(4, platform::FormatText("%.4f", cell.b));
  SetDialogItemText(8, platform::FormatText("%.2f", cell.GammaDegrees()));
  SetDialogItemText(36, platform::FormatText("%.2f", double(cell.gMax)));
  SetDialogItemText(18, std::to_string(mLayers.NumberOfLayers()));
}

void TLayeredStructureDialog::StackLayers() {
  // The sequence and the total are copied before the stacking dialog runs, because mLayers is the
  // live list and would afterwards offer only the new values to compare with.
  const std::string text = mLayers.mSequenceText;
  const float total = mLayers.mTotalThickness;
  auto* simulation = dynamic_cast<TLayeredSimulation*>(mDocument.GetSimulation());
  if (simulation == nullptr || mLayers.NumberOfLayers() == 0) {
    PutMessage("No phasegratings have been set");
    return;
  }
  if (!StackPhasegratings(*simulation)) return;
  ShowSequence();
  // Accepting the stacking dialog with the same sequence leaves the calculation state alone; only
  // a changed text resets it.
  if (mLayers.mSequenceText != text) {
    mDocument.mModified = true;
    mDocument.SetCalculationState(3);
  }
  // The exact float comparison is enough here: a total that was not touched equals its own copy.
  if (mLayers.mTotalThickness != total) {
    // The specimen now ends at the stack's new total.
    TSpecimen& s = *mDocument.GetSpecimen();
    s.mThickness = simulation->mSpecimen.thicknessRange;
    mDocument.mModified = true;
    // The three fields must follow the specimen, since Entries reads the thickness range from them
    // and OK would otherwise store the old one again.
    SetDialogItemText(38, platform::FormatText("%.2f", s.mThickness.x)),
        SetDialogItemText(40, platform::FormatText("%.2f", s.mThickness.y)),
        SetDialogItemText(39, platform::FormatText("%.2f", s.mThickness.z));
  }
}

// Returns true for the commands handled here and false for the rest, so the caller can tell which
// were taken.
bool TLayeredStructureDialog::DoDialogCommand(std::uint32_t cmd) {
  switch (cmd) {
    case FourChar("dg21"): DefineLayers(); return true;
    case FourChar("dg22"): StackLayers(); return true;
    case FourChar("dg42"):
      if (DisplayStoredAmplitudeHKL(mDocument, TVector(0, 0, 1, 0))) {
        SetDialogItemText(43, mDocument.GetSpecimen()->mStoredAmplitudes ? "Yes" : "No");
        mDocument.mModified = true;
        // The mask clears bits 2, 3 and 4 (0x1c) and keeps the others: a state of 0x1f becomes
        // 0x03.
        mDocument.SetCalculationState(static_cast<std::int16_t>(CurrentCalculationState(mDocument) & 0xffe3));
      }
      return true;
    case FourChar("dg50"): ChooseAbsorptionFromPopUp(mDocument, *this, PopUpPointOfBox(*this, 50)); return true;
    case FourChar("dg57"):
      ChooseUserMicroscopeFromPopUp(mDocument, *this, PopUpPointOfBox(*this, 57));
      // Treated as if the voltage had been typed, so the tilts are computed again from what field
      // 59 now holds.
      FieldTyped(59);
      return true;
    case FourChar("d157"):
      ChoosePhasePlateStateFromPopUp(mDocument, *this, PopUpPointOfBox(*this, 214));
      return true;
    case FourChar("d215"): {
      RunPhasePlateEditor(mDocument);
      const TMicroscope& m = *mDocument.GetMicroscope();
      SetControlTitle(214, m.mPhasePlate ? (m.mPhasePlate->mActive ? "Active" : "Inactive") : "None");
      // The pop-up was disabled at opening if the microscope had no plate; one made in the editor
      // makes it usable.
      if (m.mPhasePlate) EnableControlByID(platform::QrvsId(214));
      return true;
    }
    // Boxes 201 and 202 exclude each other, though both may be off. Entries reads them as
    // forceFromExitWaves and forceImages.
    case FourChar("d201"):
      if (GetControlValue(202)) SetControlValue(202, 0);
      return true;
    case FourChar("d202"):
      if (GetControlValue(201)) SetControlValue(201, 0);
      return true;
    default: return false;
  }
}

void TLayeredStructureDialog::DoKeyDownInControl(int controlId, const platform::TKeyEvent& key) {
  // The base class handles the key first, so that FieldTyped reads the text with the new character
  // in it.
  TNibDialog::DoKeyDownInControl(controlId, key);
  FieldTyped(controlId);
}

void TLayeredStructureDialog::FieldTyped(int id) {
  switch (id) {
    case 38:
    case 40: {
      // The stack ends at its total thickness: a thickness past it (with 1 Å to spare) is set back.
      const float total = mLayers.mTotalThickness;
      // With a total of 100 Å, 100.8 is left alone while 101.5 is replaced by 100.00. Value reads
      // unreadable text as 0, so a half-typed number raises no message here.
      if (Value(id) > total + 1) {
        char text[96];
        std::snprintf(text, sizeof text, "Specimen not defined past %.2fA", double(total));
        PutMessage(text);
        SetDialogItemText(id, platform::FormatText("%.2f", total));
      }
      return;
    }
    case 59:
      // While the voltage is unreadable or not above 0, the tilts shown last stay in place.
      if (Value(59) > 0) RefreshTilts();
      return;
    default: TiltFieldTyped(id); return;
  }
}

TStructureEntries TLayeredStructureDialog::Entries() const {
  // Starts from the document's own entries, so that whatever has no field in this dialog goes back
  // as it was.
  TStructureEntries e = StructureEntriesOf(mDocument);
  e.a = Entry(3), e.b = Entry(4), e.gamma = Entry(8);
  // The layers' cell has no third edge of its own: 3 Å at right angles.
  e.c = 3.0f, e.alpha = e.beta = 90;
  e.gMax = Entry(36);
  e.hexagonalAxes = false;
  e.zone[0] = 0, e.zone[1] = 0, e.zone[2] = 1;
  // Thicknesses are those the user gives: the stack has no repeat to round them to.
  e.repeatDistance = 0;
  ReadMicroscopeAndSeriesEntries(e);
  e.forceFromPotential = false;
  e.forceFromExitWaves = GetControlValue(201) != 0;
  e.forceImages = GetControlValue(202) != 0;
  // Must come after the force flags are assigned: it only turns flags on, and the assignments
  // above would wipe out what it found if it ran first.
  ReadCalculationState(e);
  return e;
}

// Returns the id of the field to correct, or 0 once everything has been stored.
short TLayeredStructureDialog::VerifyInput() {
  const TStructureEntries e = Entries();
  // The layers' edges are held to 1000 Å; the rest as in the structure dialog.
  if (!(std::isfinite(e.a) && e.a > 0 && e.a <= 1000)) {
    PutMessage("Improper Value for A");
    return 3;
  }
  if (!(std::isfinite(e.b) && e.b > 0 && e.b <= 1000)) {
    PutMessage("Improper Value for B");
    return 4;
  }
  return VerifyAndStore(e);
}

bool RunLayeredStructureDialog(TQuorvalisDataObject& document) {
  if (document.GetSpecimen() == nullptr || document.LayerList() == nullptr) return false;
  // Made before the dialog, because the dialog's constructor already calls SetThickness on the
  // document's layers.
  TParameterDialogRestore restore(document);
  TLayeredStructureDialog dialog(document);
  if (dialog.DoModal() != 1) {
    restore.Restore();
    // Layers defined in the dialog stay: the file now differs from the one on the disk.
    if (dialog.LayersDefined()) document.mModified = true;
    return false;
  }
  document.UpdateAfterStructureEdit();
  return true;
}
