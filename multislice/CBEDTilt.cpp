// Tilt conversions and checks of the CBED dialog.

#include "multislice/CBEDTilt.h"

#include <cmath>
#include <numbers>

#include "app/UserMessages.h"
#include "diffraction/CBEDRecord.h"

namespace {

// Sums in double, since the test for a right angle depends on large float products cancelling to
// almost nothing.
double PlainDot(const TVector& a, const TVector& b) {
  return double(a.x) * b.x + double(a.y) * b.y + double(a.z) * b.z;
}

}  // namespace

bool AcceptTypedLaueCentre(TVector& t, const TVector& zone, const TReciprocalLength& length) {
  const double tz = PlainDot(t, zone);
  // The negated comparison also turns away a NaN.
  if (!(std::fabs(tz) < 0.001)) return false;
  if (!length || length(t) == 0 || length(zone) == 0) return false;
  const double norms = std::sqrt(PlainDot(t, t) * PlainDot(zone, zone));
  // This angle test is the stricter one for a short T: with a zone of length 1, a T of length 0.05
  // and tz = 0.0009 pass the first test, but the cosine of 0.018 fails here.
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
    PutMessage("The largest g must be above 0 1/Å");
    return 12;
  }
  if (!(r.thickness > 0)) {
    PutMessage("The thickness must be above 0 Å");
    return 10;
  }
  return 0;
}

// Stepping down from 0.01 would give 0, so 0.01 is returned unchanged.
float StepCBEDHalfWidth(float halfWidth, bool up) {
  const float next = halfWidth + (up ? 0.01f : -0.01f);
  return next > 1e-6f ? next : halfWidth;
}
