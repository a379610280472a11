#pragma once
// The factors of one set of imaging conditions (λ, Cs, C5 [Å], focus spread Δ [Å], convergence
// α [rad]) by which powers of q² [1/Å²] become the transfer coefficients of TransferKernels.h:
// formed in double precision and kept in single precision, so that a coefficient computed here
// at a frequency is the one its coefficient image holds there.

#include <cmath>
#include <numbers>

#include "specimen/Aberrations.h"

struct TTransferFactors {
  float defocusPhase = 0;    // π λ
  float constantPhase = 0;   // (π/2) Cs λ³
  float c5Phase = 0;         // the C5 coefficient of χ times C5
  bool hasC5 = false;
  float temporal = 0;        // −½ π² λ² Δ²
  float focusSquared = 0;    // −π² α²
  float focus = 0;           // −2 π² α² Cs λ²
  float constant = 0;        // −π² α² Cs² λ⁴

  static TTransferFactors Of(float lambda, float csA, float c5A, float delta, float alpha) {
    constexpr double pi = std::numbers::pi;
    const double l = lambda, a2 = double(alpha) * alpha;
    const TAberrationCoefficients c = TAberrationCoefficients::Of(l);
    TTransferFactors f;
    f.defocusPhase = float(c.defocus);
    f.constantPhase = float(c.cs * csA);
    f.c5Phase = float(c.c5 * c5A);
    f.hasC5 = c5A != 0;
    f.temporal = float(-0.5 * pi * pi * l * l * double(delta) * delta);
    f.focusSquared = float(-pi * pi * a2);
    f.focus = float(-2 * pi * pi * a2 * csA * l * l);
    f.constant = float(-pi * pi * a2 * double(csA) * csA * l * l * l * l);
    return f;
  }

  // The coefficients at q² = s.
  float DefocusPhaseAt(float s) const { return defocusPhase * s; }
  float ConstantPhaseAt(float s) const {
    return FocusFreeRoundPhase(constantPhase, c5Phase, hasC5, s);
  }
  float TemporalEnvelopeAt(float s) const { return std::exp(temporal * (s * s)); }
  float FocusSquaredExponentAt(float s) const { return focusSquared * s; }
  float FocusExponentAt(float s) const { return focus * (s * s); }
  float ConstantExponentAt(float s) const { return constant * (s * s * s); }
};
