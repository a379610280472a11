/*
 * Fills the fields from the document, keeps dependent fields in step while the user types, and
 * stores everything on OK. A key goes through DoKeyDownInControl to FieldTyped, which copies tied
 * cell lengths, converts the zone between its two forms and has the repeat distance and slice
 * count worked out again. These steps read the fields, so a derived field has to be written before
 * the next step reads it. The space group, basis and other sub-dialogs act on the document at
 * once, which is why RunStructureDialog makes a TParameterDialogRestore before the dialog exists
 * and restores unless DoModal answers 1.
 */
#include "document/ui/TStructureDialog.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numbers>
#include <string>
#include <vector>

#include "app/FieldNumber.h"
#include "app/UserMessages.h"
#include "crystal/TCrystal.h"
#include "specimen/TMicroscope.h"
#include "specimen/ui/MicroscopeMenu.h"
#include "app/ui/TUserMicroscope.h"
#include "specimen/TPhasePlate.h"
#include "specimen/TSpecimen.h"
#include "numeric/Rounding.h"
#include "platform/Geometry.h"
#include "platform/ui/PlatformWindow.h"
#include "document/StructureFileHelpers.h"
#include "document/TQuorvalisDataObject.h"
#include "multislice/TSimulation.h"
#include "spacegroupchooser/ui/TSpaceGroupChooser.h"
#include "platform/ui/Menus.h"
#include "document/ui/TAbsorptionDialog.h"
#include "document/ui/ParameterDialogRestore.h"
#include "document/ui/ParameterPopUps.h"
#include "multislice/ui/THKLDialog.h"
#include "document/ui/TPhasePlateEditDialog.h"
#include "platform/FormatText.h"

namespace {

using platform::FourChar;

constexpr double kRadiansPerDegreeOfDialog = std::numbers::pi / 180.0;

// Reduces a direction to its smallest whole indices when its components are (nearly) whole
// multiples of one value.
void ReduceToIntegerDirection(double v[], int n) {
  // The divisor is the smallest component above 0.001, not a common factor: (0.5, 1, 0) becomes
  // (1, 2, 0), while (4, 6, 0) stays as it is because 6 / 4 = 1.5.
  double smallest = 0;
  for (int i = 0; i < n; ++i) {
    const double a = std::fabs(v[i]);
    if (a > 1e-3 && (smallest == 0 || a < smallest)) smallest = a;
  }
  // An all-zero direction has no divisor and is left alone.
  if (smallest == 0) return;
  for (int i = 0; i < n; ++i) {
    const double q = v[i] / smallest;
    // Nothing has been written yet, so a direction is either reduced whole or kept whole.
    if (std::fabs(q - std::round(q)) > 1e-3) return;
  }
  for (int i = 0; i < n; ++i) v[i] = std::round(v[i] / smallest);
}

}  // namespace

TStructureDialog::TStructureDialog(TQuorvalisDataObject& document)
    : TParameterFieldsDialog("Parameters", "Parameters", document) {
  const TStructureEntries e = StructureEntriesOf(document);
  const TCrystal& c = *document.mCrystal;
  const TSpecimen& s = *document.GetSpecimen();
  mHexagonalAxes = e.hexagonalAxes;
  SetDialogItemText(3, platform::FormatText("%.4f", e.a)), SetDialogItemText(4, platform::FormatText("%.4f", e.b)),
      SetDialogItemText(5, platform::FormatText("%.4f", e.c));
  SetDialogItemText(6, platform::FormatText("%.2f", e.alpha)),
      SetDialogItemText(7, platform::FormatText("%.2f", e.beta)),
      SetDialogItemText(8, platform::FormatText("%.2f", e.gamma));
  SetControlTitle(16, std::to_string(c.mSpaceGroup));
  SetDialogItemText(18, std::to_string(c.mNumBasisAtoms));
  SetDialogItemText(20, std::to_string(c.mNumSymops));
  SetDialogItemText(22, std::to_string(c.mNumTypes));
  SetDialogItemText(111, std::to_string(c.mNumAtoms));
  // Button 114 lists the atoms of the unit cell, so it needs at least one.
  if (c.mNumAtoms < 1) DisableControlByID(platform::QrvsId(114));
  // The zone in both forms, reduced for display only: the document keeps what it holds.
  double given[4] = {s.mGivenZoneAxis.x, s.mGivenZoneAxis.y, s.mGivenZoneAxis.z, s.mGivenZoneAxis.w};
  // These three-index values stand when the zone was given with four indices; otherwise the branch
  // below takes them from the given zone.
  double three[3] = {s.mSpecimenZoneAxis.x, s.mSpecimenZoneAxis.y, s.mSpecimenZoneAxis.z};
  if (mHexagonalAxes && !s.mFourIndexZone) {
    // A zone given with three indices: its four-index form.
    three[0] = given[0], three[1] = given[1], three[2] = given[2];
    // u = (2U − V) / 3, v = (2V − U) / 3, and w stays W. For [1 0 0] this gives 2/3, −1/3 and 0
    // with −1/3 as the redundant index, which the reduction below turns into 2, −1, 0 and −1. The
    // redundant index −(u + v) sits last in the array, as field 32 follows fields 29 to 31.
    given[0] = (2 * three[0] - three[1]) / 3, given[1] = (2 * three[1] - three[0]) / 3, given[2] = three[2];
    given[3] = -(given[0] + given[1]);
  }
  ReduceToIntegerDirection(given, mHexagonalAxes ? 4 : 3);
  ReduceToIntegerDirection(three, 3);
  for (int i = 0; i < 3; ++i) SetZoneValue(29 + i, given[i]);
  SetZoneValue(32, mHexagonalAxes ? given[3] : 0);
  // Fields 122 to 124 are filled even where they are disabled below, because SetRepeatDistance
  // reads the zone from them for every cell.
  for (int i = 0; i < 3; ++i) SetZoneValue(122 + i, mHexagonalAxes ? three[i] : given[i]);
  if (!mHexagonalAxes) {
    DisableControlByID(platform::QrvsId(32));
    for (const int id : {122, 123, 124}) DisableControlByID(platform::QrvsId(id));
  }
  SetDialogItemText(34, std::to_string(e.slices));
  SetDialogItemText(36, platform::FormatText("%.2f", e.gMax));
  ShowMicroscopeAndSeriesEntries(e, "%.3f", 157);
  if (s.mMonoLayer)
    for (const int id : {38, 40, 39}) DisableControlByID(platform::QrvsId(id));
  SetControlValue(134, e.roundToRepeats ? 1 : 0);
  SetControlValue(155, e.subSlicing ? 1 : 0);
  // Sub-slicing needs at least two slices and the ordinary slice method; switch 134 in turn
  // depends on sub-slicing being on.
  if (e.slices < 2 || s.mThreeDCalculation) DisableControlByID(platform::QrvsId(155));
  if (!e.subSlicing) DisableControlByID(platform::QrvsId(134));
  ShowCalculationState();
  // The tilts follow the centres.
  RefreshTilts();
  ShowAbsorption();
  // Works from the text of the cell and zone fields, so it has to come after they are filled.
  SetRepeatDistance();
  SelectDialogItemText(3);
}

// Values within 0.001 of a whole number lose their decimals, others show two: 2.0004 gives "2" and
// 0.3333 gives "0.33". Rounding −0.0004 gives a negative zero, which would print as "-0", hence
// the replacement by 0.0.
void TStructureDialog::SetZoneValue(int id, double value) {
  const double whole = std::round(value);
  if (std::fabs(value - whole) < 0.001)
    SetDialogItemText(id, platform::FormatText("%0.f", whole == 0 ? 0.0 : whole));
  else
    SetDialogItemText(id, platform::FormatText("%0.2f", value));
}

void TStructureDialog::ShowAbsorption() {
  SetControlTitle(50, AbsorptionBoxTitle(mDocument.GetSpecimen()->mAbsorptionType));
}

// Entry answers NaN for a field whose text is no number; one such field makes the answer false.
bool TStructureDialog::AllNumbers(std::initializer_list<int> ids) const {
  return std::none_of(ids.begin(), ids.end(), [this](int id) { return std::isnan(Entry(id)); });
}

void TStructureDialog::SetRepeatDistance() {
  // What follows from fields of which one is no number is left as it is shown.
  if (!AllNumbers({122, 123, 124, 3, 4, 5, 6, 7, 8})) return;
  // The zone is taken in its three-index form, the one that goes with the cell edges a, b and c.
  const double U = Value(122), V = Value(123), W = Value(124);
  const double a = Value(3), b = Value(4), c = Value(5);
  const double ca = std::cos(Value(6) * kRadiansPerDegreeOfDialog), cb = std::cos(Value(7) * kRadiansPerDegreeOfDialog),
               cg = std::cos(Value(8) * kRadiansPerDegreeOfDialog);
  // The squared length of U a + V b + W c: the squares of the three parts plus twice their dot
  // products, where gamma lies between a and b, beta between a and c, alpha between b and c. A
  // cubic cell of 4 with zone [1 1 0] gives 16 + 16 = 32, shown as 5.66.
  const double squared = U * U * a * a + V * V * b * b + W * W * c * c + 2 * U * V * a * b * cg + 2 * U * W * a * c * cb +
                         2 * V * W * b * c * ca;
  // Angles that form no real cell can make the sum negative; clamping it to 0 keeps the root from
  // giving NaN.
  SetDialogItemText(133, platform::FormatText("%.2f", std::sqrt(std::max(0.0, squared))));
}

void TStructureDialog::SetNumSubSlices() {
  // Has to run first, because L is read back from field 133 below, with the two decimals shown
  // there.
  SetRepeatDistance();
  // Field 59 is in the list because the wavelength follows from the voltage.
  if (!AllNumbers({122, 123, 124, 3, 4, 5, 6, 7, 8, 36, 59})) return;
  const double g = Value(36), L = Value(133);
  // With a wavelength of 0.025, L = 4 and g = 2 the product is 1.6, so 2 slices are suggested. A
  // product that rounds to 0 gives 1.
  long n = numeric::near(static_cast<float>(4.0 * Wavelength() * L * g * g));
  if (n < 1) n = 1;
  SetDialogItemText(34, std::to_string(n));
  const bool several = n > 1;
  for (const int id : {155, 134}) {
    if (several)
      EnableControlByID(platform::QrvsId(id));
    else
      DisableControlByID(platform::QrvsId(id));
  }
}

void TStructureDialog::FieldTyped(int id) {
  const TCrystal& crystal = *mDocument.mCrystal;
  const int group = crystal.mSpaceGroup;
  // Groups 143 to 167 are the trigonal ones; in their alternate setting the cell has three equal
  // edges and three equal angles.
  const bool rhombohedral = group >= 143 && group <= 167 && crystal.mAlternateSetting;
  const bool threeD = mDocument.GetSpecimen()->mThreeDCalculation;
  // The three-dimensional calculation gets no suggested slice count, but the repeat distance
  // follows the zone and cell in both methods.
  auto zoneTail = [&] {
    if (!threeD) SetNumSubSlices();
    SetRepeatDistance();
  };
  // Copies the text itself, so the tied field shows the same digits, not a number formatted anew.
  auto copy = [this](int from, int to) { SetDialogItemText(to, GetDialogItemText(from).value_or("")); };
  // A text on its way to a number (a sign alone, a cut exponent, a decimal comma) moves nothing
  // that follows from it; OK refuses it.
  if (std::isnan(Entry(id))) return;
  switch (id) {
    case 3:
    case 4:
    case 5: {
      // Above group 74 a and b are equal; above 194 (cubic) and on rhombohedral axes c is tied as
      // well. In group 225 typing 4.05 into field 4 fills 3 and 5, in group 194 it fills only 3.
      if (id == 3 && group > 74) copy(3, 4);
      if (id == 4 && group > 74) copy(4, 3);
      if ((id == 3 || id == 4) && (group > 194 || rhombohedral)) copy(id, 5);
      if (id == 5 && (group > 194 || rhombohedral)) copy(5, 3), copy(5, 4);
      const float v = Value(id);
      // The tied fields are copied in any case; only a length above 0 and below 100000 moves the
      // distance and the slice count.
      if (v > 0 && v < 100000) zoneTail();
      return;
    }
    case 29:
    case 30:
    case 31:
      if (!mHexagonalAxes) {
        // The two sets of zone fields lie 93 apart: 29 pairs with 122, 31 with 124.
        copy(id, id + 93);
      } else {
        // The conversion mixes the indices, so one unfinished neighbour stops it.
        if (!AllNumbers({29, 30, 31})) return;
        const double u = Value(29), v = Value(30);
        // The redundant index depends on u and v alone, so typing w in field 31 leaves field 32
        // untouched.
        if (id != 31) SetZoneValue(32, -(u + v));
        // The reverse of the conversion below: u = 2, v = −1, w = 0 gives (3, 0, 0), reduced to [1
        // 0 0].
        double three[3] = {2 * u + v, 2 * v + u, Value(31)};
        ReduceToIntegerDirection(three, 3);
        for (int i = 0; i < 3; ++i) SetZoneValue(122 + i, three[i]);
      }
      zoneTail();
      return;
    case 122:
    case 123:
    case 124:
      if (!mHexagonalAxes) {
        copy(id, id - 93);
      } else {
        if (!AllNumbers({122, 123, 124})) return;
        const double U = Value(122), V = Value(123);
        // The order is that of fields 29 to 32, with the redundant index in the last place, so the
        // loop below can write all four.
        double four[4] = {(2 * U - V) / 3, (2 * V - U) / 3, Value(124), 0};
        four[3] = -(four[0] + four[1]);
        ReduceToIntegerDirection(four, 4);
        for (int i = 0; i < 4; ++i) SetZoneValue(29 + i, four[i]);
      }
      zoneTail();
      return;
    case 34:
      // A count typed by hand is not kept for good: with the ordinary method the next change of
      // cell, zone, gMax or voltage writes the suggestion over it.
      if (Value(34) > 1) {
        if (!threeD) {
          EnableControlByID(platform::QrvsId(155));
          EnableControlByID(platform::QrvsId(134));
        } else {
          DisableControlByID(platform::QrvsId(155));
        }
      }
      return;
    case 36:
      if (!threeD) SetNumSubSlices();
      return;
    case 59:
      // The new wavelength moves the slice suggestion and the three tilts; the microscope itself
      // takes the voltage only on OK.
      if (Value(59) > 0) {
        if (!threeD) SetNumSubSlices();
        RefreshTilts();
      }
      return;
    default: TiltFieldTyped(id); return;
  }
}

void TStructureDialog::DoKeyDownInControl(int controlId, const platform::TKeyEvent& key) {
  // The base class takes the key first, so that FieldTyped finds the field's text with the key
  // applied.
  TNibDialog::DoKeyDownInControl(controlId, key);
  FieldTyped(controlId);
}

bool TStructureDialog::DoDialogCommand(std::uint32_t cmd) {
  switch (cmd) {
    case FourChar("d134"): return true;
    case FourChar("d155"):
      if (GetControlValue(155))
        EnableControlByID(platform::QrvsId(134));
      else
        DisableControlByID(platform::QrvsId(134));
      return true;
    // The three force switches exclude one another: each command clears the other two and leaves
    // its own as the click set it.
    case FourChar("d200"): SetControlValue(201, 0), SetControlValue(202, 0); return true;
    case FourChar("d201"): SetControlValue(200, 0), SetControlValue(202, 0); return true;
    case FourChar("d202"): SetControlValue(200, 0), SetControlValue(201, 0); return true;
    case FourChar("d112"): {
      TCrystal& crystal = *mDocument.mCrystal;
      crystal.DisplayBasis();
      // A changed basis is carried into the document before the counts below are read.
      if (crystal.mModified) mDocument.UpdateAfterStructureEdit();
      SetDialogItemText(18, std::to_string(crystal.mNumBasisAtoms));
      SetDialogItemText(111, std::to_string(crystal.mNumAtoms));
      if (crystal.mNumAtoms > 0)
        EnableControlByID(platform::QrvsId(114));
      else
        DisableControlByID(platform::QrvsId(114));
      return true;
    }
    case FourChar("d113"):
      mDocument.mCrystal->DisplaySymmetryOperators();
      SetDialogItemText(20, std::to_string(mDocument.mCrystal->mNumSymops));
      SetDialogItemText(111, std::to_string(mDocument.mCrystal->mNumAtoms));
      return true;
    case FourChar("d114"): mDocument.mCrystal->DisplayAtomsInUnitCell(); return true;
    case FourChar("dg16"): {
      TCrystal& crystal = *mDocument.mCrystal;
      short number = crystal.mSpaceGroup;
      bool second = crystal.mAlternateSetting != 0;
      const int system = platform::PopUpMenu("main", "SpaceGroupMenu", CrystalSystemOf(number), PopUpPoint(16));
      if (system >= 1 && system <= 6) ChooseSpaceGroup(system, &number, &second);
      ApplySpaceGroup(number, second);
      return true;
    }
    case FourChar("dg42"):
      // Gets the zone as the fields show it now, which may differ from the one the document holds.
      if (DisplayStoredAmplitudeHKL(mDocument, TVector(Value(122), Value(123), Value(124), 0))) {
        SetDialogItemText(43, mDocument.GetSpecimen()->mStoredAmplitudes ? "Yes" : "No");
        mDocument.mModified = true;
        // The mask clears bits 2 to 4 of the state (0x1c) and keeps the others: 0x1f becomes 0x03.
        mDocument.SetCalculationState(static_cast<std::int16_t>(CurrentCalculationState(mDocument) & 0xffe3));
      }
      return true;
    case FourChar("d215"): {
      RunPhasePlateEditor(mDocument);
      const TMicroscope& m = *mDocument.GetMicroscope();
      // The editor may have added, removed or switched the plate, so the title is made from the
      // microscope after it returns.
      SetControlTitle(214, m.mPhasePlate ? (m.mPhasePlate->mActive ? "Active" : "Inactive") : "None");
      return true;
    }
    case FourChar("dg50"): ChooseAbsorptionFromPopUp(mDocument, *this, PopUpPoint(50)); return true;
    case FourChar("dg57"):
      ChooseUserMicroscopeFromPopUp(mDocument, *this, PopUpPoint(57));
      // A microscope picked from the menu brings no key event, so the voltage field's rule is run
      // by hand.
      FieldTyped(59);
      return true;
    case FourChar("d157"): ChoosePhasePlateStateFromPopUp(mDocument, *this, PopUpPoint(214)); return true;
    default: return false;
  }
}

platform::Point TStructureDialog::PopUpPoint(int id) const { return PopUpPointOfBox(*this, id); }

// Writes the crystal at once, not on OK. Lengths come from the fields, while angles and tied
// lengths are set by the group and written to both the fields and the crystal.
void TStructureDialog::ApplySpaceGroup(short number, bool secondSetting) {
  TCrystal& crystal = *mDocument.mCrystal;
  crystal.mModified = 1;
  crystal.SetSpacegroup(number, secondSetting);
  SetControlTitle(16, std::to_string(crystal.mSpaceGroup));
  SetDialogItemText(20, std::to_string(crystal.mNumSymops));
  SetDialogItemText(111, std::to_string(crystal.mNumAtoms));
  crystal.mA = Value(3), crystal.mB = Value(4), crystal.mC = Value(5);
  float alpha = Value(6), beta = Value(7);
  const int S = crystal.mSpaceGroup;
  const bool R = crystal.mAlternateSetting != 0;
  const bool rhombohedral = S >= 143 && S <= 167 && R;
  // Alpha is fixed at 90 from group 3 on, except on rhombohedral axes, where the typed alpha stays
  // and is passed on to beta and then gamma. Group 166 with alpha 60 ends as 60, 60, 60 in the
  // second setting and as 90, 90, 120 in the first.
  if (S > 2 && !rhombohedral) {
    alpha = 90;
    SetDialogItemText(6, platform::FormatText("%.2f", alpha));
    crystal.mAlpha = static_cast<float>(alpha * kRadiansPerDegreeOfDialog);
  }
  if (S > 15) {
    beta = alpha;
    SetDialogItemText(7, platform::FormatText("%.2f", beta));
    crystal.mBeta = static_cast<float>(beta * kRadiansPerDegreeOfDialog);
  }
  float gamma = Value(8);
  // Gamma is 90 for groups 16 to 142 and above 194, and 120 on hexagonal axes. Groups up to 15
  // keep the typed gamma, as nothing is written for them below.
  if ((S >= 16 && S <= 142) || S > 194) gamma = 90;
  if (S >= 168 && S <= 194) crystal.mHexagonalAxes = 1, gamma = 120;
  if (S >= 143 && S <= 167) {
    if (R)
      gamma = beta;
    else
      crystal.mHexagonalAxes = 1, gamma = 120;
  }
  if (S > 15) {
    SetDialogItemText(8, platform::FormatText("%.2f", gamma));
    crystal.mGamma = static_cast<float>(gamma * kRadiansPerDegreeOfDialog);
  }
  if (S > 74) SetDialogItemText(4, platform::FormatText("%.4f", Value(3))), crystal.mB = crystal.mA;
  if (S > 194 || rhombohedral) SetDialogItemText(5, platform::FormatText("%.4f", Value(3))), crystal.mC = crystal.mA;
  SetRepeatDistance();
}

TStructureEntries TStructureDialog::Entries() const {
  // Starting from the document's own entries keeps the values that have no field here.
  TStructureEntries e = StructureEntriesOf(mDocument);
  e.a = Entry(3), e.b = Entry(4), e.c = Entry(5);
  e.alpha = Entry(6), e.beta = Entry(7), e.gamma = Entry(8);
  e.gMax = Entry(36);
  // Text that is no whole number is a count the check refuses.
  e.slices = ReadFieldInteger(GetDialogItemText(34).value_or(""), 0, 1000000).value_or(-1);
  e.subSlicing = GetControlValue(155) != 0;
  e.roundToRepeats = GetControlValue(134) != 0;
  e.hexagonalAxes = mHexagonalAxes;
  // The zone goes out in three-index form: for hexagonal axes this is the second set of fields,
  // for others the first.
  for (int i = 0; i < 3; ++i) e.zone[i] = Entry(mHexagonalAxes ? 122 + i : 29 + i);
  e.repeatDistance = Entry(133);
  ReadMicroscopeAndSeriesEntries(e);
  e.forceFromPotential = GetControlValue(200) != 0;
  e.forceFromExitWaves = GetControlValue(201) != 0;
  e.forceImages = GetControlValue(202) != 0;
  ReadCalculationState(e);
  return e;
}

short TStructureDialog::VerifyInput() {
  // Entries reads the distance from field 133, so it is brought up to date with the zone and cell
  // about to be verified.
  SetRepeatDistance();
  return VerifyAndStore(Entries());
}

bool RunStructureDialog(TQuorvalisDataObject& document) {
  // The dialog's constructor uses the specimen without a check of its own.
  if (document.GetSpecimen() == nullptr) return false;
  // The absorption, stored reflections, phase plate, microscope and space group are chosen in
  // dialogs of their own from here, which apply them at once: Cancel puts them back.
  TParameterDialogRestore restore(document);
  TStructureDialog dialog(document);
  if (dialog.DoModal() != 1) {
    restore.Restore();
    return false;
  }
  document.UpdateAfterStructureEdit();
  return true;
}
