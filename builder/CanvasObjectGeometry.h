#pragma once
// Where the objects laid over the canvas are hit: a line annotation between two window points,
// a guide across the canvas port, and the guide-ruler strips. Points are window points of the
// canvas (v downward); rectangles are half-open, as everywhere in the window code.

#include <cstdint>

#include "platform/Geometry.h"

namespace qrvs::builder {

// A straight line annotation's ends and what follows from them. On a sloping line
// v = slope · h + intercept (single precision, as the hit test reckons with it).
struct TLineShape {
  platform::Point start, end;
  float slope = 0, intercept = 0;
  bool isVertical = false, isHorizontal = false;
};

// Sets the flags, slope and intercept from the ends: equal h makes a vertical line (a line of no
// length counts as one), else equal v a horizontal one, else a sloping one.
void ClassifyLine(TLineShape& line);
// Within one pixel across a vertical or horizontal line; within a squared distance of 5 of a
// sloping line, measured to the line's point halfway between p's row and the line's row at p's
// column. Never outside the ranges of the two ends.
bool LineHit(const TLineShape& line, platform::Point p);
// Moves both ends by (dh, dv); the slope stays, the intercept follows.
void OffsetLine(TLineShape& line, std::int32_t dh, std::int32_t dv);
// The smallest rectangle holding every pixel of the line.
platform::Rect LineRect(const TLineShape& line);

enum class GuideOrientation : std::int32_t { kVerticalGuide = 0, kHorizontalGuide = 1 };

// The pixels a guide at (h, v) covers on a port: its column or its row across the port.
platform::Rect GuideLineRect(GuideOrientation orientation, std::int32_t h, std::int32_t v, const platform::Rect& port);
// Where a press takes the guide: 3 pixels either side of its row across the whole width for a
// horizontal guide; for a vertical one 3 either side of its column, from 8 below the port's top to
// 15 above its bottom (the bottom strip).
platform::Rect GuideHitRect(GuideOrientation orientation, std::int32_t h, std::int32_t v, const platform::Rect& port);
// The coordinate that moves the guide: h for a vertical guide, v for a horizontal one.
std::int32_t GuideCoordinate(GuideOrientation orientation, platform::Point p);

// The part of a guide-ruler strip under a point: 1 inside its bounds, 0 outside.
std::int16_t GuideControlPart(const platform::Rect& bounds, platform::Point p);
// Whether drawing a part of the strip paints it: the whole strip (0) and its indicator (129).
bool GuideControlPartDrawn(std::int16_t part);

}  // namespace qrvs::builder
