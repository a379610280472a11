/*
 * Evaluates the aberration phase and the coherence envelopes in double precision. A wavelength
 * gives coefficients, these times a lens's aberrations give terms, and the header's inline
 * functions sum the terms at g. No state is kept between calls.
 */
#include "specimen/Aberrations.h"

namespace {
constexpr double kPi = std::numbers::pi;
}  // namespace

TAberrationCoefficients TAberrationCoefficients::Of(double wavelengthA) {
  const double l = wavelengthA;
  TAberrationCoefficients c;
  c.defocus = kPi * l;
  c.cs = kPi * l * l * l / 2.0;
  c.c5 = kPi * std::pow(l, 5) / 3.0;
  c.a1 = kPi * l / 2.0;
  c.a2 = 2.0 * kPi * l * l / 3.0;
  c.b2 = kPi * l * l;
  return c;
}

TAberrationTerms TAberrationTerms::Of(const TAberrations& a, double wavelengthA) {
  const TAberrationCoefficients c = TAberrationCoefficients::Of(wavelengthA);
  TAberrationTerms t;
  t.defocus = c.defocus * a.focusA;
  t.cs = c.cs * a.csA;
  t.c5 = c.c5 * a.c5A;
  t.a1 = c.a1 * a.a1A;
  t.a2 = c.a2 * a.a2A;
  t.b2 = c.b2 * a.b2A;
  t.a1AngleRad = a.a1AngleRad;
  t.a2AngleRad = a.a2AngleRad;
  t.b2AngleRad = a.b2AngleRad;
  return t;
}

// Forms the terms anew on each call; loops over many g are cheaper with one TAberrationTerms and
// the inline overload.
double AberrationPhase(const TAberrations& a, double wavelengthA, double gx, double gy) {
  return AberrationPhase(TAberrationTerms::Of(a, wavelengthA), gx, gy);
}

double TemporalEnvelope(double spreadA, double wavelengthA, double g2) {
  return std::exp(-0.5 * kPi * kPi * wavelengthA * wavelengthA * spreadA * spreadA * g2 * g2);
}

double SpatialEnvelope(double convergenceRad, double focusA, double csA, double wavelengthA, double g2) {
  // e is dχ/dg of the defocus and Cs terms divided by 2πλg; where it vanishes the envelope is 1.
  const double e = focusA + csA * wavelengthA * wavelengthA * g2;
  return std::exp(-kPi * kPi * convergenceRad * convergenceRad * g2 * e * e);
}

// A half width of 10 Å becomes 10 / 1.177 = 8.49 Å.
double EffectiveSpread(double spreadA, EnvelopeConvention convention) {
  return convention == EnvelopeConvention::kHalfWidth ? spreadA / std::sqrt(2.0 * std::log(2.0)) : spreadA;
}

double EffectiveConvergence(double convergenceRad, EnvelopeConvention convention) {
  return convention == EnvelopeConvention::kHalfWidth ? convergenceRad / std::sqrt(std::log(2.0)) : convergenceRad;
}
