/*
 * Edits a STEM record held by reference, so an accepted change shows in the caller's record at
 * once and the record must outlive the settings object. The constructor matches the record to the
 * cell; afterwards the setters take typed values, and Step passes sampling, probe size and
 * aperture through the same setters. Field of view and slice count are derived values, which
 * FollowSampling renews when sampling or probe size is set.
 */
#include "refinement/STEMTomographySettings.h"

#include <algorithm>
#include <cmath>

#include "multislice/STEMRecord.h"
#include "numeric/Rounding.h"
#include "specimen/Aberrations.h"

TSTEMTomographySettings::TSTEMTomographySettings(STEMRecord& record, float a, float b, float c)
    : mRecord(record), mA(a), mB(b), mC(c) {
  TProbeLens& lens = mRecord.microscope;
  mRecord.probeExtent = float(mRecord.probePixels) * mRecord.probeSampling;
  // In float, as the settings have always been computed.
  const float csA = float(lens.aberrations.csA);
  lens.aberrations.focusA = csA >= 0 ? -std::sqrt(std::fabs(csA * lens.wavelength)) : 0.0f;
  if (lens.aberrations.focusA == 0) lens.aberrations.focusA = 0;  // no "-0"
  // Cs = 0 would divide by zero, so the aperture then keeps the record's value. The factor 1000
  // turns radians into mrad.
  if (csA != 0) mRecord.apertureAngle = std::pow(std::fabs(lens.wavelength / csA), 0.25f) * 1.41f * 1000.0f;
  mRecord.detectorInnerAngle = 1000.0f * lens.wavelength / 0.45f;
  // SliceCount reads probeExtent, so the field of view has to be set before this.
  mRecord.sliceCount = SliceCount();
  mRecord.useSliceCount = false;
  mRecord.scanOffset = 0;
  mRecord.scanArea = FRect{0, 0, 1, 1};
  if (mRecord.scanStep < 1) mRecord.scanStep = 1;
  if (mRecord.scanMultiplier < 1) mRecord.scanMultiplier = 1;
}

// With the extent at N × sampling, k is 1 / (3 × sampling). Sampling 0.1 Å and λ = 0.025 Å give k
// = 3.33 and slices 0.9 Å thick, so c = 4 Å yields trunc(4.44) = 4. Non-positive input answers 1,
// and the clamp keeps the conversion to int in range.
int TSTEMTomographySettings::SliceCount() const {
  const double extent = mRecord.probeExtent, lambda = mRecord.microscope.wavelength;
  if (!(extent > 0) || !(lambda > 0) || !(mC > 0)) return 1;
  const double k = (1.0 / extent) * (2.0 / 3.0) * double(mRecord.probePixels) * 0.5;
  const double slices = std::trunc(double(mC) / (0.25 / (k * k * lambda)));
  return int(std::fmin(std::fmax(slices, 1.0), 1e6));
}

long TSTEMTomographySettings::LargestAngle() const {
  if (!(mRecord.probeSampling > 0)) return 0;
  return numeric::near(1000.0f * mRecord.microscope.wavelength / (3.0f * mRecord.probeSampling));
}

bool TSTEMTomographySettings::InnerAngleAllowed() const {
  return !(mRecord.detectorInnerAngle > float(LargestAngle()));
}

// Sets the extent first, because SliceCount reads it. Aperture and inner angle stay as they are,
// so InnerAngleAllowed may answer differently afterwards.
void TSTEMTomographySettings::FollowSampling() {
  mRecord.probeExtent = float(mRecord.probePixels) * mRecord.probeSampling;
  mRecord.sliceCount = SliceCount();
}

bool TSTEMTomographySettings::SetSampling(float sampling) {
  if (!(sampling > 0) || !std::isfinite(sampling)) return false;
  mRecord.probeSampling = sampling;
  FollowSampling();
  return true;
}

bool TSTEMTomographySettings::SetProbeSize(long n) {
  if (n < kMinProbeSize || n > kMaxProbeSize) return false;
  mRecord.probePixels = std::int32_t(n);
  FollowSampling();
  return true;
}

bool TSTEMTomographySettings::SetAperture(float aperture) {
  if (!(aperture > 0) || !std::isfinite(aperture)) return false;
  mRecord.apertureAngle = aperture;
  return true;
}

// Inner and outer angle are each tested against the other's present value, so moving both above
// the old outer angle takes SetOuterAngle first. The negated comparisons also refuse NaN.
bool TSTEMTomographySettings::SetInnerAngle(float angle) {
  if (!(angle > 0) || !(angle < mRecord.detectorOuterAngle)) return false;
  mRecord.detectorInnerAngle = angle;
  return true;
}

bool TSTEMTomographySettings::SetOuterAngle(float angle) {
  if (!(angle > mRecord.detectorInnerAngle) || !std::isfinite(angle)) return false;
  mRecord.detectorOuterAngle = angle;
  return true;
}

// Overwrites the multiplier, so a multiplier that differs from the step has to be set afterwards.
bool TSTEMTomographySettings::SetScanStep(long step) {
  if (step < 1 || step > 1000000) return false;
  mRecord.scanStep = std::int32_t(step);
  mRecord.scanMultiplier = std::int32_t(step);
  return true;
}

bool TSTEMTomographySettings::SetScanMultiplier(long multiplier) {
  if (multiplier < 1 || multiplier > 1000000) return false;
  mRecord.scanMultiplier = std::int32_t(multiplier);
  return true;
}

bool TSTEMTomographySettings::Step(TSTEMArrowTarget target, bool right) {
  TProbeLens& lens = mRecord.microscope;
  const float sign = right ? 1.0f : -1.0f;
  // A step that leaves a non-negative amplitude's range is refused.
  auto amplitude = [sign](double& value, float step) {
    // At 5 with a step of 10, left is refused and leaves 5; the value is not cut to 0.
    const double next = value + double(sign * step);
    if (next < 0) return false;
    value = next;
    return true;
  };
  // An azimuth turns by one degree.
  auto turn = [sign](double& angleRad) {
    angleRad = DegreesToRadians(RadiansToDegrees(angleRad) + double(sign));
    return true;
  };
  switch (target) {
    case TSTEMArrowTarget::kDefocus: lens.aberrations.focusA -= double(sign); return true;
    case TSTEMArrowTarget::kSampling: return SetSampling(mRecord.probeSampling + 0.01f * sign);
    case TSTEMArrowTarget::kProbeSize: {
      // A size of 300 has log2 8.2, taken as 8, so right gives 512 and left 128. The bound on next
      // keeps the shift valid; SetProbeSize then applies its narrower limits and refuses 4096.
      const long power = numeric::near(std::log2(float(std::max(mRecord.probePixels, 1))));
      const long next = power + (right ? 1 : -1);
      if (next < 1 || next > 30) return false;
      return SetProbeSize(1L << next);
    }
    case TSTEMArrowTarget::kAperture: return SetAperture(mRecord.apertureAngle + 0.5f * sign);
    case TSTEMArrowTarget::kTwoFold: return amplitude(lens.aberrations.a1A, 10);
    case TSTEMArrowTarget::kTwoFoldAngle: return turn(lens.aberrations.a1AngleRad);
    case TSTEMArrowTarget::kThreeFold: return amplitude(lens.aberrations.a2A, 200);
    case TSTEMArrowTarget::kThreeFoldAngle: return turn(lens.aberrations.a2AngleRad);
    case TSTEMArrowTarget::kComa: return amplitude(lens.aberrations.b2A, 200);
    case TSTEMArrowTarget::kComaAngle: return turn(lens.aberrations.b2AngleRad);
  }
  return false;
}

void TSTEMTomographySettings::ScanPoints(bool multiplied, long& nx, long& ny) {
  mRecord.scanArea = FRect{0, 0, 1, 1};
  mRecord.scanOffset = 0;
  const float sampling = mRecord.probeSampling > 0 ? mRecord.probeSampling : 1.0f;
  const long px = numeric::near(mA / sampling), py = numeric::near(mB / sampling);
  const long step = std::max<long>(1, mRecord.scanStep);
  // Rounds up, so the last step reaches or passes the edge: 10 pixels at step 3 give 4 points,
  // where OpeningScanPoints gives near(3.33) = 3.
  nx = px > 0 ? (px + step - 1) / step : 0;
  ny = py > 0 ? (py + step - 1) / step : 0;
  if (multiplied) {
    nx *= std::max<long>(1, mRecord.scanMultiplier);
    ny *= std::max<long>(1, mRecord.scanMultiplier);
  }
}

void TSTEMTomographySettings::OpeningScanPoints(long& nx, long& ny) const {
  const float sampling = mRecord.probeSampling > 0 ? mRecord.probeSampling : 1.0f;
  const float step = float(std::max<long>(1, mRecord.scanStep));
  nx = numeric::near(mA / sampling / step);
  ny = numeric::near(mB / sampling / step);
  if (mRecord.useScanMultiplier && mRecord.scanMultiplier > 1) nx *= mRecord.scanMultiplier, ny *= mRecord.scanMultiplier;
}
