/*
 * Draws a line with a two-stroke head at its second end. TArrow::Draw strokes the shaft, then gets
 * from ArrowHead the two points to join to the tip. ArrowHead works from its arguments alone and
 * can be used without a TArrow.
 */
#include "imagewindow/TArrow.h"

#include "numeric/Rounding.h"
#include "platform/ui/Port.h"

#include <cmath>

void ArrowHead(float x1, float y1, float x2, float y2, platform::Point& q1, platform::Point& q2) {
  const float length = std::hypot(x2 - x1, y2 - y1);
  // A zero length gives a zero direction instead of a division by zero, and both head points then
  // fall on the rounded tip.
  const float ux = length > 0 ? (x2 - x1) / length : 0, uy = length > 0 ? (y2 - y1) / length : 0;
  // The direction turned by a quarter circle. From (0, 0) to (20, 0) it is (0, -1), the base of
  // the head is (12, 0), and the head points are (12, -4) and (12, 4).
  const float nx = uy, ny = -ux;
  const float px = x2 - 8 * ux, py = y2 - 8 * uy;
  const auto near = [](float v) { return static_cast<std::int32_t>(numeric::near(v)); };
  q1 = {near(px + 4 * nx), near(py + 4 * ny)};
  q2 = {near(px - 4 * nx), near(py - 4 * ny)};
}

TArrow::TArrow(float x1, float y1, float x2, float y2, TWindow* window, const platform::Rect* bounds)
    : TLine(x1, y1, x2, y2, window, bounds) {
  mObjectType = kArrowType;
}

void TArrow::Draw(platform::TPort& port, bool) {
  port.ForeColor(mSelected ? platform::RGBColor{0, 65535, 0} : color);
  port.MoveTo(static_cast<std::int32_t>(x1), static_cast<std::int32_t>(y1));
  port.LineTo(static_cast<std::int32_t>(x2), static_cast<std::int32_t>(y2));
  if (GetLength(false) >= 5) {
    platform::Point q1, q2;
    ArrowHead(x1, y1, x2, y2, q1, q2);
    const platform::Point tip{static_cast<std::int32_t>(numeric::near(x2)), static_cast<std::int32_t>(numeric::near(y2))};
    port.MoveTo(tip.h, tip.v);
    port.LineTo(q1.h, q1.v);
    port.MoveTo(tip.h, tip.v);
    port.LineTo(q2.h, q2.v);
  }
  port.ForeColor(platform::kBlack);
}
