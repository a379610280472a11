// Orientation of the reciprocal lattice: the zone axis onto the viewing direction, the reflection
// that points right, user rotations, the zone nearest the view, beam tilts and the map from
// h k l to screen pixels.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

#include "app/UserMessages.h"
#include "crystal/TCrystal.h"
#include "numeric/Directions.h"
#include "diffraction/TRecipLattice.h"

namespace {
constexpr float kRecipPi = std::numbers::pi_v<float>;

// Kept as one helper so that both Rotate methods, which count in degrees, hand the crystal the
// radians its rotation works in.
float RecipDegreesToRadians(float degrees) { return degrees * kRecipPi / 180.0f; }

// The zone-law sum h·u + k·v + l·w.
float ZoneLawSum(const TReflection& r, const TVector& zone) {
  return r.h * zone.x + r.k * zone.y + r.l * zone.z;
}
}  // namespace

void TRecipLattice::SetDisplayRotationMatrix(TypeRotAxis axis, float angle) {
  ::SetDisplayRotationMatrix(mRotation, axis, angle);
}

// Must follow each change of mRotation: DisplayVector, the zone read-out and the pixel map read
// only mOrientation and would otherwise use the old rotation.
void TRecipLattice::UpdateOrientation() {
  TransposeMatrix(mCrystal->mTMatrix * mRotation, mOrientation);
}

void TRecipLattice::SyncCrystalRotation() { mCrystal->mDisplayRotation = mRotation; }

// The metric turns the indices into direct-lattice components, the kind mOrientation accepts, and
// mOrientation takes those to display axes. The fourth component is 0, so no translation enters.
TVector TRecipLattice::DisplayVector(float h, float k, float l) const {
  return (mOrientation * mRecipMetric) * TVector(h, k, l, 0);
}

void TRecipLattice::BringZoneToView(const TVector& zone) {
  mZoneAxis = zone;
  // Starts again from the identity, so rotations made earlier by the user are dropped.
  mRotation = TMatrix(1.0f);
  TMatrix a;
  TransposeMatrix(mCrystal->mTMatrix, a);
  mOrientation = a;
  const TVector d = a * TVector(zone.x, zone.y, zone.z, 0);
  const float r = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
  if (d.x != 0 || d.y != 0) {
    // The turn about z puts the zone into the xz plane, and the turn about y then brings it onto
    // +z; the second angle holds only after the first turn. For d = (0, 1, 1) the angles are -90
    // and -45 degrees.
    SetDisplayRotationMatrix(TypeRotAxis::kZAxis, -std::atan2(d.y, d.x));
    // Rounding can push the quotient slightly past 1, where acos would give NaN. r is not 0 here
    // because d.x or d.y differs from 0.
    SetDisplayRotationMatrix(TypeRotAxis::kYAxis, -std::acos(std::clamp(d.z / r, -1.0f, 1.0f)));
  } else if (d.z < 0) {
    // A zone along -z would be seen from behind: half a turn about y brings it to the viewer.
    SetDisplayRotationMatrix(TypeRotAxis::kYAxis, kRecipPi);
  }
  UpdateOrientation();
}

// Turns about the viewing axis, so the zone stays where it is. It measures the vector with the
// present mOrientation, which must be up to date: p = (0, 1) gives a turn of -90 degrees.
void TRecipLattice::TurnOntoX(const TVector& hkl) {
  const TVector p = DisplayVector(hkl.x, hkl.y, hkl.z);
  SetDisplayRotationMatrix(TypeRotAxis::kZAxis, std::atan2(-p.y, p.x));
  UpdateOrientation();
}

// With no match it returns false, result is the zero vector and mShortestG stays at 1e20. Of
// equally short reflections the first in the list wins.
bool TRecipLattice::FindShortestGVectorInZone(const TVector& zone, TVector& result) {
  mShortestG = 1e20f;
  result = TVector(0, 0, 0, 0);
  const float gMax2 = mGMax * mGMax;
  bool found = false;
  for (const TReflection& r : mReflections) {
    if (!(r.g2 < gMax2) || r.g2 == 0) continue;
    // The cast truncates toward zero, so a sum such as 0.5 passes here, while Orient and InZone
    // ask for exactly 0.
    if (static_cast<long>(ZoneLawSum(r, zone)) != 0) continue;
    if (!(r.amplitude > mMinAmplitude)) continue;
    if (r.g < mShortestG) {
      mShortestG = r.g;
      result = TVector(r.h, r.k, r.l, 0);
      found = true;
    }
  }
  return found;
}

// Unlike SetZoneAxis, this leaves the pixel size and scale alone.
void TRecipLattice::SetSpotPatternZoneAxis(const TVector& zone) {
  BringZoneToView(zone);
  TVector x;
  FindShortestGVectorInZone(zone, x);
  OrientSpotPattern(x);
  SyncCrystalRotation();
}

void TRecipLattice::OrientSpotPattern(const TVector& xDirection) {
  mXDirection = xDirection;
  TurnOntoX(xDirection);
  SyncCrystalRotation();
}

// The zone has to be in view first, since Orient selects by mZoneAxis and by depths taken from
// mOrientation.
void TRecipLattice::SetZoneAxis(const TVector& zone) {
  BringZoneToView(zone);
  Orient();
  SyncCrystalRotation();
}

void TRecipLattice::Orient() {
  // An mGMax of 2 on an image 400 pixels wide gives a pixel size of 0.01 and a scale of 100. An
  // empty rectangle keeps the previous scale.
  if (mImageRect.right > mImageRect.left) {
    mPixelSize = 2 * mGMax / static_cast<float>(mImageRect.right - mImageRect.left);
    mScale = 1 / mPixelSize;
  }
  mShortestG = 1e20f;
  const float gMax2 = mGMax * mGMax;
  for (const TReflection& r : mReflections) {
    if (ZoneLawSum(r, mZoneAxis) != 0 || !(r.g2 < gMax2) || r.g2 == 0) continue;
    const float z = DisplayVector(r.h, r.k, r.l).z * mScale;
    // Both sides carry mScale, so the limit is a depth of 0.02 in reciprocal units at any
    // magnification.
    if (!(z > -mScale / 50) || !(z < mScale / 50)) continue;
    if (!(r.amplitude > mMinAmplitude)) continue;
    if (r.g < mShortestG) {
      mShortestG = r.g;
      mXDirection = TVector(r.h, r.k, r.l, 0);
    }
  }
  // If no reflection passed, mXDirection still holds its earlier value, and that one is turned
  // onto x.
  TurnOntoX(mXDirection);
}

// User rotations accumulate in the crystal and are fetched back here. That is why the zone setters
// end with SyncCrystalRotation: without it the next drag would continue from an outdated rotation.
void TRecipLattice::FinishUserRotation() {
  mRotation = mCrystal->mDisplayRotation;
  UpdateOrientation();
  TVector zone;
  GetCurrentZoneAxis(zone);
  char text[96];
  std::snprintf(text, sizeof text, "Zone Axis [%ld,%ld,%ld]", std::lround(zone.x),
                std::lround(zone.y), std::lround(zone.z));
  WriteStatus(text);
}

bool TRecipLattice::InZone(const TReflection& r) const { return ZoneLawSum(r, mZoneAxis) == 0; }

void TRecipLattice::Rotate(float degrees, TypeRotAxis axis) {
  if (mIsRing || mPatternType == kCBEDSpotPattern) return;
  // The sign is opposite to that of the mouse version. Zero degrees turns nothing but still
  // refreshes the status text.
  if (degrees != 0) mCrystal->SetDisRotMatrix(axis, -RecipDegreesToRadians(degrees));
  FinishUserRotation();
}

void TRecipLattice::Rotate(int dx, int dy, bool aboutZ) {
  if (mIsRing || mPatternType == kCBEDSpotPattern) return;
  if (aboutZ) {
    // A quarter of a degree per pixel: dx = 8 and dy = -4 turn the pattern by 3 degrees.
    const float angle = static_cast<float>(dx - dy) * 0.25f;
    if (angle != 0) mCrystal->SetDisRotMatrix(TypeRotAxis::kZAxis, RecipDegreesToRadians(angle));
  } else {
    if (dx != 0)
      mCrystal->SetDisRotMatrix(TypeRotAxis::kYAxis, RecipDegreesToRadians(dx * 0.25f));
    if (dy != 0)
      mCrystal->SetDisRotMatrix(TypeRotAxis::kXAxis, RecipDegreesToRadians(dy * 0.25f));
  }
  FinishUserRotation();
}

// Finds the direct-lattice vector that mOrientation sends to +z. That is the third column of its
// inverse, read here as the third row of the inverse of the transpose, and then rounded to whole
// indices.
void TRecipLattice::GetCurrentZoneAxis(TVector& zone) const {
  TMatrix t, inverse;
  TransposeMatrix(mOrientation, t);
  InvertMatrix(t, inverse);
  zone = TVector(inverse.m[2][0], inverse.m[2][1], inverse.m[2][2], 0);
  SetNearestZone(zone, ZoneRounding::kWholeIndices);
}

TZoneTiltFrame TRecipLattice::TiltFrame() const {
  return MakeZoneTiltFrame(mZoneAxis, mXDirection, mWavelength, CellMetricOf(mCrystal->Cell()));
}

void TRecipLattice::CalculateTiltAngles(const TVector& tilt, float& angleY, float& angleX) const {
  ::CalculateTiltAngles(TiltFrame(), TVector(tilt.x, tilt.y, tilt.z, 0), angleY, angleX);
}

void TRecipLattice::CalculateTiltDirection(float angleY, float angleX, TVector& tilt) const {
  tilt = ::CalculateTiltDirection(TiltFrame(), angleY, angleX);
}

void TRecipLattice::GetHKLTtoImageXYMatrix(TMatrix& m) const {
  m = mOrientation * mRecipMetric;
  for (auto& row : m.m)
    for (float& v : row) v *= mScale;
  // The loop above scaled all sixteen elements, so the last row and column are set afterwards.
  // With a fourth input of 1 the last column adds the centre in pixels.
  m.m[3][0] = m.m[3][1] = m.m[3][2] = 0;
  m.m[3][3] = mScale;
  m.m[0][3] = static_cast<float>(mCenter.h);
  m.m[1][3] = static_cast<float>(mCenter.v);
  // Screen y grows downward. The loop stops before the centre's column, which must keep its sign:
  // at scale 100 and centre (200, 150), a display vector (0.5, 0.25) lands on (250, 125).
  for (int j = 0; j < 3; ++j) m.m[1][j] = -m.m[1][j];
}
