/*
 * Runs the dialog that sets up the combined diffraction pattern of a matrix and up to three
 * precipitates. The constructor fills the fields from the record in a TMatrixPrecipitateEdit, and
 * ReadFields writes them back into it after checking them. Hits on the buttons work on the same
 * edit object: crystals are read into it and swatch colours are kept in it. After OK the entries
 * must pass both ReadFields and Verify before Take is called; otherwise the dialog runs again.
 * Index 0 is the matrix throughout, 1 to 3 the precipitates.
 */
#include "builder/ui/MatrixPrecipitateDialog.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "app/FieldNumber.h"
#include "app/ui/TDialog.h"
#include "builder/CellGeometry.h"
#include "builder/MatrixPrecipitateEdit.h"
#include "crystal/ZoneVectors.h"
#include "builder/TBuilderState.h"
#include "builder/ValueDialogs.h"
#include "builder/ui/BuilderFileDialogs.h"
#include "builder/ui/TBuilderDialog.h"
#include "builder/ui/RecipLatticeDrawing.h"
#include "builder/ui/ViewWindow.h"
#include "numeric/Rounding.h"
#include "platform/FormatText.h"
#include "platform/ui/PlatformWindow.h"

namespace qrvs::builder {

namespace {

// Per crystal (matrix, precipitates 1 to 3): read button, swatch, options, show box, name, angle.
constexpr std::array<short, 4> kReadItems{3, 16, 39, 60};
constexpr std::array<short, 4> kSwatchItems{4, 17, 40, 61};
constexpr std::array<short, 4> kOptionItems{5, 18, 41, 62};
constexpr std::array<short, 4> kShowItems{6, 19, 42, 63};
constexpr std::array<short, 4> kNameItems{8, 21, 44, 65};
constexpr std::array<short, 4> kAngleItems{98, 99, 100, 101};
// The first of three fields, per relation: matrix [uvw], precipitate [uvw], matrix (hkl),
// precipitate (hkl).
constexpr short kRelationItems[3][4] = {{10, 13, 23, 26}, {33, 36, 46, 49}, {54, 57, 67, 70}};
// The zone axis and the y-normal each take three items in a row, 75 to 77 and 81 to 83; the scale
// and the voltage take one each.
constexpr short kZoneItem = 75, kYNormalItem = 81, kScaleItem = 79, kVoltageItem = 95;
constexpr long kLargestIndex = 999;
constexpr short kExponentItem = 97, kToleranceItem = 104, kDoubleItem = 73;
constexpr const char* kDefaultNames[4] = {nullptr, nullptr, "untitled C", "untitled D"};

// The name shown: cut at its last '.'.
std::string ShownName(std::string name) {
  // Only the last ending goes: "a.b.cif" becomes "a.b", and a name without a dot stays whole.
  const auto dot = name.rfind('.');
  if (dot != std::string::npos) name.resize(dot);
  return name;
}

// Works on its own edit object, which goes away with the dialog. The colour picker is held by
// reference and must outlive it.
class TMatrixPrecipitateDialog : public TDialog {
public:
  TMatrixPrecipitateDialog(TBuilderState& state, const TColorPicker& pick)
      : TDialog(144), mState(state), mPick(pick), mEdit(state) {
    platform::TPlatformWindow* w = PlatformWindow();
    if (w == nullptr) return;
    const MatrixPrecipitateStruct& r = mEdit.record;
    for (int k = 0; k < 4; ++k) {
      const std::size_t i = static_cast<std::size_t>(k);
      if (mEdit.Defined(k)) {
        const TCrystalSlot& slot = mEdit.Crystal(k);
        std::string name = !slot.xtal.file.empty() ? slot.xtal.file.filename().string() : slot.name;
        if (name.empty()) name = kDefaultNames[i] ? kDefaultNames[i] : slot.name;
        SetText(kNameItems[i], ShownName(name));
        SetText(kAngleItems[i], platform::FormatText("%.2f", static_cast<double>(r.rotationAngle[i])));
      }
      w->SetControlValue(platform::ItemId(kShowItems[i]), r.showPattern[i] == 1 ? 1 : 0);
    }
    w->SetControlValue(platform::ItemId(kDoubleItem), r.showDoubleDiffraction == 1 ? 1 : 0);
    for (int k = 0; k < 3; ++k) {
      // The order must match the columns of kRelationItems, here and in ReadFields; swapping two
      // would show one vector in another's fields.
      const TVector* vectors[4] = {&r.matrixUVW[static_cast<std::size_t>(k)], &r.precipitateUVW[static_cast<std::size_t>(k)],
                                   &r.matrixHKL[static_cast<std::size_t>(k)], &r.precipitateHKL[static_cast<std::size_t>(k)]};
      for (int j = 0; j < 4; ++j) ShowIndices(kRelationItems[k][j], *vectors[j]);
    }
    ShowIndices(kZoneItem, r.zoneAxis);
    ShowIndices(kYNormalItem, r.yNormal);
    // Shown as a whole number, so a fractional scale comes back rounded after OK.
    SetText(kScaleItem, platform::FormatText("%ld", numeric::near(r.patternScale)));
    // Three decimals, so that the start value 0.025 comes back unchanged through OK.
    SetText(kToleranceItem, platform::FormatText("%.3f", static_cast<double>(r.excitationTolerance)));
    SetText(kVoltageItem, platform::FormatText("%.0f", static_cast<double>(r.voltage)));
    SetText(kExponentItem, platform::FormatText("%.2f", static_cast<double>(r.doubleDiffractionExponent)));
    // Typing in the zone axis derives the y-normal at every key.
    w->ReportFieldEdits(true);
    Draw();
  }

  void ProcessDialogHit(short item) override {
    for (int k = 0; k < 4; ++k) {
      const std::size_t i = static_cast<std::size_t>(k);
      if (item == kReadItems[i]) return ReadCrystal(k);
      if (item == kSwatchItems[i]) {
        // An empty picker or a crystal that is not defined leaves the colour alone. The new colour
        // goes into the edit object only.
        if (mEdit.Defined(k) && mPick) mEdit.colors[i] = mPick(mEdit.colors[i]);
        Draw();
        return;
      }
      if (item == kOptionItems[i]) {
        if (mEdit.Defined(k) && mEdit.Lattice(k))
          SetRecipLatticeOptions(mState, mEdit.Crystal(k).xtal, *mEdit.Lattice(k), mPick);
        return;
      }
    }
    // Any of the three zone-axis fields, 75 to 77, derives the y-normal afresh.
    if (item >= kZoneItem && item < kZoneItem + 3) DeriveYNormal();
  }

  // Reads every field into the record copy; false (said, the field selected) for a field that
  // refuses its text.
  bool ReadFields() {
    // Checked before the first write, so a refused field leaves the record as it was.
    if (FieldsMistyped()) return false;
    MatrixPrecipitateStruct& r = mEdit.record;
    platform::TPlatformWindow* w = PlatformWindow();
    for (int k = 0; k < 4; ++k)
      r.showPattern[static_cast<std::size_t>(k)] = w->GetControlValue(platform::ItemId(kShowItems[static_cast<std::size_t>(k)])) ? 1 : 0;
    r.showDoubleDiffraction = w->GetControlValue(platform::ItemId(kDoubleItem)) ? 1 : 0;
    for (int k = 0; k < 3; ++k) {
      TVector* vectors[4] = {&r.matrixUVW[static_cast<std::size_t>(k)], &r.precipitateUVW[static_cast<std::size_t>(k)],
                             &r.matrixHKL[static_cast<std::size_t>(k)], &r.precipitateHKL[static_cast<std::size_t>(k)]};
      for (int j = 0; j < 4; ++j) *vectors[j] = WholeIndices(kRelationItems[k][j]);
    }
    r.zoneAxis = WholeIndices(kZoneItem);
    // Read as decimals, since a typed y-normal need not be whole; the derived one is shown rounded
    // by ShowIndices.
    r.yNormal = TVector(Decimal(kYNormalItem), Decimal(kYNormalItem + 1), Decimal(kYNormalItem + 2), 0);
    r.patternScale = Decimal(kScaleItem);
    r.excitationTolerance = Decimal(kToleranceItem);
    r.voltage = Decimal(kVoltageItem);
    r.doubleDiffractionExponent = Decimal(kExponentItem);
    for (int k = 0; k < 4; ++k)
      r.rotationAngle[static_cast<std::size_t>(k)] = Decimal(kAngleItems[static_cast<std::size_t>(k)]);
    return true;
  }

  TMatrixPrecipitateEdit& Edit() { return mEdit; }

  // The four swatches in the colours the patterns will have.
  void Draw() override {
    // The base class draws first, so that the swatches are painted on top of its picture.
    TDialog::Draw();
    if (platform::TPlatformWindow* w = PlatformWindow())
      for (std::size_t i = 0; i < 4; ++i) PaintColorSwatch(*w, kSwatchItems[i], mEdit.colors[i]);
  }

private:
  void SetText(short item, const std::string& text) { PlatformWindow()->SetControlText(platform::ItemId(item), text); }
  std::string Text(short item) const { return PlatformWindow()->GetControlText(platform::ItemId(item)); }
  // Index fields read as whole numbers, the y-normal and the settings as decimals; a blank field
  // reads as 0, and OK refuses any other text that is not what the field holds.
  float Whole(short item) const {
    // The fallback to 0 serves blank fields; text that is not a whole index has been refused by
    // FieldsMistyped before this is called.
    return static_cast<float>(ReadFieldInteger(Text(item), -kLargestIndex, kLargestIndex).value_or(0));
  }
  float Decimal(short item) const { return static_cast<float>(ReadFieldNumber(Text(item)).value_or(0)); }
  // Indices take whole numbers, a blank one reading as 0; the y-normal and the turns of the
  // patterns any number, the settings what the drawing can show: a scale that leaves the first
  // spots on a screen, and a voltage whose wavelength single precision holds.
  bool FieldsMistyped() {
    // The smallest normal float, not 0: a tinier positive entry could turn into 0 when cast to
    // float, and the scale, tolerance and voltage must stay above it.
    constexpr double kAboveZero = std::numeric_limits<float>::min();
    // Just below the largest float, about 3.4e38, so a y-normal that passes still fits after the
    // cast.
    constexpr double kLargest = 3.0e38;
    std::vector<TNumberField> fields;
    const char* const indexMessage = "Indices must be whole numbers between -999 and 999";
    for (int k = 0; k < 3; ++k) {
      for (int j = 0; j < 4; ++j)
        for (short i = 0; i < 3; ++i)
          fields.push_back({kRelationItems[k][j] + i, -double(kLargestIndex), double(kLargestIndex), true, indexMessage,
                            TBlankField::kKeepsValue});
    }
    for (short i = 0; i < 3; ++i)
      fields.push_back(
          {kZoneItem + i, -double(kLargestIndex), double(kLargestIndex), true, indexMessage, TBlankField::kKeepsValue});
    for (short i = 0; i < 3; ++i)
      fields.push_back({kYNormalItem + i, -kLargest, kLargest, false, "The y-normal must be given by numbers",
                        TBlankField::kKeepsValue});
    // The settings from here to the exponent do not ask for kKeepsValue, unlike the indices, the
    // y-normal and the angles.
    fields.push_back({kScaleItem, kAboveZero, 100000, false,
                      "The scale must be greater than 0 and at most 100000 pixels per 1/\u00c5"});
    fields.push_back({kToleranceItem, kAboveZero, 100, false,
                      "The excitation tolerance must be greater than 0 and at most 100 1/\u00c5"});
    fields.push_back(
        {kVoltageItem, kAboveZero, 10000, false, "The voltage must be greater than 0 kV and at most 10000 kV"});
    fields.push_back({kExponentItem, 0, 100, false, "The exponent of double diffraction must lie from 0 to 100"});
    for (const short item : kAngleItems)
      fields.push_back({item, -36000, 36000, false, "The turns of the patterns must lie from -36000 to 36000 degrees",
                        TBlankField::kKeepsValue});
    return RefuseOutOfRange(mState, *PlatformWindow(), fields);
  }
  TVector WholeIndices(short first) const { return TVector(Whole(first), Whole(first + 1), Whole(first + 2), 0); }
  void ShowIndices(short first, const TVector& v) {
    const float c[3] = {v.x, v.y, v.z};
    // Rounds to whole numbers, so what the field shows can differ from the vector passed in.
    for (int j = 0; j < 3; ++j) SetText(static_cast<short>(first + j), std::to_string(numeric::near(c[j])));
  }
  // A negative `only` resets all four angles, otherwise just that crystal's. Only the fields
  // change; the record follows at OK.
  void ResetAngles(int only) {
    for (int k = 0; k < 4; ++k)
      if (only < 0 || k == only) SetText(kAngleItems[static_cast<std::size_t>(k)], "0.00");
  }

  void ReadCrystal(int k) {
    // The letter follows the index: k = 2 asks for "Open Crystal C".
    const auto file = ChooseOpenStructureFile(mState, std::string("Open Crystal ") + static_cast<char>('A' + k));
    if (!file) return;
    // A crystal that did not open leaves the name, show box and angles as they are.
    if (mEdit.Read(k, *file) != TOpenResult::kOpened) return;
    const std::size_t i = static_cast<std::size_t>(k);
    SetText(kNameItems[i], ShownName(file->filename().string()));
    PlatformWindow()->SetControlValue(platform::ItemId(kShowItems[i]), 1);
    // A new matrix sets all four turns to zero, a new precipitate only its own.
    ResetAngles(k == 0 ? -1 : k);
  }

  void DeriveYNormal() {
    TVector g;
    // The indices come from the fields as typed so far, not from the record, which is not updated
    // until OK.
    if (FindShortestGVector(ReciprocalCell(mEdit.Crystal(0).xtal), WholeIndices(kZoneItem), g)) {
      // Starts above any expected component. Zeros are skipped in the search, since dividing by
      // one would spoil the result.
      float smallest = 1e20f;
      for (float c : {g.x, g.y, g.z})
        if (c != 0 && std::fabs(c) < smallest) smallest = std::fabs(c);
      // Dividing by the smallest nonzero size brings that component to 1 or -1: (2, -4, 0) becomes
      // (1, -2, 0).
      ShowIndices(kYNormalItem, TVector(g.x / smallest, g.y / smallest, g.z / smallest, 0));
    }
    // The turns go back to zero even when no vector was found and the y-normal stayed.
    ResetAngles(-1);
  }

  TBuilderState& mState;
  const TColorPicker& mPick;
  TMatrixPrecipitateEdit mEdit;
};

}  // namespace

bool ShowMatrixPrecipitateDiffraction(TBuilderState& state, const TColorPicker& pickColor) {
  TMatrixPrecipitateDialog dialog(state, pickColor);
  if (dialog.PlatformWindow() == nullptr) {
    state.PutMessage(kNoResourceText);
    return false;
  }
  for (;;) {
    if (!dialog.DoDialog()) return false;
    if (!dialog.Edit().Defined(0)) return false;  // OK without a matrix is Cancel
    // The order matters: Verify has to see the record that ReadFields has just filled, and it is
    // skipped when a field was refused.
    if (dialog.ReadFields() && dialog.Edit().Verify()) break;
  }
  // Reached only with checked entries; the Cancel paths return earlier and drop the edit object
  // with the dialog.
  dialog.Edit().Take();
  return true;
}

}  // namespace qrvs::builder
