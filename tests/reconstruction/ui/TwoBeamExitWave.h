#pragma once
// A 64 × 64 exit wave of two beams, 0.5 Å pixels: 1 + 0.3 exp(2πi (6x + 2y) / 64), for the
// aberration-correction window's tests.

#include "image/TImage.h"

#include <cmath>
#include <numbers>

namespace two_beam_wave {

inline TImage* TwoBeamExitWave() {
  TImage re(64, 64), im(64, 64);
  for (long y = 0; y < 64; ++y)
    for (long x = 0; x < 64; ++x) {
      const double a = 2 * std::numbers::pi * double(6 * x + 2 * y) / 64;
      re.Pixels()[x + 64 * y] = float(1 + 0.3 * std::cos(a));
      im.Pixels()[x + 64 * y] = float(0.3 * std::sin(a));
    }
  auto* wave = new TImage(re, im);
  wave->mIsRealSpace = true;
  wave->mXScale = wave->mYScale = 0.5f;
  wave->mCalibrationUnit = CalibrationUnit::kAngstrom;
  wave->UpdateCalibrationUnitString();
  return wave;
}

}  // namespace two_beam_wave
