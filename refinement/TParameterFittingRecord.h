#pragma once
// The imaging parameters a parameter refinement fits, with their start values, steps and bounds,
// and the annealing settings of that refinement.

#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "platform/Geometry.h"

struct TFittingParameter {
  std::int16_t control = 0;  // the check box that chose it
  std::uint32_t code = 0;    // 'THIC', 'DEFO', 'CS  ', 'DEL ', 'DIV ', 'BCKG', 'CTLT', 'ASTI', 'AST3'
  float minimum = 0, maximum = 0;
  float start = 0, secondStart = 0;  // the second: angle or direction of two-component parameters
  float step = 0;
  // 'CTLT': tilt [mrad] and the tilt centre h, k; 'ASTI', 'AST3': magnitude and angle [degrees];
  // the others the value alone.
  float current = 0, secondCurrent = 0, thirdCurrent = 0;
};

// One kind of fitting parameter: its code, the dialog's check box (start value in the next item,
// the second start value after it for two components, then the step) and its bounds.
struct TFittingParameterKind {
  std::uint32_t code;
  std::int16_t box;
  float minimum, maximum;
  bool twoComponents;
};
// In the order the entries are added.
std::span<const TFittingParameterKind> FittingParameterKinds();
const TFittingParameterKind* FittingParameterKindOf(std::uint32_t code);

inline constexpr std::uint32_t kThickness = platform::FourChar("THIC"), kDefocus = platform::FourChar("DEFO"),
                               kSphericalAberration = platform::FourChar("CS  "),
                               kFocusSpread = platform::FourChar("DEL "), kDivergence = platform::FourChar("DIV "),
                               kBackground = platform::FourChar("BCKG"), kCrystalTilt = platform::FourChar("CTLT"),
                               kTwoFoldAstigmatism = platform::FourChar("ASTI"),
                               kThreeFoldAstigmatism = platform::FourChar("AST3");

struct TParameterFittingRecord {
  static constexpr int kMaxParameters = 10;
  std::int16_t count = -1;  // −1 until the dialog was first used
  std::array<TFittingParameter, kMaxParameters> parameters{};
  float startTemperature = 0.01f, endTemperature = 0.0001f, temperature = 0.01f, coolingFactor = 0.9f;
  std::int32_t trialsPerParameter = 25, acceptancesPerParameter = 5;
  float lastAcceptedEnergy = 0, energy = 0, stopThreshold = 0;
  std::int32_t trialCount = 0;
  std::int32_t comparisonMethod = 0;  // 0 1 − XCF, 1 chi-square, 2 1 − Fourier-space XCF

  std::span<TFittingParameter> Chosen() { return {parameters.data(), std::size_t(count < 0 ? 0 : count)}; }
  std::span<const TFittingParameter> Chosen() const {
    return {parameters.data(), std::size_t(count < 0 ? 0 : count)};
  }
  // The first-use defaults (count 0, method 0, T0 0.01, Tmin 0.0001, factor 0.9, 25 and 5).
  void SetFirstUseDefaults();
  // Why these settings cannot run to an end (empty when they can): the cooling factor strictly
  // between 0 and 1, T0 above Tmin above 0, counts at least 1.
  std::string SettingsError() const;
};

extern TParameterFittingRecord gParameterFittingRecord;
