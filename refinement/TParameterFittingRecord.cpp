/*
 * Holds the global fitting record shared with the annealing, its first-use settings, and the fixed
 * table of parameter kinds that can be chosen, looked up by code.
 */
#include "refinement/TParameterFittingRecord.h"

#include "refinement/TRelaxationParamRecord.h"

#include <algorithm>

TParameterFittingRecord gParameterFittingRecord;

namespace {

// The flag is true for the kinds the annealing treats as a magnitude with a direction: the tilt
// and both astigmatisms.
constexpr TFittingParameterKind kKinds[] = {
    {kThickness, 39, 0, 1000, false},           {kDefocus, 43, -100000, 100000, false},
    {kSphericalAberration, 70, 0, 100, false},  {kFocusSpread, 73, 0, 1000, false},
    {kDivergence, 76, 0, 10, false},            {kBackground, 79, 0, 1, false},
    {kCrystalTilt, 47, 0, 10000, true},         {kTwoFoldAstigmatism, 51, 0, 100000, true},
    {kThreeFoldAstigmatism, 66, 0, 100000, true},
};

}  // namespace

std::span<const TFittingParameterKind> FittingParameterKinds() { return kKinds; }

const TFittingParameterKind* FittingParameterKindOf(std::uint32_t code) {
  const auto* found = std::find_if(std::begin(kKinds), std::end(kKinds), [code](const auto& k) { return k.code == code; });
  // The pointer leads into the constant table and stays valid; an unknown code gives null, which
  // callers must check.
  return found != std::end(kKinds) ? found : nullptr;
}

void TParameterFittingRecord::SetFirstUseDefaults() {
  // With no parameters chosen, TParameterAnnealing::Start refuses to begin.
  count = 0;
  comparisonMethod = 0;
  startTemperature = 0.01f;
  endTemperature = 0.0001f;
  coolingFactor = 0.9f;
  trialsPerParameter = 25;
  acceptancesPerParameter = 5;
}

std::string TParameterFittingRecord::SettingsError() const {
  return AnnealingSettingsError(startTemperature, endTemperature, coolingFactor, trialsPerParameter,
                                acceptancesPerParameter);
}
