/*
 * Computes the interference of two beams over a range of defocus. BeamOfCrystalIndices prepares
 * each beam, and ComputeCrossTransmission splits its terms into those fixed for the beam and those
 * that vary with focus, so the loop over points stays short. CrossTransmissionAxisLimit then turns
 * the finished values into a plot scale.
 */
#include "ctf/CrossTransmission.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "crystal/TCrystal.h"
#include "numeric/TReciprocalCell2D.h"
#include "numeric/Rounding.h"
#include "numeric/TMatrix.h"

TPairBeam BeamOfCrystalIndices(const TCrystal& crystal, const TMatrix& toSpecimen, const TVector& g) {
  const TVector s = toSpecimen * g;
  return {crystal.LengthOfRecipVector(g), static_cast<float>(numeric::near(s.x)),
          static_cast<float>(numeric::near(s.y))};
}

float AngleBetweenReflections(const TCrystal& crystal, const TVector& g1, const TVector& g2) {
  const double l = static_cast<double>(crystal.LengthOfRecipVector(g1)) * crystal.LengthOfRecipVector(g2);
  // A zero vector has no direction and would make the division below fail.
  if (!(l > 0)) return 0;
  // Rounding can push the quotient of parallel vectors just past 1, where acos gives NaN; the
  // clamp prevents that.
  const double c = std::clamp(crystal.ReciprocalDotProduct(g1, g2) / l, -1.0, 1.0);
  return static_cast<float>(std::acos(c) * 180.0 / std::numbers::pi);
}

float PlaneAzimuth(const TPlaneReciprocalCell& cell, float h, float k) {
  // In the image's frame, the frame of the simulation's lens, in which the typed azimuths of the
  // aberrations are read.
  const TReciprocalCell2D<double> plane{cell.aStar, cell.bStar, std::clamp(double(cell.cosGammaStar), -1.0, 1.0)};
  const auto [x, y] = plane.ImageVector(h, k);
  return static_cast<float>(std::atan2(y, x));
}

bool ComputeCrossTransmission(const TLensValues& lens, const TPlaneReciprocalCell& cell, const TPairBeam& beam1,
                              const TPairBeam& beam2, float focusStart, float focusEnd, long numPoints,
                              TCrossTransmissionCurve& curve) {
  // Clearing comes before the range test, so a false return never leaves an earlier curve behind.
  curve.focus.clear();
  curve.values.clear();
  const float fmin = std::min(focusStart, focusEnd);
  const float fmax = std::max(focusStart, focusEnd);
  if (numPoints <= 0 || !(fmax > fmin)) return false;

  constexpr double kPi = std::numbers::pi;
  const double lambda = lens.wavelength;
  const double alpha = EffectiveConvergence(lens.convergenceRad, EnvelopeConvention::kHalfWidth);
  const double delta = EffectiveSpread(lens.spread, EnvelopeConvention::kHalfWidth);
  const double temporal = -0.5 * kPi * kPi * lambda * lambda * delta * delta;
  const double spatialCs = kPi * lens.aberrations.csA * lambda * lambda * alpha;
  const double coefDefocus = TAberrationCoefficients::Of(lambda).defocus;
  // The pair's phases have no C5 term; the defocus term is added per point.
  TAberrations fixed = lens.aberrations;
  // The loop adds the defocus phase for each point, so a focus left in here would be counted
  // twice.
  fixed.focusA = 0;
  fixed.c5A = 0;
  const TAberrationTerms terms = TAberrationTerms::Of(fixed, lambda);

  // What depends on the beam alone: the focus-free part of χ and q².
  struct Beam {
    double q2, fixedChi, spatial;
  };
  auto beamTerms = [&](const TPairBeam& b) {
    const double q = b.length, q2 = q * q;
    return Beam{q2, AberrationPhasePolar(terms, q2, PlaneAzimuth(cell, b.h, b.k)), spatialCs * q2};
  };
  const Beam b1 = beamTerms(beam1), b2 = beamTerms(beam2);
  // g1·g2 in the plane of the specimen's cell.
  const TReciprocalCell2D<double> plane{cell.aStar, cell.bStar, cell.cosGammaStar};
  const double dot = plane.Dot(beam1.h, beam1.k, beam2.h, beam2.k);
  const double dq2 = b1.q2 - b2.q2;

  curve.focus.resize(static_cast<std::size_t>(numPoints));
  curve.values.resize(static_cast<std::size_t>(numPoints));
  // Dividing by numPoints leaves out the upper end: from -1000 to 0 with 100 points the step is 10
  // and the last point is -10.
  const double step = (static_cast<double>(fmax) - fmin) / static_cast<double>(numPoints);
  for (long i = 0; i < numPoints; ++i) {
    const double f = fmin + static_cast<double>(i) * step;
    const double chi1 = coefDefocus * f * b1.q2 + b1.fixedChi;
    const double chi2 = coefDefocus * f * b2.q2 + b2.fixedChi;
    // b1.spatial already contains the factor π α, so u1 is π α (f + Cs λ² q²).
    const double u1 = kPi * alpha * f + b1.spatial;
    const double u2 = kPi * alpha * f + b2.spatial;
    // For two identical beams dq2 is 0 and the spatial terms cancel when dot equals q², so the
    // envelope and the cosine are both 1.
    const double envelope = std::exp(temporal * dq2 * dq2 - (b1.q2 * u1 * u1 + b2.q2 * u2 * u2 - 2.0 * u1 * u2 * dot));
    curve.focus[static_cast<std::size_t>(i)] = static_cast<float>(f);
    curve.values[static_cast<std::size_t>(i)] = static_cast<float>(envelope * std::cos(chi1 - chi2));
  }
  return true;
}

float CrossTransmissionAxisLimit(const std::vector<float>& values) {
  // Infinite and NaN values are passed over, so one bad point cannot set the scale.
  float m = 0;
  for (float v : values)
    if (std::isfinite(v)) m = std::max(m, std::fabs(v));
  if (m <= 0) return 1.0f;
  // A maximum of 0.5 gives log10(0.6) + 0.5 = 0.28, rounded to 0, so the limit is 1. A maximum of
  // 3 gives 1.06, rounded to 1, so the limit is 10.
  const double n = static_cast<double>(numeric::near(static_cast<float>(std::log10(1.2 * m) + 0.5)));
  return static_cast<float>(std::pow(10.0, n));
}
