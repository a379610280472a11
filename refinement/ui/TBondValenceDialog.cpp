/*
 * Edits the five bond-valence rows, with control numbers computed from Base(row). The chosen
 * elements are held as atomic numbers in mFirst and mSecond, because a pop-up only gives a
 * position in mElements. Choosing a row's first element or typing its valence ticks the row, and
 * CollectDialogInput writes all rows to gBondStrengthData. GetBondValenceParameters wraps the
 * dialog with a copy of the globals, since one switch changes before OK.
 */
#include "refinement/ui/TBondValenceDialog.h"

#include "platform/ui/PlatformWindow.h"
#include "refinement/ConstraintRows.h"
#include "platform/FormatText.h"
#include "refinement/TRefinementSimulation.h"
#include "refinement/TRelaxationParamRecord.h"
#include "specimen/RefinementState.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <string>

#include "app/FieldNumber.h"
#include "app/UserMessages.h"

using platform::FourChar;
using platform::QrvsId;

namespace {

// Builds the command of an item from two digits, so 13 gives "dg13". This holds for items 0 to 99;
// the highest one asked for here is 44, the valence of the last row.
std::uint32_t DialogCommand(int item) {
  return FourChar(std::string("dg") + char('0' + item / 10) + char('0' + item % 10));
}

}  // namespace

TBondValenceDialog::TBondValenceDialog(const std::vector<int>& elements)
    : TNibDialog("Quantitative", "BondValenceData"), mElements(elements) {
  std::vector<std::string> symbols;
  for (int z : mElements) symbols.push_back(SymbolOf(z));
  const int firstType = mElements.empty() ? 0 : mElements.front();
  // Pop-up items count from 1: with elements 8, 22 and 38, element 22 gives item 2. An element
  // that is not in the list gives item 1.
  auto indexOf = [this](int z) {
    const auto found = std::find(mElements.begin(), mElements.end(), z);
    return found == mElements.end() ? 1 : static_cast<int>(found - mElements.begin()) + 1;
  };
  for (int row = 0; row < kRows; ++row) {
    const TBondStrengthRecord& r = gBondStrengthData[row];
    const int b = Base(row);
    // The record holds the atomic number less one, so oxygen (8) is stored as 7;
    // CollectDialogInput subtracts the one again. A row not yet defined starts with the specimen's
    // first element and empty fields.
    mFirst[std::size_t(row)] = r.defined ? r.cation + 1 : firstType;
    mSecond[std::size_t(row)] = r.defined ? r.anion + 1 : firstType;
    if (PlatformWindow() != nullptr) {
      PlatformWindow()->SetPopupItems(QrvsId(b), symbols);
      PlatformWindow()->SetPopupItems(QrvsId(b + 1), symbols);
    }
    SetControlValue(b, indexOf(mFirst[std::size_t(row)]));
    SetControlValue(b + 1, indexOf(mSecond[std::size_t(row)]));
    if (r.defined) {
      SetDialogItemText(b + 2, platform::FormatText("%.2f", r.cutoff));
      SetDialogItemText(b + 3, platform::FormatText("%.2f", r.valence));
      SetDialogItemText(b + 4, platform::FormatText("%.4f", r.r0));
      SetDialogItemText(b + 5, platform::FormatText("%.2f", r.weight));
    }
    SetControlValue(b - 1, r.used ? 1 : 0);
  }
  SetDialogItemText(52, platform::FormatText("%.4f", gBondValenceSumWeight));
  // An empty field takes the bond's usual value.
  for (int row = 0; row < kRows; ++row)
    for (int item = Base(row) + 2; item <= Base(row) + 5; ++item)
      RequireNumber({item, 0, std::numeric_limits<float>::max(), false,
                     "The cutoff, valence, r0 and weight of a bond must be 0 or more", TBlankField::kKeepsValue});
  SelectDialogItemText(15);
}

bool TBondValenceDialog::DoDialogCommand(std::uint32_t cmd) {
  for (int row = 0; row < kRows; ++row) {
    const int b = Base(row);
    for (int column = 0; column < 2; ++column) {
      if (cmd != DialogCommand(b + column)) continue;
      const int item = GetControlValue(b + column);
      // A pop-up value outside the list leaves the element as it was, but the command still counts
      // as handled.
      if (item < 1 || item > static_cast<int>(mElements.size())) return true;
      (column == 0 ? mFirst : mSecond)[std::size_t(row)] = mElements[std::size_t(item - 1)];
      // Only the first element ticks the row; choosing the partner does not. The switch is global
      // and changes at once, which is why Cancel has to restore it.
      if (column == 0) {
        SetControlValue(b - 1, 1);
        gIncludeBondValenceSum = true;
      }
      return true;
    }
    if (cmd == DialogCommand(b + 3)) {
      ValenceTyped(b + 3);
      return true;
    }
  }
  return false;
}

void TBondValenceDialog::DoKeyDown(const platform::TKeyEvent& key) {
  // The base class takes the key first, so that ValenceTyped reads the text with the new character
  // in it.
  TNibDialog::DoKeyDown(key);
  if (PlatformWindow() == nullptr) return;
  const int item = PlatformWindow()->FocusedControl();
  for (int row = 0; row < kRows; ++row)
    if (item == Base(row) + 3) ValenceTyped(item);
}

// Turns the row on but never off: an empty, unreadable or out-of-range valence leaves the box
// alone. The box lies four items before the valence, so item 16 ticks item 12.
void TBondValenceDialog::ValenceTyped(int item) {
  const std::string text = GetDialogItemText(item).value_or("");
  if (text.empty()) return;
  const std::optional<double> v = ReadFieldNumber(text);
  if (v && *v >= 0 && *v < 1000) SetControlValue(item - 4, 1);
}

void TBondValenceDialog::CollectDialogInput() {
  // Rebuilt from the rows: it ends up true only if at least one of them is ticked.
  gCalculateBondStrengths = false;
  // An empty or unreadable field takes the value passed as `empty`.
  auto number = [this](int item, float empty) {
    const std::string text = GetDialogItemText(item).value_or("");
    return static_cast<float>(ReadFieldNumber(text).value_or(empty));
  };
  for (int row = 0; row < kRows; ++row) {
    TBondStrengthRecord& r = gBondStrengthData[row];
    const int b = Base(row);
    r.used = GetControlValue(b - 1) != 0;
    if (r.used) {
      gCalculateBondStrengths = true;
      // `defined` is set here but never cleared, so a row switched off later still shows its
      // values when the dialog opens again. A row never ticked stays undefined and opens blank,
      // although its numbers are stored below.
      r.defined = true;
    }
    r.cation = static_cast<std::int16_t>(mFirst[std::size_t(row)] - 1);
    r.anion = static_cast<std::int16_t>(mSecond[std::size_t(row)] - 1);
    r.cutoff = number(b + 2, 3.0f);
    r.valence = number(b + 3, 4.0f);
    r.r0 = number(b + 4, 1.8f);
    r.weight = number(b + 5, 1.0f);
  }
}

bool GetBondValenceParameters() {
  // The whole array is copied before the dialog exists, because the dialog works on the globals
  // directly.
  TBondStrengthRecord kept[kBondStrengthRecords];
  std::copy(std::begin(gBondStrengthData), std::end(gBondStrengthData), kept);
  const bool calculate = gCalculateBondStrengths, include = gIncludeBondValenceSum;
  std::vector<int> elements;
  if (gRefinementSimulation != nullptr) elements = AtomTypeElements(gRefinementSimulation->mSpecimen);
  TBondValenceDialog dialog(elements);
  // DoModal gives 0 for Cancel; only then is the copy put back.
  if (dialog.DoModal() != 0) return true;
  std::copy(std::begin(kept), std::end(kept), gBondStrengthData);
  gCalculateBondStrengths = calculate;
  gIncludeBondValenceSum = include;
  return false;
}
