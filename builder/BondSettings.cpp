/*
 * Moves bond and interface settings between the builder's state and the plain values a dialog
 * edits, with no window code. Typed texts go through TypedNumber, and where it yields no number
 * each field falls back to 0 or to the stored value. StoreBondStrengthRows writes b without
 * checking it, so RowWithBadBParameter has to run first. Interface options leave through
 * InterfaceOptionsOf and return through StoreInterfaceOptions, which share one array order.
 */
#include "builder/BondSettings.h"

#include <cmath>

#include "builder/TBuilderState.h"
#include "builder/ValueDialogs.h"

namespace qrvs::builder {

TBondList& BondRulesOfView(TBuilderState& state) {
  return state.view.currentView == TViewKind::kCrystal ? state.CurrentXtal().bondList : state.globalBondList;
}

bool ToggleBondRule(TBuilderState& state, long n) {
  TBondData* rule = BondRulesOfView(state).GetBond(n);
  if (rule == nullptr) return false;
  // Only the lowest bit flips, so draw goes from 0 to 1 and back to 0.
  rule->draw ^= 1;
  return true;
}

std::vector<std::int16_t> BondStrengthAtomTypes(const TBuilderState& state) {
  std::vector<std::int16_t> types;
  // Nothing is sorted or merged, so an element present in both lists appears twice.
  for (const auto* list : {&state.zNum, &state.extraZNum})
    for (const std::int16_t z : *list)
      if (z > 0) types.push_back(z);
  return types;
}

bool MaxDistanceSwitchesRowOn(std::string_view text) {
  const std::optional<float> value = TypedNumber(text);
  return value && *value >= 0.0f && *value < 1000.0f;
}

namespace {

float OrZero(const std::string& text) { return TypedNumber(text).value_or(0.0f); }

}  // namespace

std::optional<int> RowWithBadBParameter(const TBondStrengthInput& input, const TBondStrengthRules& rules) {
  for (int k = 0; k < kNumBondStrengthRules; ++k) {
    const TBondStrengthRowInput& row = input[static_cast<std::size_t>(k)];
    if (!row.on) continue;
    // This fallback has to match the one in StoreBondStrengthRows, or the value tested is not the
    // value stored. With 0.37 stored, an empty field passes and a typed 0 fails.
    const float b = TypedNumber(row.b).value_or(rules[static_cast<std::size_t>(k)].bParameter);
    // The negated comparison refuses a NaN as well.
    if (!(b > 0.0f)) return k;
  }
  return std::nullopt;
}

void StoreBondStrengthRows(const TBondStrengthInput& input, TBondStrengthRules& rules) {
  for (std::size_t k = 0; k < rules.size(); ++k) {
    const TBondStrengthRowInput& row = input[k];
    BondStrengthRec& rule = rules[k];
    rule.enabled = row.on;
    if (row.on) rule.configured = true;
    // Rules hold the atomic number less one: 14 is stored as 13, and 0 (none) as -1.
    rule.centralElement = static_cast<std::int16_t>(row.central - 1);
    rule.neighbourElement = static_cast<std::int16_t>(row.neighbour - 1);
    rule.minLength = OrZero(row.minLength);
    rule.maxLength = OrZero(row.maxLength);
    rule.expectedSum = OrZero(row.expectedSum);
    rule.tolerance = OrZero(row.tolerance);
    rule.r0 = TypedNumber(row.r0).value_or(rule.r0);
    rule.bParameter = TypedNumber(row.b).value_or(rule.bParameter);
    rule.onlyDeviations = row.onlyDeviations;
    rule.showValences = row.showValences;
    rule.drawLines = row.drawLines;
    rule.showLengths = rule.showInPlaneLengths = row.showLengths;
  }
}

TInterfaceOptionValues InterfaceOptionsOf(const TBuilderState& state) {
  const TInterfaceSettings& s = state.interfaceSettings;
  const TVector& a = state.Slot(TCrystalId::A).xtal.shift;
  const TVector& b = state.Slot(TCrystalId::B).xtal.shift;
  TInterfaceOptionValues v;
  v.topIsA = state.view.topIsA;
  // The positions are a contract with StoreInterfaceOptions, which reads back the same twelve by
  // index; change both together.
  v.numbers = {s.lowerBoundTop, s.upperBoundBottom, a.x, a.y, a.z, b.x, b.y, b.z,
               s.rotationA, s.rotationB, s.rotationInterfaceX, state.view.absoluteC};
  v.absoluteCSet = state.view.absoluteCSet;
  return v;
}

void StoreInterfaceOptions(TBuilderState& state, const TInterfaceOptionValues& v) {
  TInterfaceSettings& s = state.interfaceSettings;
  TVector& a = state.Slot(TCrystalId::A).xtal.shift;
  TVector& b = state.Slot(TCrystalId::B).xtal.shift;
  const auto& n = v.numbers;
  state.view.topIsA = v.topIsA;
  s.lowerBoundTop = n[0], s.upperBoundBottom = n[1];
  a.x = n[2], a.y = n[3], a.z = n[4];
  b.x = n[5], b.y = n[6], b.z = n[7];
  s.rotationA = n[8], s.rotationB = n[9], s.rotationInterfaceX = n[10];
  state.view.absoluteC = n[11];
  state.view.absoluteCSet = v.absoluteCSet;
}

bool InterfaceOptionsChanged(const TInterfaceOptionValues& before, const TInterfaceOptionValues& after) {
  if (before.topIsA != after.topIsA || before.absoluteCSet != after.absoluteCSet) return true;
  // A change from 1.2344 to 1.2346 does not count, one from 1.234 to 1.235 does.
  for (std::size_t i = 0; i < before.numbers.size(); ++i)
    if (std::fabs(before.numbers[i] - after.numbers[i]) > 0.0005f) return true;
  return false;
}

}  // namespace qrvs::builder
