// Tilt conversions and checks of the CBED dialog.

#include "multislice/CBEDTilt.h"

#include <cmath>
#include <numbers>

#include "app/UserMessages.h"
#include "diffraction/CBEDRecord.h"

namespace {

double PlainDot(const TVector& a, const TVector& b) { return double(a.x) * b.x + double(a.y) * b.y + double(a.z) * b.z; }
constexpr double kCbedDeg = std::numbers::pi / 180;

}  // namespace

TCBEDTiltFrame MakeCBEDTiltFrame(const TVector& zone, const TVector& reference, double wavelength,
                                 const numeric::TCellMetric& metric) {
  TCBEDTiltFrame f;
  f.metric = metric;
  f.g1 = reference;
  const float z[3] = {zone.x, zone.y, zone.z}, g1[3] = {reference.x, reference.y, reference.z};
  float zStar[3], g2[3];
  metric.Lower(z, zStar);
  const float across[3] = {zStar[1] * g1[2] - zStar[2] * g1[1], zStar[2] * g1[0] - zStar[0] * g1[2],
                           zStar[0] * g1[1] - zStar[1] * g1[0]};
  metric.Lower(across, g2);
  f.g2 = TVector(g2[0], g2[1], g2[2], 0);
  f.length1 = metric.Length(numeric::LatticeSpace::kReciprocal, g1);
  f.length2 = metric.Length(numeric::LatticeSpace::kReciprocal, g2);
  f.wavelength = wavelength;
  return f;
}

TVector CalculateTiltDirection(const TCBEDTiltFrame& f, float theta1, float theta2) {
  const double a = f.length1 > 0 ? std::tan(theta2 * kCbedDeg) / f.wavelength / f.length1 : 0;
  const double b = f.length2 > 0 ? std::tan(theta1 * kCbedDeg) / f.wavelength / f.length2 : 0;
  return TVector(float(f.g1.x * a - f.g2.x * b), float(f.g1.y * a - f.g2.y * b), float(f.g1.z * a - f.g2.z * b), 0);
}

void CalculateTiltAngles(const TCBEDTiltFrame& f, const TVector& t, float& theta1, float& theta2) {
  const float tilt[3] = {t.x, t.y, t.z}, g1[3] = {f.g1.x, f.g1.y, f.g1.z}, g2[3] = {f.g2.x, f.g2.y, f.g2.z};
  const auto along = [&](const float* g, double length) {
    return length > 0 ? f.metric.Product(numeric::LatticeSpace::kReciprocal, tilt, g) / length : 0;
  };
  // The reciprocal lengths of T along g1 and along g2.
  theta2 = float(std::atan(along(g1, f.length1) * f.wavelength) / kCbedDeg);
  theta1 = float(std::atan(-along(g2, f.length2) * f.wavelength) / kCbedDeg);
}

bool AcceptTypedLaueCentre(TVector& t, const TVector& zone, const TReciprocalLength& length) {
  const double tz = PlainDot(t, zone);
  if (!(std::fabs(tz) < 0.001)) return false;
  if (!length || length(t) == 0 || length(zone) == 0) return false;
  const double norms = std::sqrt(PlainDot(t, t) * PlainDot(zone, zone));
  if (!(norms > 0) || !(std::fabs(std::fabs(std::acos(tz / norms)) - std::numbers::pi / 2) < 0.01)) return false;
  const double k = tz / PlainDot(zone, zone);
  t = TVector(float(t.x - k * zone.x), float(t.y - k * zone.y), float(t.z - k * zone.z), 0);
  return true;
}

int VerifyCBEDInput(const CBEDRecord& r) {
  if (r.discSamples < 1) {
    PutMessage("The number of samples per disc radius must be at least 1");
    return 13;
  }
  if (r.maxBeams < 1) {
    PutMessage("The largest number of beams must be at least 1");
    return 32;
  }
  if (!(r.gMax > 0)) {
    PutMessage("The largest g must be above 0 1/A");
    return 12;
  }
  if (!(r.thickness > 0)) {
    PutMessage("The thickness must be above 0 A");
    return 10;
  }
  return 0;
}

float StepCBEDHalfWidth(float halfWidth, bool up) {
  const float next = halfWidth + (up ? 0.01f : -0.01f);
  return next > 1e-6f ? next : halfWidth;
}
