/*
 * Does the geometry of line annotations, guides and guide-ruler strips: classifying, moving, hit
 * testing and bounding them. A TLineShape must go through ClassifyLine after its ends change,
 * since LineHit relies on the stored flags, slope and intercept; OffsetLine does this itself. The
 * guide functions keep no state and work from the orientation, position and port passed in.
 */
#include "builder/CanvasObjectGeometry.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace qrvs::builder {
namespace {

// Truncation toward zero of a float; NaN or values beyond any window coordinate give a value
// no hit can match.
std::int64_t Truncate(float x) {
  // The comparison is negated because NaN fails every comparison; written this way, NaN returns
  // here instead of reaching the integer cast.
  if (!(std::fabs(x) < 1e12f)) return std::int64_t{1} << 42;
  return static_cast<std::int64_t>(std::trunc(x));
}

}  // namespace

// The slope and intercept describe the line only when both flags are false. A vertical or
// horizontal line can keep an intercept from an earlier shape, so read the flags first.
void ClassifyLine(TLineShape& line) {
  line.isVertical = line.isHorizontal = false;
  const platform::Point a = line.start, b = line.end;
  if (a.h == b.h) {
    line.isVertical = true;
    line.slope = 0;
  } else if (a.v == b.v) {
    line.isHorizontal = true;
  } else {
    // Ends (10, 25) and (30, 65) give slope 2 and intercept 65 - 60 = 5. Equal h was ruled out
    // above, so the divisor is not zero.
    line.slope = static_cast<float>(b.v - a.v) / static_cast<float>(b.h - a.h);
    line.intercept = static_cast<float>(b.v) - line.slope * static_cast<float>(b.h);
  }
}

bool LineHit(const TLineShape& line, platform::Point p) {
  const std::int32_t hmin = std::min(line.start.h, line.end.h), hmax = std::max(line.start.h, line.end.h);
  const std::int32_t vmin = std::min(line.start.v, line.end.v), vmax = std::max(line.start.v, line.end.v);
  const bool inH = hmin <= p.h && p.h <= hmax, inV = vmin <= p.v && p.v <= vmax;
  if (line.isHorizontal) return std::abs(p.v - line.start.v) <= 1 && inH;
  if (line.isVertical) return std::abs(p.h - line.start.h) <= 1 && inV;
  if (!inH || !inV) return false;
  // Halfway between p's row and the line's row at p's column, and the line's column there.
  const std::int64_t vm =
      Truncate((line.slope * static_cast<float>(p.h) + static_cast<float>(p.v) + line.intercept) * 0.5f);
  // On the line v = 2h + 5, point (20, 47) gives vm = 46 and hm = 20, a squared distance of 1 and
  // a hit. Point (20, 50) gives vm = 47 and hm = 21, so 1 + 9 = 10 misses.
  const std::int64_t hm = Truncate((static_cast<float>(vm) - line.intercept) / line.slope);
  const std::int64_t dh = p.h - hm, dv = p.v - vm;
  return dh * dh + dv * dv <= 5;
}

void OffsetLine(TLineShape& line, std::int32_t dh, std::int32_t dv) {
  line.start.h += dh, line.start.v += dv;
  line.end.h += dh, line.end.v += dv;
  // Moving the line changes its intercept: v = 2h + 5 shifted right by 1 becomes v = 2h + 3.
  // Without this call LineHit would still test the old place.
  ClassifyLine(line);
}

platform::Rect LineRect(const TLineShape& line) {
  // The 1 added makes the half-open rectangle include the far end; a line of no length still
  // covers one pixel.
  return platform::MakeRect(std::min(line.start.h, line.end.h), std::min(line.start.v, line.end.v),
                            std::max(line.start.h, line.end.h) + 1, std::max(line.start.v, line.end.v) + 1);
}

platform::Rect GuideLineRect(GuideOrientation orientation, std::int32_t h, std::int32_t v, const platform::Rect& port) {
  if (orientation == GuideOrientation::kVerticalGuide) return platform::MakeRect(h, port.top, h + 1, port.bottom);
  return platform::MakeRect(port.left, v, port.right, v + 1);
}

platform::Rect GuideHitRect(GuideOrientation orientation, std::int32_t h, std::int32_t v, const platform::Rect& port) {
  if (orientation == GuideOrientation::kHorizontalGuide) return platform::MakeRect(0, v - 3, port.right, v + 3);
  return platform::MakeRect(h - 3, port.top + 8, h + 3, port.bottom - 15);
}

std::int32_t GuideCoordinate(GuideOrientation orientation, platform::Point p) {
  return orientation == GuideOrientation::kVerticalGuide ? p.h : p.v;
}

std::int16_t GuideControlPart(const platform::Rect& bounds, platform::Point p) { return bounds.Contains(p) ? 1 : 0; }

bool GuideControlPartDrawn(std::int16_t part) { return part == 0 || part == 129; }

}  // namespace qrvs::builder
