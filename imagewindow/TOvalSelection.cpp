/*
 * Keeps an elliptical selection, possibly rotated, that can be moved, stretched along either axis
 * and turned. The semi-axes, mSelectionRect and the region are in image units, while mScreenRect
 * and the handles are in window units. An edit changes mScreenRect, the axes or the angle;
 * SetEnclosingRectangle then rebuilds the region and all rectangles from them, and
 * SetActiveHandles places the handles from the new mScreenRect. That order matters, since each
 * step reads what the one before it wrote.
 */
#include "imagewindow/TOvalSelection.h"
#include "imagewindow/ObjectPixels.h"

#include "app/ui/CSelection.h"
#include "app/ui/FPoint.h"
#include "app/ui/TWindow.h"
#include "numeric/Rounding.h"
#include "platform/ui/Events.h"
#include "platform/ui/Port.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>

namespace {

using platform::MakeRect;
using platform::Point;
using platform::Rect;

constexpr int kOutlinePoints = 100;


std::vector<Point> Rounded(const std::vector<FPoint>& points) {
  std::vector<Point> rounded;
  rounded.reserve(points.size());
  for (const FPoint& p : points) rounded.push_back({NearPixel(p.h), NearPixel(p.v)});
  return rounded;
}

// The point of the ellipse at parameter t.
FPoint EllipsePoint(float cx, float cy, float a, float b, float theta, float t) {
  // Scales the unit circle by a and b, then rotates it by theta. Since v grows downwards, a
  // positive angle turns clockwise on screen: a = 10 and theta = 90° put the point for t = 0 at 10
  // below the centre.
  const float c = std::cos(theta), s = std::sin(theta);
  const float ca = a * std::cos(t), sb = b * std::sin(t);
  return {cx + ca * c - sb * s, cy + ca * s + sb * c};
}

}  // namespace

TOvalSelection::TOvalSelection(TWindow* window, const platform::Rect* limit) : TSelection(window, limit) {
  mObjectType = kOvalType;
}

TOvalSelection::TOvalSelection(const platform::Rect& rect, TWindow* window) : TSelection(rect, window) {
  mObjectType = kOvalType;
  SetAxes();
  SetEnclosingRectangle();
  SetActiveHandles();
}

void TOvalSelection::SetAxes() {
  // Takes the full width and height as the axes, so 40 × 20 gives 20 and 10. This fits only an
  // unrotated ellipse, because for a turned one the rectangle is merely its enclosing box;
  // DragAxis and Rotate therefore do not come through here.
  semiAxisA = static_cast<float>(mSelectionRect.Width()) * 0.5f;
  semiAxisB = static_cast<float>(mSelectionRect.Height()) * 0.5f;
}

// The scale applies to the axes only, so the centre must already be in the target coordinates. The
// points stop one step short of the start, and whoever draws them has to close the outline.
std::vector<FPoint> TOvalSelection::OutlinePoints(float cx, float cy, float scale) const {
  std::vector<FPoint> points;
  points.reserve(kOutlinePoints);
  const float theta = DegreeToRad(rotationAngle);
  const float step = 2 * std::numbers::pi_v<float> / kOutlinePoints;
  float t = 0;
  for (int i = 0; i < kOutlinePoints; ++i) {
    points.push_back(EllipsePoint(cx, cy, semiAxisA * scale, semiAxisB * scale, theta, t));
    t += step;
  }
  return points;
}

void TOvalSelection::SetEnclosingRectangle() {
  // The centre comes from mScreenRect and not from mSelectionRect, so a caller that moves the
  // ellipse must have updated mScreenRect first.
  FPoint centre{static_cast<float>(mScreenRect.left + mScreenRect.right) * 0.5f,
                static_cast<float>(mScreenRect.top + mScreenRect.bottom) * 0.5f};
  if (Window() != nullptr) Window()->ScreenToObject(centre);
  const std::vector<FPoint> points = OutlinePoints(centre.h, centre.v, 1.0f);
  mObjectRegion = platform::TRegion::FromPolygon(Rounded(points));
  float minX = points[0].h, maxX = points[0].h, minY = points[0].v, maxY = points[0].v;
  for (const FPoint& p : points) {
    minX = std::min(minX, p.h);
    maxX = std::max(maxX, p.h);
    minY = std::min(minY, p.v);
    maxY = std::max(maxY, p.v);
  }
  // The box of the turned outline, not of the axes: semi-axes 20 and 10 at 90° give a box about 20
  // wide and 40 high. The fractions are cut off here, whereas the region uses rounded points.
  mSelectionRect = MakeRect(static_cast<std::int32_t>(minX), static_cast<std::int32_t>(minY),
                            static_cast<std::int32_t>(maxX), static_cast<std::int32_t>(maxY));
  mObjectRect = mSelectionRect;
  // Derived again from the whole-number image rectangle, so that both rectangles describe the same
  // box.
  mScreenRect = mSelectionRect;
  SelectionToScreen(mScreenRect);
}

bool TOvalSelection::IsInside(const platform::Point& pixel) const { return mObjectRegion.Contains(pixel); }

bool TOvalSelection::IsInSelection(const platform::Point& where) {
  Point q = where;
  if (Window() != nullptr) Window()->ScreenToObject(q);
  // Two coordinate systems are in use: the region is tested with the converted q, the screen
  // rectangle and handles with the original point. A selected ellipse takes presses anywhere
  // inside its region or box.
  if (mObjectRegion.Contains(q) && mSelected) return true;
  if (mScreenRect.Contains(where) && mSelected) return true;
  for (const Rect& handle : mHandles)
    if (handle.Contains(where)) {
      Select(true);
      return true;
    }
  // An unselected ellipse responds to its handles or to a band of 4 image units on both sides of
  // the outline, not to its middle. A hit also selects it, so this test changes state.
  if (mObjectRegion.Inset(-4, -4).Contains(q) && !mObjectRegion.Inset(4, 4).Contains(q)) {
    Select(true);
    return true;
  }
  return false;
}

void TOvalSelection::SetActiveHandles() {
  const Rect& r = mScreenRect;
  // An ellipse without extent gets empty handles, which DrawSelection skips.
  if (r.Width() == 0 || r.Height() == 0) {
    mHandles.fill(Rect{});
    return;
  }
  // Runs before the loop because entries 4 to 7 are then overwritten: the base works without the
  // ellipse's axes, and the ends of a turned ellipse's axes do not lie at the middle of its box's
  // sides.
  TSelection::SetActiveHandles();
  const float m = Window() != nullptr ? static_cast<float>(Window()->Zoom()) : 1.0f;
  const float cx = static_cast<float>(r.left + r.right) * 0.5f, cy = static_cast<float>(r.top + r.bottom) * 0.5f;
  const float theta = DegreeToRad(rotationAngle);
  const float half = std::numbers::pi_v<float> / 2;
  // Top, left, bottom, right lie on the ellipse at t = −π/2, π, π/2 and 0.
  const float parameters[4] = {-half, std::numbers::pi_v<float>, half, 0.0f};
  for (int i = 0; i < 4; ++i) {
    // The centre is in window units already, while the axes are in image units and need the zoom.
    const FPoint p = EllipsePoint(cx, cy, semiAxisA * m, semiAxisB * m, theta, parameters[i]);
    mHandles[static_cast<std::size_t>(4 + i)] =
        MakeRect(static_cast<std::int32_t>(p.h - 3), static_cast<std::int32_t>(p.v - 3),
                 static_cast<std::int32_t>(p.h + 3), static_cast<std::int32_t>(p.v + 3));
  }
}

// ---- Drawing -------------------------------------------------------------------------------

void TOvalSelection::FrameOutline(platform::TPort& port, bool inImagePixels) {
  const Rect& box = inImagePixels ? mSelectionRect : mScreenRect;
  // Only at angle 0 does the box belong to the ellipse itself. Otherwise it just supplies the
  // centre, and the outline is drawn as a closed polygon of the computed points.
  if (rotationAngle == 0) {
    port.FrameOval(box);
    return;
  }
  const float scale = inImagePixels || Window() == nullptr ? 1.0f : static_cast<float>(Window()->Zoom());
  const std::vector<Point> points = Rounded(OutlinePoints(static_cast<float>(box.left + box.right) * 0.5f,
                                                          static_cast<float>(box.top + box.bottom) * 0.5f, scale));
  port.MoveTo(points[0].h, points[0].v);
  for (std::size_t i = 1; i < points.size(); ++i) port.LineTo(points[i].h, points[i].v);
  port.LineTo(points[0].h, points[0].v);
}

void TOvalSelection::Draw(platform::TPort& port, bool) {
  const auto saved = port.SaveState();
  port.PenSize(2, 2);
  // Exclusive-or drawing lets a second call with an unchanged shape take the outline away again.
  port.PenMode(platform::TransferMode::Xor);
  port.PenPattern(platform::kGrayPattern);
  FrameOutline(port, false);
  port.PenNormal();
  if (mSelected) DrawHandles(port);
  port.RestoreState(*saved);
}

void TOvalSelection::DrawSelection(platform::TPort& port, bool inImagePixels) {
  // The window rectangle and handles are derived afresh from the image rectangle, so a zoom
  // changed since the last drawing is taken into account.
  mScreenRect = mSelectionRect;
  SelectionToScreen(mScreenRect);
  SetActiveHandles();
  mObjectRect = mSelectionRect;
  const auto saved = port.SaveState();
  port.PenNormal();
  port.ForeColor(platform::kRed);
  port.PenSize(2, 2);
  FrameOutline(port, inImagePixels);
  if (mSelected) {
    port.ForeColor(platform::kGreen);
    // Each handle is copied, so converting it to image pixels leaves the stored one in window
    // units for hit tests.
    for (Rect handle : mHandles) {
      if (handle.IsEmpty()) continue;
      if (inImagePixels) ScreenToSelection(handle);
      port.PaintRect(handle);
    }
  }
  port.ForeColor(platform::kBlack);
  port.RestoreState(*saved);
}

SelectionGeometry TOvalSelection::GetGeometry() const {
  SelectionGeometry geometry = TSelection::GetGeometry();
  geometry.semiAxisA = semiAxisA;
  geometry.semiAxisB = semiAxisB;
  geometry.angle = rotationAngle;
  return geometry;
}

// ---- Mouse ---------------------------------------------------------------------------------

void TOvalSelection::Shift(int dh, int dv) {
  TSelection::Shift(dh, dv);
  SetEnclosingRectangle();
  SetActiveHandles();
}

void TOvalSelection::Modify(const platform::Point& where) {
  if (!mSelected) return;
  PrepareMouse();
  {
    TClipScope clip(WindowPort(), mClipRegion.get());
    // While this is false Draw leaves out the handles. A handle under the point takes precedence;
    // only a press elsewhere in the box moves the selection.
    mSelected = false;
    if (!DragHandleAt(where) && mScreenRect.Contains(where)) Shift(where);
  }
  mSelected = true;
}

void TOvalSelection::Drag(const platform::Point& where) {
  TSelection::Drag(where);
  // The axes must be taken from the dragged rectangle before SetEnclosingRectangle replaces it
  // with the box of the outline.
  SetAxes();
  SetEnclosingRectangle();
  SetActiveHandles();
}

void TOvalSelection::Shift(const platform::Point& where) {
  RefreshLimit();
  TSelection::Shift(where);
  SetEnclosingRectangle();
  SetActiveHandles();
}

// Grows one semi-axis by the change in the mouse's distance from the centre, so it works at any
// rotation and does not jump when the press is slightly off the handle. At zoom 2, moving from 40
// to 50 window pixels away adds 5 image units.
void TOvalSelection::DragAxis(bool firstAxis, const platform::Point& where) {
  const float cx = static_cast<float>(mScreenRect.left + mScreenRect.right) * 0.5f;
  const float cy = static_cast<float>(mScreenRect.top + mScreenRect.bottom) * 0.5f;
  const float startA = semiAxisA, startB = semiAxisB;
  const float m = Window() != nullptr ? static_cast<float>(Window()->Zoom()) : 1.0f;
  DrawBand();
  const auto distance = [&](Point p) { return std::hypot(static_cast<float>(p.h) - cx, static_cast<float>(p.v) - cy); };
  float d = distance(where);
  TrackMouseMoves(Window(), [&](Point mouse) {
    const float now = distance(mouse);
    const float change = now - d;
    d = now;
    if (change == 0) return;
    // Removes the old band, so it must come before the axes or mScreenRect change; the call after
    // them draws the new one.
    DrawBand();
    float& grown = firstAxis ? semiAxisA : semiAxisB;
    float& other = firstAxis ? semiAxisB : semiAxisA;
    grown = std::max(0.0f, grown + change / m);
    const float grownStart = firstAxis ? startA : startB, otherStart = firstAxis ? startB : startA;
    // Shift keeps the proportions from the start of the drag: from 20 and 10, growing the first
    // axis to 30 makes the other 15. A start of 0 has no proportion and would divide by zero.
    if (platform::ShiftKeyDown() && grownStart > 0) other = grown * (otherStart / grownStart);
    // Ignores the rotation. For a turned ellipse only the centre of this box counts until
    // SetEnclosingRectangle works out the real one.
    mScreenRect = MakeRect(static_cast<std::int32_t>(cx - semiAxisA * m), static_cast<std::int32_t>(cy - semiAxisB * m),
                           static_cast<std::int32_t>(cx + semiAxisA * m), static_cast<std::int32_t>(cy + semiAxisB * m));
    DrawBand();
  });
  SetEnclosingRectangle();
  SetActiveHandles();
}

void TOvalSelection::DragRight(const platform::Point& where) { DragAxis(true, where); }
void TOvalSelection::DragLeft(const platform::Point& where) { DragAxis(true, where); }
void TOvalSelection::DragBottom(const platform::Point& where) { DragAxis(false, where); }
void TOvalSelection::DragTop(const platform::Point& where) { DragAxis(false, where); }

void TOvalSelection::RotateIfElliptic(const platform::Point& where) {
  // Turning a circle changes nothing visible, so its corner handles do nothing and the angle stays
  // as it is.
  if (semiAxisA == semiAxisB) return;
  Rotate(where);
  SetEnclosingRectangle();
  SetActiveHandles();
}

// The corner handles turn the ellipse; stretching is left to the four handles on the axes.
void TOvalSelection::DragTopLeft(const platform::Point& where) { RotateIfElliptic(where); }
void TOvalSelection::DragTopRight(const platform::Point& where) { RotateIfElliptic(where); }
void TOvalSelection::DragBottomLeft(const platform::Point& where) { RotateIfElliptic(where); }
void TOvalSelection::DragBottomRight(const platform::Point& where) { RotateIfElliptic(where); }

// Changes only the angle. The region, rectangles and handles are stale until the caller rebuilds
// them, as RotateIfElliptic does.
void TOvalSelection::Rotate(const platform::Point& where) {
  const float cx = static_cast<float>(mScreenRect.left + mScreenRect.right) * 0.5f;
  const float cy = static_cast<float>(mScreenRect.top + mScreenRect.bottom) * 0.5f;
  // The direction of a point about the centre [degrees, −180 to 180]; none at the centre itself.
  const auto direction = [&](Point p) -> std::optional<float> {
    const float dx = static_cast<float>(p.h) - cx, dy = static_cast<float>(p.v) - cy;
    if (dx == 0 && dy == 0) return std::nullopt;
    return static_cast<float>(RadToDegree(std::atan2(static_cast<double>(dy), static_cast<double>(dx))));
  };
  std::optional<float> previous = direction(where);
  DrawBand();
  TrackMouseMoves(Window(), [&](Point mouse) {
    const std::optional<float> now = direction(mouse);
    if (!now) return;
    // A press exactly on the centre has no direction, so the first move that has one becomes the
    // reference and turns nothing.
    if (!previous) {
      previous = now;
      return;
    }
    if (*now == *previous) return;
    DrawBand();
    // Adds up differences, so the angle is not held within ±180. Crossing the limit from 179 to
    // −179 adds −358, which draws the same ellipse as adding 2.
    rotationAngle += *now - *previous;
    previous = now;
    DrawBand();
  });
}
