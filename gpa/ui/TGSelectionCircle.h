#pragma once
// The circle that marks G1 or G2 on the power spectrum; its radius is the radius of the Fourier
// mask taken around that reflection. Centre and radius are spectrum pixels; the vertical semi-axis
// is radius × aspect, so the circle is round in reciprocal-space units.

#include "platform/Geometry.h"

#include <string>

class TGSelectionCircle {
public:
  enum class Hit { kNone = 0, kHandle = 1, kInside = 2 };

  TGSelectionCircle(float x, float y, float r, float aspect, platform::RGBColor colour, std::string name)
      : mX(x), mY(y), mRadius(r), mAspect(aspect), mColour(colour), mName(std::move(name)) {}

  // On one of the four handles (the square −5 … +4 about each), or inside the circle or less than
  // 4 pixels outside its outline; sets the hit mode.
  bool InHandles(float px, float py);
  // InHandles, or within 3 pixels of the outline.
  bool InObject(float px, float py);
  // Left x − r, top y − r·a, right x + r, bottom y + r·a, each truncated.
  platform::Rect ObjectRect() const;

  float mX, mY;
  float mRadius;
  float mAspect;
  platform::RGBColor mColour;
  std::string mName;  // "G1" or "G2"
  bool mSelected = true;
  Hit mHitMode = Hit::kNone;
};
