#pragma once
// What the bond-drawing list and the bond-strength settings do apart from their windows: which
// bond rules the current view draws, the atom types offered for the bond-strength rows, and the
// rows read back from the texts typed into the dialog.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "builder/BondStrengths.h"
#include "crystal/TBondList.h"

namespace qrvs::builder {

class TBuilderState;

// The bond rules the current view draws: the shown crystal's own in the single-crystal view,
// the shared list of the interface views everywhere else.
TBondList& BondRulesOfView(TBuilderState& state);
// Switches the drawing of rule n of the view's list; false when there is no such rule.
bool ToggleBondRule(TBuilderState& state, long n);

// The atomic numbers of the structure's atom types in type order (the crystals' types, then the
// extra ones); 0 entries are left out.
std::vector<std::int16_t> BondStrengthAtomTypes(const TBuilderState& state);

// A maximum distance typed into a row switches the row on when it reads as a value from 0 up to
// but not including 1000.
bool MaxDistanceSwitchesRowOn(std::string_view text);

// One row of the dialog as the user left it: check boxes, the working atomic numbers of the two
// pop-ups (0: none) and the texts of the number fields.
struct TBondStrengthRowInput {
  bool on = false, onlyDeviations = false, showValences = false, drawLines = false, showLengths = false;
  std::int16_t central = 0, neighbour = 0;  // atomic numbers
  std::string minLength, maxLength, expectedSum, tolerance, r0, b;
};
using TBondStrengthInput = std::array<TBondStrengthRowInput, kNumBondStrengthRules>;

// The first row switched on whose b would not be greater than 0 once stored (each bond counts
// exp((R0 − d)/b)), or nothing when every row can be taken.
std::optional<int> RowWithBadBParameter(const TBondStrengthInput& input, const TBondStrengthRules& rules);
// Stores the rows: an empty distance, sum or tolerance gives 0, an empty R0 or b keeps the
// stored value; a row switched on becomes defined and stays so.
void StoreBondStrengthRows(const TBondStrengthInput& input, TBondStrengthRules& rules);

// The interface options as the dialog edits them.
struct TInterfaceOptionValues {
  bool topIsA = true;
  std::array<float, 12> numbers{};  // top low, bottom high, shift of A (x, y, z), of B, A and B rotation, tilt, depth
  bool absoluteCSet = false;
};
TInterfaceOptionValues InterfaceOptionsOf(const TBuilderState& state);
void StoreInterfaceOptions(TBuilderState& state, const TInterfaceOptionValues& values);
// The switches differ or some number by more than 0.0005 (what the fields show with three decimals).
bool InterfaceOptionsChanged(const TInterfaceOptionValues& before, const TInterfaceOptionValues& after);

}  // namespace qrvs::builder
