#pragma once
// Bond-valence sums of the atoms on screen: for up to five rules (central element, neighbour
// element, bond lengths, R0, b) every central atom gets the bonds to its neighbours in range,
// each of valence s = exp((R0 − d) / b), and their sum S, which is compared with the expected
// valence. The block of cells is periodic along its three edges, a cross-section only along the
// viewing direction; positions in the block view are Cartesian, so oblique cells are measured
// correctly. At most 12 bonds per rule and atom are counted.

#include <array>
#include <cstdint>
#include <vector>

namespace qrvs::builder {

class TBuilderState;

inline constexpr int kNumBondStrengthRules = 5;
inline constexpr int kMaxBondStrengthBonds = 12;

struct BondStrengthRec {
  bool configured = false;  // switched on at least once
  bool enabled = false;     // in use when configured too
  bool showValences = false;
  bool onlyDeviations = false;
  bool drawLines = false;
  bool showLengths = false;
  bool showInPlaneLengths = false;
  std::int16_t centralElement = 0;    // atomic number − 1
  std::int16_t neighbourElement = 0;  // atomic number − 1
  float maxLength = 0.0f;  // [Å]
  float minLength = 2.5f;  // [Å]
  float expectedSum = 4.0f;
  float tolerance = 0.0f;
  float r0 = 1.815f;  // [Å]
  float bParameter = 0.37f;  // [Å]
  bool InUse() const { return configured && enabled; }
};
using TBondStrengthRules = std::array<BondStrengthRec, kNumBondStrengthRules>;
// Some rule is in use: without one a report evaluates nothing.
bool AnyRuleInUse(const TBondStrengthRules& rules);
// What Bond ▸ Report Bond Strengths says when no rule is in use.
inline constexpr const char* kNoBondStrengthRule =
    "No bond strength row is switched on: switch one on in Bond Strength Settings...";

struct TValenceBond {
  float length = 0, valence = 0, inPlaneLength = 0;  // [Å], [valence units], [Å]
  std::int32_t neighbour = 0;  // screen atom
  bool inside = false;  // the neighbour as drawn, not a periodic image
};

struct TRuleSum {
  int rule = 0;
  float sum = 0;
  std::vector<TValenceBond> bonds;
  bool marked = false;     // S outside expectedSum ± tolerance (a tolerance of 0 never marks)
  bool writeSum = true;    // onlyDeviations hides sums in range
};

struct TCentralAtomValence {
  std::int32_t atom = 0;  // screen atom
  std::vector<TRuleSum> rules;  // the rules in use that listed a bond, in rule order
  bool marked = false;  // some sum lies outside its range
};

enum class TBondStrengthCandidates { kAll, kOne, kSelected };

// Evaluates the central atoms (in blocks on all cores; the results do not depend on their number) among the candidates (every screen atom, the one given, or those of
// state 1). kAll clears every screen atom's state first and stores state 2 on marked atoms. Sets
// state.bondStrengthsVisible when some bond was listed; one Report line names the atoms that had
// more than 12 bonds of a rule. Views without a box (nothing drawn) give nothing.
std::vector<TCentralAtomValence> EvaluateBondStrengths(TBuilderState& state, TBondStrengthCandidates candidates,
                                                       std::int32_t atom = -1);

}  // namespace qrvs::builder
