// The two tilt angles of a beam on a zone axis and its Laue-circle centre, through the cell's
// metric.

#include "diffraction/TZoneTiltFrame.h"

#include <cmath>
#include <numbers>

#include "crystal/TUnitCell.h"

namespace {

constexpr double kTiltDeg = std::numbers::pi / 180;

}  // namespace

numeric::TCellMetric CellMetricOf(const TUnitCell& cell) {
  TMatrix gStar;
  return cell.ReciprocalMetric(gStar) ? numeric::TCellMetric(cell.Metric(), gStar) : numeric::TCellMetric();
}

TZoneTiltFrame MakeZoneTiltFrame(const TVector& zone, const TVector& reference, double wavelength,
                                 const numeric::TCellMetric& metric) {
  TZoneTiltFrame f;
  f.metric = metric;
  f.g1 = reference;
  const float z[3] = {zone.x, zone.y, zone.z}, g1[3] = {reference.x, reference.y, reference.z};
  float zStar[3], g2[3];
  metric.Lower(z, zStar);
  // The cross product of two reciprocal triples has direct components, hence the second Lower. Its
  // missing volume factor does no harm, because g2 is used only divided by length2. In a cubic
  // cell, zone [001] with g1 = (1, 0, 0) gives a g2 along +k.
  const float across[3] = {zStar[1] * g1[2] - zStar[2] * g1[1], zStar[2] * g1[0] - zStar[0] * g1[2],
                           zStar[0] * g1[1] - zStar[1] * g1[0]};
  metric.Lower(across, g2);
  f.g2 = TVector(g2[0], g2[1], g2[2], 0);
  f.length1 = metric.Length(numeric::LatticeSpace::kReciprocal, g1);
  f.length2 = metric.Length(numeric::LatticeSpace::kReciprocal, g2);
  f.wavelength = wavelength;
  return f;
}

TVector CalculateTiltDirection(const TZoneTiltFrame& f, float theta1, float theta2) {
  // A length of 0 yields no tilt along that vector instead of a division by zero. With tan θ2 =
  // 0.0125, a wavelength of 0.025 and a g1 length of 0.5, a is 1 and T moves by exactly one g1.
  const double a = f.length1 > 0 ? std::tan(theta2 * kTiltDeg) / f.wavelength / f.length1 : 0;
  const double b = f.length2 > 0 ? std::tan(theta1 * kTiltDeg) / f.wavelength / f.length2 : 0;
  return TVector(float(f.g1.x * a - f.g2.x * b), float(f.g1.y * a - f.g2.y * b), float(f.g1.z * a - f.g2.z * b), 0);
}

void CalculateTiltAngles(const TZoneTiltFrame& f, const TVector& t, float& theta1, float& theta2) {
  const float tilt[3] = {t.x, t.y, t.z}, g1[3] = {f.g1.x, f.g1.y, f.g1.z}, g2[3] = {f.g2.x, f.g2.y, f.g2.z};
  // Projects the tilt on g. The two projections are independent because g1 and g2 are
  // perpendicular; a missing vector gives an angle of 0.
  const auto along = [&](const float* g, double length) {
    return length > 0 ? f.metric.Product(numeric::LatticeSpace::kReciprocal, tilt, g) / length : 0;
  };
  // The reciprocal lengths of T along g1 and along g2.
  theta2 = float(std::atan(along(g1, f.length1) * f.wavelength) / kTiltDeg);
  theta1 = float(std::atan(-along(g2, f.length2) * f.wavelength) / kTiltDeg);
}
