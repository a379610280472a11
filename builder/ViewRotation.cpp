/*
 * Turns the crystal view by building each turn as an incremental rotation in radians, handing it
 * to SetDisRotMatrix and then cleaning up the display rotation held in the builder state. Key,
 * drag, animation and movie steps differ only in how they choose axis and angle. The clean-up must
 * follow each turn, because rounding errors would otherwise build up in the matrix that the next
 * turn starts from.
 */
#include "builder/ViewRotation.h"

#include <algorithm>
#include <cmath>

#include "builder/CrystalView.h"
#include "numeric/Rounding.h"

namespace qrvs::builder {
namespace {

void Turn(TBuilderState& state, TypeRotAxis axis, float degrees) {
  SetDisRotMatrix(state, axis, DegreeToRad(degrees));
  OrthonormaliseDisplayRotation(state);
}

}  // namespace

void OrthonormaliseDisplayRotation(TBuilderState& state) {
  TMatrix& d = state.geometry.displayRot;
  double r0[3] = {d.m[0][0], d.m[0][1], d.m[0][2]};
  double r1[3] = {d.m[1][0], d.m[1][1], d.m[1][2]};
  const double n0 = std::sqrt(r0[0] * r0[0] + r0[1] * r0[1] + r0[2] * r0[2]);
  double dot = 0;
  // A zero first row stays undivided here; the length test below then replaces the whole matrix.
  if (n0 > 0)
    for (double& c : r0) c /= n0;
  for (int k = 0; k < 3; ++k) dot += r0[k] * r1[k];
  for (int k = 0; k < 3; ++k) r1[k] -= dot * r0[k];
  const double n1 = std::sqrt(r1[0] * r1[0] + r1[1] * r1[1] + r1[2] * r1[2]);
  // The tests are negated so that a NaN length, for which every comparison is false, also ends in
  // the identity.
  if (!(n0 > 1e-6) || !(n1 > 1e-6) || !std::isfinite(n0) || !std::isfinite(n1)) {
    d = TMatrix(1.0f);
    return;
  }
  for (double& c : r1) c /= n1;
  // Row 2 is row 0 × row 1, so the determinant is +1 and the result is a rotation, never a mirror
  // image.
  const double r2[3] = {r0[1] * r1[2] - r0[2] * r1[1], r0[2] * r1[0] - r0[0] * r1[2], r0[0] * r1[1] - r0[1] * r1[0]};
  for (int k = 0; k < 3; ++k) {
    d.m[0][k] = static_cast<float>(r0[k]);
    d.m[1][k] = static_cast<float>(r1[k]);
    d.m[2][k] = static_cast<float>(r2[k]);
    d.m[3][k] = d.m[k][3] = 0;
  }
  d.m[3][3] = 1;
}

void RotateByKeys(TBuilderState& state, int dx, int dy, bool aboutZ) {
  const float step = state.view.rotationAngleIncrement;
  if (aboutZ) {
    Turn(state, TypeRotAxis::kZAxis, step * static_cast<float>(-(dx + dy)));
    return;
  }
  // Rotations do not commute, so the order y before x is part of the result.
  if (const float a = step * static_cast<float>(dx); a != 0) Turn(state, TypeRotAxis::kYAxis, a);
  if (const float a = step * static_cast<float>(dy); a != 0) Turn(state, TypeRotAxis::kXAxis, a);
}

bool RotateByDrag(TBuilderState& state, int hp, int vp, int h, int v, int cx, int cy, bool shift) {
  if (!shift) {
    bool turned = false;
    if (h != hp) Turn(state, TypeRotAxis::kYAxis, static_cast<float>(h - hp) * kMouseDegreesPerPixel), turned = true;
    if (v != vp) Turn(state, TypeRotAxis::kXAxis, static_cast<float>(v - vp) * kMouseDegreesPerPixel), turned = true;
    return turned;
  }
  const double p0h = hp - cx, p0v = vp - cy, p1h = h - cx, p1v = v - cy;
  const double lengths = std::hypot(p0h, p0v) * std::hypot(p1h, p1v);
  if (!(lengths > 0)) return false;  // a move from or to the centre sweeps no defined angle
  const double cross = p0h * p1v - p0v * p1h;
  double angle = std::fabs(std::asin(std::clamp(cross / lengths, -1.0, 1.0)));
  // With v downwards a positive cross product is a clockwise sweep: from (10, 0) to (0, 10) cross
  // is 100 and the angle becomes −π/2. It is already in radians, so Turn, which takes degrees, is
  // bypassed.
  if (cross > 0) angle = -angle;
  SetDisRotMatrix(state, TypeRotAxis::kZAxis, static_cast<float>(angle));
  OrthonormaliseDisplayRotation(state);
  return true;
}

void AnimationStep(TBuilderState& state) { Turn(state, TypeRotAxis::kYAxis, kAnimationStepDegrees); }

void MovieStep(TBuilderState& state, int frames) {
  const float degrees = -360.0f / static_cast<float>(std::clamp(frames, 1, kMaxMovieFrames));
  Turn(state, static_cast<TypeRotAxis>(std::clamp(state.geometry.whichRotAxis, 0, 2)), degrees);
}

}  // namespace qrvs::builder
