/*
 * Keeps a family of parallel lines around (centerX, centerY) as a direction vector and a spacing
 * vector that reaches from the centre to line lineCount. Drawing, hit testing and the mask array
 * are all worked out from these two vectors, the count and the line width. Count, spacing and
 * spacing vector depend on each other: TurnSpacingVector derives the vector from the other two,
 * while SetLineCount and a handle drag derive the spacing from the vector. Code that changes one
 * of them must bring the others into step.
 */
#include "imagewindow/TLineMask.h"

#include "image/TImage.h"
#include "imagewindow/ObjectPixels.h"
#include "imagewindow/TEditLineMaskOptionsWindow.h"
#include "platform/ui/Events.h"
#include "platform/ui/Port.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// Lines drawn at most each way from the origin; denser families cover the image anyway.
constexpr long kMostDrawnLines = 4096;

}  // namespace

// The direction and spacing must be set before TurnSpacingVector reads them. With a centre of
// (100, 80) the direction is (50, −20) and the spacing 20, which gives a spacing vector of about
// (−7.4, −18.6).
TLineMask::TLineMask(TImageWindow* window) : TWindowMask(window) {
  lineDirection = {centerX * 0.5f, centerY * -0.25f};
  spacing = centerX / 5;
  TurnSpacingVector();
}

TLineMask::TLineMask(const TLineMask& source)
    : TWindowMask(source),
      lineDirection(source.lineDirection),
      spacingVector(source.spacingVector),
      lineCount(source.lineCount),
      spacing(source.spacing),
      lineWidth(source.lineWidth) {}

TObject* TLineMask::Copy() const { return new TLineMask(*this); }

TMaskOptionsWindow* TLineMask::MakeOptionWindow() { return new TEditLineMaskOptionsWindow(this); }

MaskGrid TLineMask::Grid() const {
  MaskGrid grid;
  grid.width = ImageWidth();
  grid.height = ImageHeight();
  return grid;
}

long TLineMask::LineIndexLimit() const {
  return LineMaskLineIndexLimit(Grid(), lineDirection, spacingVector, lineCount, lineWidth);
}

// The length covers lineCount steps, not one. For direction (4, 3), count 2 and spacing 5 the
// length is 10, m is 0.75 and q is 1.25, so the vector becomes (6, −8). A direction without an x
// part has no finite slope and is handled first.
void TLineMask::TurnSpacingVector() {
  const float length = static_cast<float>(lineCount) * spacing;
  const MaskVector d = lineDirection;
  if (d.x == 0) {
    spacingVector = {length, 0};
    return;
  }
  // (m s / q, −s / q) with m = D.y / D.x, q = √(m² + 1): perpendicular to D.
  const float m = d.y / d.x, q = std::sqrt(m * m + 1);
  spacingVector = {m * length / q, -length / q};
}

// The spacing vector stays put, so the handles do not move and the lines between them close up or
// spread out. With the vector (6, −8), going from 2 to 4 lines takes the spacing from 5 to 2.5. A
// refused count changes nothing.
bool TLineMask::SetLineCount(long count) {
  if (count < 1 || count > 32767) return false;
  lineCount = static_cast<std::int32_t>(count);
  spacing = std::hypot(spacingVector.x, spacingVector.y) / static_cast<float>(lineCount);
  return true;
}

void TLineMask::Draw(platform::TPort& port, bool) {
  const long w = ImageWidth(), h = ImageHeight();
  port.ForeColor(platform::kRed);
  const auto pen = std::max<std::int32_t>(1, static_cast<std::int32_t>(lineWidth));
  port.PenSize(pen, pen);
  const long n = std::min(LineIndexLimit(), kMostDrawnLines);
  // The spacing vector spans lineCount lines, so one line's step is the vector divided by the
  // count.
  const double sx = spacingVector.x / static_cast<double>(lineCount), sy = spacingVector.y / static_cast<double>(lineCount);
  // A zero direction counts as vertical.
  const double dx = lineDirection.x == 0 ? 0 : lineDirection.x, dy = lineDirection.x == 0 ? 1 : lineDirection.y;
  for (long j = -n; j <= n; ++j)
    DrawLineAcross(port, centerX + static_cast<double>(j) * sx, centerY + static_cast<double>(j) * sy, dx, dy, w, h);
  // Back to a thin pen before the arrows, or they would be drawn as thick as the mask lines.
  port.PenSize(1, 1);
  const float cx = centerX, cy = centerY;
  const auto vertical = [&](const MaskVector& arm) { return std::abs(arm.x) < 1 / std::max(cx, 1.0f); };
  DrawArrow(port, cx, cy, cx + lineDirection.x, cy + lineDirection.y, vertical(lineDirection));
  DrawArrow(port, cx, cy, cx + spacingVector.x, cy + spacingVector.y, vertical(spacingVector));
  DrawArrow(port, cx, cy, cx - spacingVector.x, cy - spacingVector.y, vertical(spacingVector));
  port.ForeColor(platform::kBlack);
  if (mSelected) {
    DrawHandle(port, cx + lineDirection.x, cy + lineDirection.y);
    DrawHandle(port, cx + spacingVector.x, cy + spacingVector.y);
    DrawHandle(port, cx - spacingVector.x, cy - spacingVector.y);
  }
  port.Flush();
}

bool TLineMask::HitHandles(const platform::Point& p) const {
  const auto inSquare = [&](float x, float y) {
    const std::int32_t h = NearPixel(x), v = NearPixel(y);
    // The upper bounds are exclusive, so each square takes in offsets −7 to +6, 14 pixels a side.
    return p.h >= h - 7 && p.h < h + 7 && p.v >= v - 7 && p.v < v + 7;
  };
  return inSquare(centerX + lineDirection.x, centerY + lineDirection.y) ||
         inSquare(centerX + spacingVector.x, centerY + spacingVector.y) ||
         inSquare(centerX - spacingVector.x, centerY - spacingVector.y);
}

bool TLineMask::InMask(const platform::Point& p) const {
  if (HitHandles(p)) return true;
  // The distance across the lines to the nearest one of −N … N (lines taken as infinite).
  const MaskVector d = lineDirection;
  // (nx, ny) is the unit normal to the lines. The starting value (1, 0) serves vertical lines and
  // also a zero direction, which matches Draw.
  double nx = 1, ny = 0;
  if (d.x != 0 && d.y == 0) {
    nx = 0, ny = 1;
  } else if (d.x != 0) {
    const double len = std::hypot(d.x, d.y);
    nx = -d.y / len, ny = d.x / len;
  }
  const double step = (spacingVector.x * nx + spacingVector.y * ny) / lineCount;
  const double t = (p.h - centerX) * nx + (p.v - centerY) * ny;
  const auto n = static_cast<double>(LineIndexLimit());
  const double j = n > 0 && step != 0 ? std::clamp(std::round(t / step), -n, n) : 0.0;
  const double off = t - j * step;
  const double reach = lineWidth + 6.0;
  return off * off <= reach * reach;
}

void TLineMask::EditMask(const platform::Point& p) {
  const bool shift = platform::ShiftKeyDown();
  const long step = shift ? -1 : 1;
  long count = lineCount;
  if (NearDistance2(p.h, p.v, centerX + spacingVector.x, centerY + spacingVector.y) < 10) count += step;
  if (NearDistance2(p.h, p.v, centerX - spacingVector.x, centerY - spacingVector.y) < 10) count += step;
  if (NearDistance2(p.h, p.v, centerX + lineDirection.x, centerY + lineDirection.y) < 10)
    lineWidth = std::max(1.0f, lineWidth + (shift ? -1.0f : 1.0f));
  // Shift on a single line asks for 0, which the clamp turns back into 1 so that SetLineCount
  // accepts it.
  SetLineCount(std::clamp(count, 1L, 32767L));
  RefreshOptionWindow();
}

void TLineMask::Modify(const platform::Point& p) {
  enum class Handle { kNone, kDirection, kPlus, kMinus };
  Handle handle = Handle::kNone;
  if (NearDistance2(p.h, p.v, centerX + lineDirection.x, centerY + lineDirection.y) < 10)
    handle = Handle::kDirection;
  else if (NearDistance2(p.h, p.v, centerX + spacingVector.x, centerY + spacingVector.y) < 10)
    handle = Handle::kPlus;
  else if (NearDistance2(p.h, p.v, centerX - spacingVector.x, centerY - spacingVector.y) < 10)
    handle = Handle::kMinus;
  if (handle == Handle::kNone) return;
  // The spacing handles move along the spacing vector as it lay when the drag began.
  const MaskVector s0 = spacingVector;
  // A vertical spacing vector also gets slope 0, so the drag below must test s0.x before it tests
  // the slope.
  const float slope = s0.x != 0 ? s0.y / s0.x : 0;
  double lastX = p.h, lastY = p.v;
  Drag([&](double x, double y) {
    float dx = static_cast<float>(x - lastX), dy = static_cast<float>(y - lastY);
    // Stored before the early return of the direction handle, because each call applies only the
    // movement since the last one.
    lastX = x, lastY = y;
    if (handle == Handle::kDirection) {
      lineDirection.x += dx;
      lineDirection.y += dy;
      // The spacing itself is unchanged, so the lines turn without moving closer or further apart.
      TurnSpacingVector();
      return;
    }
    // This handle mirrors the stored vector, so its movement counts with the opposite sign.
    if (handle == Handle::kMinus) dx = -dx, dy = -dy;
    if (s0.x == 0) {
      spacingVector.y += dy;
    } else if (slope == 0) {
      // The larger component follows the mouse and the other is derived from the slope, so the
      // division is never by a small number. With slope 2, moving y from 20 to 26 takes x from 10
      // to 13.
      spacingVector.x += dx;
    } else if (std::abs(slope) >= 1) {
      spacingVector.y += dy;
      spacingVector.x = spacingVector.y / slope;
    } else {
      spacingVector.x += dx;
      spacingVector.y = slope * spacingVector.x;
    }
    spacing = std::hypot(spacingVector.x, spacingVector.y) / static_cast<float>(lineCount);
  });
}

std::unique_ptr<TArray> TLineMask::GetMask(const TImage& image) const {
  return std::make_unique<TArray>(
      LineMaskArray(MaskGridOf(image), maskType, lineDirection, spacingVector, lineCount, lineWidth));
}

std::string TLineMask::InfoText(CalibrationUnit unit, double scale) const {
  const std::string u = InfoUnit(unit);
  if (u.empty()) return {};
  // One line's spacing in calibrated units: vector (30, 40), scale 0.2 and count 5 give 50 · 0.2 /
  // 5 = 2.
  const double length =
      static_cast<float>(std::hypot(static_cast<double>(spacingVector.x), static_cast<double>(spacingVector.y)) * scale /
                         lineCount);
  // Window y grows downward, so it is negated to make angles run counterclockwise: direction (50,
  // −50) reads as 45 degrees.
  const double angle = std::atan2(-lineDirection.y, lineDirection.x) * 180.0 / std::numbers::pi;
  return "Line Mask: \nSpacing = " + Fixed(length, InfoDecimals(length)) + " " + u + " \nGa = " + Fixed(angle, 2) +
         " Deg";
}
