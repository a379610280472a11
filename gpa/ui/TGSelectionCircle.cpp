/*
 * Tests presses against a mask outline in spectrum pixels. The handles are tried before the inside
 * because they straddle the outline, and mHitMode keeps the outcome, by which the window tells a
 * resize from a move.
 */
#include "gpa/ui/TGSelectionCircle.h"

#include "numeric/Rounding.h"

#include <cmath>

bool TGSelectionCircle::InHandles(float px, float py) {
  mHitMode = Hit::kNone;
  const float handles[4][2] = {{mX - mRadius, mY}, {mX + mRadius, mY}, {mX, mY - mRadius * mAspect}, {mX, mY + mRadius * mAspect}};
  for (const auto& h : handles) {
    const auto hx = static_cast<float>(numeric::near(h[0]));
    const auto hy = static_cast<float>(numeric::near(h[1]));
    if (px >= hx - 5 && px < hx + 5 && py >= hy - 5 && py < hy + 5) {
      mHitMode = Hit::kHandle;
      return true;
    }
  }
  // Dividing the vertical part by the aspect turns the ellipse into a circle: with aspect 2 and
  // radius 10, a point 20 below the centre gives d = 0, and points inside give negative values.
  const float d = std::sqrt((px - mX) * (px - mX) + (py - mY) * (py - mY) / (mAspect * mAspect)) - mRadius;
  if (d < 4) {
    mHitMode = Hit::kInside;
    return true;
  }
  return false;
}

bool TGSelectionCircle::InObject(float px, float py) {
  if (InHandles(px, py)) return true;
  const float d = std::sqrt((px - mX) * (px - mX) + (py - mY) * (py - mY) / (mAspect * mAspect)) - mRadius;
  if (std::fabs(d) < 3) {
    mHitMode = Hit::kInside;
    return true;
  }
  return false;
}

platform::Rect TGSelectionCircle::ObjectRect() const {
  return platform::Rect{static_cast<std::int32_t>(mY - mRadius * mAspect), static_cast<std::int32_t>(mX - mRadius),
                        static_cast<std::int32_t>(mY + mRadius * mAspect), static_cast<std::int32_t>(mX + mRadius)};
}
