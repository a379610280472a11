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
#include "document/ui/TLayerListDialog.h"
#include "document/ui/TPhasePlateEditDialog.h"

namespace {

using platform::FourChar;

// The document's layers; a layered document always has its layered simulation.
TLayerList& LayersOf(TQuorvalisDataObject& document) {
  static TLayerList none;
  TLayerList* layers = document.LayerList();
  return layers != nullptr ? *layers : none;
}

}  // namespace

std::string ShortSequenceText(const std::string& text) {
  return text.size() > 14 ? text.substr(0, 15) + "..." : text;
}

TLayeredStructureDialog::TLayeredStructureDialog(TQuorvalisDataObject& document)
    : TParameterFieldsDialog("layers", "Parameters", document), mLayers(LayersOf(document)) {
  const TStructureEntries e = StructureEntriesOf(document);
  const TSpecimen& s = *document.GetSpecimen();
  const TMicroscope& m = *document.GetMicroscope();
  SetValue(3, "%.4f", e.a), SetValue(4, "%.4f", e.b), SetValue(8, "%.2f", e.gamma);
  SetValue(36, "%.2f", e.gMax);
  SetDialogItemText(18, std::to_string(mLayers.NumberOfLayers()));
  mLayers.SetThickness();
  SetDialogItemText(20, ShortSequenceText(mLayers.mSequenceText));
  SetValue(34, "%.2f", mLayers.mTotalThickness);
  SetValue(59, "%.0f", e.voltage);
  SetValue(61, "%.5f", e.csMm), SetValue(125, "%.1f", e.cs5Mm);
  SetValue(65, "%.0f", e.focusSpread), SetValue(63, "%.2f", e.convergenceMrad);
  SetValue(38, "%.2f", e.thicknessStart), SetValue(40, "%.2f", e.thicknessEnd), SetValue(39, "%.2f", e.thicknessStep);
  SetValue(154, "%.2f", e.innerAperture), SetValue(71, "%.2f", e.aperture);
  SetValue(67, "%.0f", e.focus), SetValue(69, "%.0f", e.focusEnd), SetValue(68, "%.0f", e.focusStep);
  SetDialogItemText(43, s.mStoredAmplitudes ? "Yes" : "No");
  SetValue(46, "%.2f", e.laueH), SetValue(48, "%.2f", e.laueK);
  SetValue(73, "%.2f", e.apertureH), SetValue(74, "%.2f", e.apertureK);
  SetValue(76, "%.2f", e.opticH), SetValue(77, "%.2f", e.opticK);
  SetValue(87, "%.2f", e.vibrationX), SetValue(88, "%.2f", e.vibrationY), SetValue(90, "%.1f", e.vibrationAngle);
  SetValue(81, "%.0f", e.astigmatism2), SetValue(82, "%.1f", e.astigmatism2Angle);
  SetValue(84, "%.0f", e.astigmatism3), SetValue(85, "%.1f", e.astigmatism3Angle);
  SetValue(150, "%.0f", e.coma), SetValue(151, "%.1f", e.comaAngle);
  SetValue(156, "%.1f", e.lensIntensity);
  SetControlValue(210, e.linearImaging ? 1 : 0);
  SetControlTitle(57, m.mName.empty() ? "Unknown" : m.mName);
  SetControlTitle(50, AbsorptionBoxTitle(s.mAbsorptionType));
  SetControlTitle(214, m.mPhasePlate ? (m.mPhasePlate->mActive ? "Active" : "Inactive") : "None");
  if (!m.mPhasePlate) DisableControlByID(platform::QrvsId(214));
  // Layers are defined from potential files in the engine's own dialog, which this window
  // cannot reach yet.
  DisableControlByID(platform::QrvsId(21));
  RefreshTilts();
  SelectDialogItemText(3);
}

void TLayeredStructureDialog::ShowSequence() {
  SetDialogItemText(18, std::to_string(mLayers.NumberOfLayers()));
  SetDialogItemText(20, ShortSequenceText(mLayers.mSequenceText));
  SetValue(34, "%.1f", mLayers.mTotalThickness);
}

void TLayeredStructureDialog::StackLayers() {
  const std::string text = mLayers.mSequenceText;
  const float total = mLayers.mTotalThickness;
  auto* simulation = dynamic_cast<TLayeredSimulation*>(mDocument.GetSimulation());
  if (simulation == nullptr || mLayers.NumberOfLayers() == 0) {
    PutMessage("No phasegratings have been set");
    return;
  }
  if (!StackPhasegratings(*simulation)) return;
  ShowSequence();
  if (mLayers.mSequenceText != text) {
    mDocument.mModified = true;
    mDocument.SetCalculationState(3);
  }
  if (mLayers.mTotalThickness != total) {
    // The specimen now ends at the stack's new total.
    TSpecimen& s = *mDocument.GetSpecimen();
    s.mThickness = simulation->mSpecimen.thicknessRange;
    mDocument.mModified = true;
    SetValue(38, "%.2f", s.mThickness.x), SetValue(40, "%.2f", s.mThickness.y), SetValue(39, "%.2f", s.mThickness.z);
  }
}

bool TLayeredStructureDialog::DoDialogCommand(std::uint32_t cmd) {
  switch (cmd) {
    case FourChar("dg22"): StackLayers(); return true;
    case FourChar("dg42"):
      if (DisplayStoredAmplitudeHKL(mDocument, TVector(0, 0, 1, 0))) {
        SetDialogItemText(43, mDocument.GetSpecimen()->mStoredAmplitudes ? "Yes" : "No");
        mDocument.mModified = true;
        mDocument.SetCalculationState(static_cast<std::int16_t>(CurrentCalculationState(mDocument) & 0xffe3));
      }
      return true;
    case FourChar("dg50"): ChooseAbsorptionFromPopUp(mDocument, *this, PopUpPointOfBox(*this, 50)); return true;
    case FourChar("dg57"):
      ChooseUserMicroscopeFromPopUp(mDocument, *this, PopUpPointOfBox(*this, 57));
      FieldTyped(59);
      return true;
    case FourChar("d157"):
      ChoosePhasePlateStateFromPopUp(mDocument, *this, PopUpPointOfBox(*this, 214));
      return true;
    case FourChar("d215"): {
      RunPhasePlateEditor(mDocument);
      const TMicroscope& m = *mDocument.GetMicroscope();
      SetControlTitle(214, m.mPhasePlate ? (m.mPhasePlate->mActive ? "Active" : "Inactive") : "None");
      if (m.mPhasePlate) EnableControlByID(platform::QrvsId(214));
      return true;
    }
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
  TNibDialog::DoKeyDownInControl(controlId, key);
  FieldTyped(controlId);
}

void TLayeredStructureDialog::FieldTyped(int id) {
  switch (id) {
    case 38:
    case 40: {
      // The stack ends at its total thickness: a thickness past it (with 1 Å to spare) is set back.
      const float total = mLayers.mTotalThickness;
      if (Value(id) > total + 1) {
        char text[96];
        std::snprintf(text, sizeof text, "Specimen not defined past %.2fA", double(total));
        PutMessage(text);
        SetValue(id, "%.2f", total);
      }
      return;
    }
    case 59:
      if (Value(59) > 0) RefreshTilts();
      return;
    default: SeriesOrTiltFieldTyped(id); return;
  }
}

TStructureEntries TLayeredStructureDialog::Entries() const {
  TStructureEntries e = StructureEntriesOf(mDocument);
  e.a = Value(3), e.b = Value(4), e.gamma = Value(8);
  // The layers' cell has no third edge of its own: 3 Å at right angles.
  e.c = 3.0f, e.alpha = e.beta = 90;
  e.gMax = Value(36);
  e.hexagonalAxes = false;
  e.zone[0] = 0, e.zone[1] = 0, e.zone[2] = 1;
  // Thicknesses are those the user gives: the stack has no repeat to round them to.
  e.repeatDistance = 0;
  ReadMicroscopeAndSeriesEntries(e);
  e.forceFromPotential = false;
  e.forceFromExitWaves = GetControlValue(201) != 0;
  e.forceImages = GetControlValue(202) != 0;
  ReadCalculationState(e);
  return e;
}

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
  TParameterDialogRestore restore(document);
  TLayeredStructureDialog dialog(document);
  if (dialog.DoModal() != 1) {
    restore.Restore();
    return false;
  }
  document.UpdateAfterStructureEdit();
  return true;
}
