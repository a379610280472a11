#include "ctf/CrossTransmission.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "crystal/TCrystal.h"
#include "numeric/Rounding.h"
#include "numeric/TMatrix.h"

TPairBeam BeamOfCrystalIndices(const TCrystal& crystal, const TMatrix& toSpecimen, const TVector& g) {
  const TVector s = toSpecimen * g;
  return {crystal.LengthOfRecipVector(g), static_cast<float>(numeric::near(s.x)),
          static_cast<float>(numeric::near(s.y))};
}

float AngleBetweenReflections(const TCrystal& crystal, const TVector& g1, const TVector& g2) {
  const double l = static_cast<double>(crystal.LengthOfRecipVector(g1)) * crystal.LengthOfRecipVector(g2);
  if (!(l > 0)) return 0;
  const double c = std::clamp(crystal.ReciprocalDotProduct(g1, g2) / l, -1.0, 1.0);
  return static_cast<float>(std::acos(c) * 180.0 / std::numbers::pi);
}

float PlaneAzimuth(const TPlaneReciprocalCell& cell, float h, float k) {
  const double cosG = std::clamp(static_cast<double>(cell.cosGammaStar), -1.0, 1.0);
  const double sinG = std::sqrt(1.0 - cosG * cosG);
  const double x = h * static_cast<double>(cell.aStar) + k * static_cast<double>(cell.bStar) * cosG;
  const double y = k * static_cast<double>(cell.bStar) * sinG;
  return static_cast<float>(std::atan2(y, x));
}

bool ComputeCrossTransmission(const TLensValues& lens, const TPlaneReciprocalCell& cell, const TPairBeam& beam1,
                              const TPairBeam& beam2, float focusStart, float focusEnd, long numPoints,
                              TCrossTransmissionCurve& curve) {
  curve.focus.clear();
  curve.values.clear();
  const float fmin = std::min(focusStart, focusEnd);
  const float fmax = std::max(focusStart, focusEnd);
  if (numPoints <= 0 || !(fmax > fmin)) return false;

  constexpr double kPi = std::numbers::pi;
  auto Radians = [](double degrees) { return degrees * kPi / 180.0; };
  const double lambda = lens.wavelength;
  const double alpha = lens.convergence / std::sqrt(std::numbers::ln2);
  const double delta = lens.spread / std::sqrt(2.0 * std::numbers::ln2);
  const double temporal = -0.5 * kPi * kPi * lambda * lambda * delta * delta;
  const double spatialCs = kPi * lens.cs * lambda * lambda * alpha;
  const double coefDefocus = kPi * lambda, coefCs = kPi * lambda * lambda * lambda / 2.0;
  const double coefAstig2 = kPi * lambda / 2.0, coefAstig3 = 2.0 * kPi * lambda * lambda / 3.0;
  const double coefComa = kPi * lambda * lambda;

  // What depends on the beam alone: the focus-free part of χ and q².
  struct Beam {
    double q2, fixedChi, spatial;
  };
  auto beamTerms = [&](const TPairBeam& b) {
    const double q = b.length, q2 = q * q, q3 = q2 * q;
    const double phi = PlaneAzimuth(cell, b.h, b.k);
    double chi = coefCs * lens.cs * q2 * q2;
    chi += coefAstig2 * lens.astigmatism2 * q2 * std::cos(2.0 * (phi - Radians(lens.astigmatism2Angle)));
    chi += coefAstig3 * lens.astigmatism3 * q3 * std::cos(3.0 * (phi - Radians(lens.astigmatism3Angle)));
    chi += coefComa * lens.coma * q3 * std::cos(phi - Radians(lens.comaAngle));
    return Beam{q2, chi, spatialCs * q2};
  };
  const Beam b1 = beamTerms(beam1), b2 = beamTerms(beam2);
  // g1·g2 in the plane of the specimen's cell.
  const double a = cell.aStar, b = cell.bStar, cg = cell.cosGammaStar;
  const double dot = a * a * beam1.h * beam2.h + b * b * beam1.k * beam2.k +
                     a * b * cg * (beam1.h * beam2.k + beam1.k * beam2.h);
  const double dq2 = b1.q2 - b2.q2;

  curve.focus.resize(static_cast<std::size_t>(numPoints));
  curve.values.resize(static_cast<std::size_t>(numPoints));
  const double step = (static_cast<double>(fmax) - fmin) / static_cast<double>(numPoints);
  for (long i = 0; i < numPoints; ++i) {
    const double f = fmin + static_cast<double>(i) * step;
    const double chi1 = coefDefocus * f * b1.q2 + b1.fixedChi;
    const double chi2 = coefDefocus * f * b2.q2 + b2.fixedChi;
    const double u1 = kPi * alpha * f + b1.spatial;
    const double u2 = kPi * alpha * f + b2.spatial;
    const double envelope = std::exp(temporal * dq2 * dq2 - (b1.q2 * u1 * u1 + b2.q2 * u2 * u2 - 2.0 * u1 * u2 * dot));
    curve.focus[static_cast<std::size_t>(i)] = static_cast<float>(f);
    curve.values[static_cast<std::size_t>(i)] = static_cast<float>(envelope * std::cos(chi1 - chi2));
  }
  return true;
}

float CrossTransmissionAxisLimit(const std::vector<float>& values) {
  float m = 0;
  for (float v : values)
    if (std::isfinite(v)) m = std::max(m, std::fabs(v));
  if (m <= 0) return 1.0f;
  const double n = static_cast<double>(numeric::near(static_cast<float>(std::log10(1.2 * m) + 0.5)));
  return static_cast<float>(std::pow(10.0, n));
}
