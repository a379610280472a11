#pragma once
// The aberrations of an objective or probe-forming lens and what they do to a wave: the
// aberration phase χ and the linear envelopes of partial temporal and spatial coherence.
//
// χ(g) = π λ Δf g² + (π/2) Cs λ³ g⁴ + (π/3) C5 λ⁵ g⁶ + (π/2) λ A1 g² cos 2(φ − φA1)
//        + (2π/3) λ² A2 g³ cos 3(φ − φA2) + π λ² B2 g³ cos(φ − φB2)
// Et(g) = exp(−½ π² λ² Δ² g⁴),   Es(g) = exp(−π² α² g² (Δf + Cs λ² g²)²)
//
// g = (gx, gy) [1/Å], φ = atan2(gy, gx) counter-clockwise from +gx. Lengths are in Å and angles
// in radians here; files, dialogs and microscope lists give Cs and C5 in mm, the convergence in
// mrad and azimuths in degrees, and only their converters (the microscopes, the parameter and
// aberration files) know those units.
//
// The coefficients of each term are formed once per wavelength in double precision
// (TAberrationTerms). Per-pixel maps kept in single precision take them rounded to float and
// keep their own order of float operations (TSinglePrecisionPhase).

#include <cmath>
#include <numbers>

// How Δ and α are read: as given, or as half widths at half maximum, Δ = spread / √(2 ln 2),
// α = convergence / √(ln 2).
enum class EnvelopeConvention { kAsGiven, kHalfWidth };

struct TAberrations {
  double focusA = 0;        // Δf (C1 with the opposite sign) [Å]
  double csA = 0;           // third-order spherical aberration C3 [Å]
  double c5A = 0;           // fifth-order spherical aberration [Å]
  double a1A = 0;           // two-fold astigmatism [Å]
  double a1AngleRad = 0;
  double a2A = 0;           // three-fold astigmatism [Å]
  double a2AngleRad = 0;
  double b2A = 0;           // axial coma [Å]
  double b2AngleRad = 0;

  bool IsRound() const { return a1A == 0 && a2A == 0 && b2A == 0; }
};

// Round aberrations alone: Cs and C5 [Å].
inline TAberrations Spherical(double csA, double c5A = 0) {
  TAberrations a;
  a.csA = csA;
  a.c5A = c5A;
  return a;
}

inline double DegreesToRadians(double degrees) { return degrees * std::numbers::pi / 180.0; }
inline double RadiansToDegrees(double radians) { return radians * 180.0 / std::numbers::pi; }
inline constexpr double kAngstromPerMm = 1e7;
inline constexpr double kRadPerMrad = 1e-3;

// The coefficients of the terms of χ per unit aberration at wavelength λ [Å]: π λ, π λ³/2,
// π λ⁵/3, π λ/2, 2π λ²/3, π λ².
struct TAberrationCoefficients {
  double defocus = 0, cs = 0, c5 = 0, a1 = 0, a2 = 0, b2 = 0;
  static TAberrationCoefficients Of(double wavelengthA);
};

// The terms of χ of one lens at one wavelength: each coefficient times its aberration.
struct TAberrationTerms {
  double defocus = 0, cs = 0, c5 = 0, a1 = 0, a2 = 0, b2 = 0;
  double a1AngleRad = 0, a2AngleRad = 0, b2AngleRad = 0;
  static TAberrationTerms Of(const TAberrations& aberrations, double wavelengthA);
};

// The round part (Δf, Cs, C5) of χ at |g|² = g2. Inline, as the per-pixel loops call it.
inline double RoundAberrationPhase(const TAberrationTerms& t, double g2) {
  double chi = t.defocus * g2 + t.cs * g2 * g2;
  if (t.c5 != 0) chi += t.c5 * g2 * g2 * g2;
  return chi;
}

// χ [rad] at |g|² = g2 and azimuth phi [rad], for callers that hold them.
inline double AberrationPhasePolar(const TAberrationTerms& t, double g2, double phiRad) {
  double chi = RoundAberrationPhase(t, g2);
  if (g2 > 0 && (t.a1 != 0 || t.a2 != 0 || t.b2 != 0)) {
    const double g3 = g2 * std::sqrt(g2);
    if (t.a1 != 0) chi += t.a1 * g2 * std::cos(2.0 * (phiRad - t.a1AngleRad));
    if (t.a2 != 0) chi += t.a2 * g3 * std::cos(3.0 * (phiRad - t.a2AngleRad));
    if (t.b2 != 0) chi += t.b2 * g3 * std::cos(phiRad - t.b2AngleRad);
  }
  return chi;
}

// χ [rad] at g = (gx, gy) [1/Å].
inline double AberrationPhase(const TAberrationTerms& t, double gx, double gy) {
  const double g2 = gx * gx + gy * gy;
  if (t.a1 == 0 && t.a2 == 0 && t.b2 == 0) return RoundAberrationPhase(t, g2);
  return AberrationPhasePolar(t, g2, std::atan2(gy, gx));
}
double AberrationPhase(const TAberrations& aberrations, double wavelengthA, double gx, double gy);

// Et and Es at |g|² = g2 [1/Å²] for the focus spread Δ [Å] and the convergence semi-angle α [rad].
double TemporalEnvelope(double spreadA, double wavelengthA, double g2);
double SpatialEnvelope(double convergenceRad, double focusA, double csA, double wavelengthA, double g2);
// Δ [Å] and α [rad] as the envelopes take them under the convention.
double EffectiveSpread(double spreadA, EnvelopeConvention convention);
double EffectiveConvergence(double convergenceRad, EnvelopeConvention convention);

// The round part of χ in single precision for per-pixel maps: float coefficients (those of
// TAberrationCoefficients rounded) times float aberrations, in the order the maps evaluate them.
struct TSinglePrecisionPhase {
  float coefDefocus = 0, coefCs = 0, coefC5 = 0;
  float focusA = 0, csA = 0, c5A = 0;

  // From the ring's |g|² alone.
  float RoundAt(float g2) const {
    float chi = coefCs * csA * g2 * g2 + coefDefocus * focusA * g2;
    if (c5A != 0) chi += coefC5 * c5A * g2 * g2 * g2;
    return chi;
  }
  // From a pixel's stored |g|² and |g|⁴.
  float RoundAt(float g2, float g4) const {
    float chi = coefCs * csA * g4 + coefDefocus * focusA * g2;
    if (c5A != 0) chi += coefC5 * c5A * g2 * g4;
    return chi;
  }
};

// The round part of χ without defocus from its Cs and C5 terms already multiplied out in double
// and rounded to float (the transfer factors' coefficient images), at |g|² = s.
inline float FocusFreeRoundPhase(float csTerm, float c5Term, bool hasC5, float s) {
  const float s2 = s * s;
  return csTerm * s2 + (hasC5 ? c5Term * (s2 * s) : 0.0f);
}

// χ of the one-dimensional CTF plot, in single precision with π the float 3.1415927 and 0.33333
// in place of 1/3, from the plot record's values: Cs and C5 [mm], Δf [Å], q = g² [1/Å²].
inline float PlotAberrationPhase(float wavelengthA, float q, float focusA, float csMm, float c5Mm) {
  const float pi = static_cast<float>(std::numbers::pi);
  const float lambda = wavelengthA;
  return pi * lambda * q *
         (0.5f * csMm * 1e7f * lambda * lambda * q + focusA +
          0.33333f * c5Mm * 1e7f * lambda * lambda * lambda * lambda * q * q);
}
