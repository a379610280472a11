/*
 * Keeps a line as two float ends, derives its rectangle, hit region and info text from them, and
 * lets the mouse draw, stretch or move it. A drag runs in a fixed order: ConvertEnds(true),
 * TrackBand with a step that changes the ends, ConvertEnds(false), then the rebuilding of
 * rectangle and region, which FinishDrag does for existing lines. During the drag the same four
 * fields hold window coordinates, so code that expects object coordinates must not read them
 * without converting first. Without a host window the conversions and redraw requests do nothing.
 */
#include "imagewindow/TLine.h"

#include "app/ui/TDisplayWindow.h"
#include "imagewindow/ObjectPixels.h"

#include "app/TObjectInfo.h"
#include "app/TObjectWindow.h"
#include "app/ui/CSelection.h"
#include "app/ui/FPoint.h"
#include "app/ui/TCursorWindow.h"
#include "app/ui/TWindow.h"
#include "image/TImage.h"
#include "numeric/Rounding.h"
#include "platform/ui/Events.h"
#include "platform/ui/PlatformWindow.h"
#include "platform/ui/Port.h"

#include <algorithm>
#include <memory>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

using platform::MakeRect;
using platform::Point;
using platform::Rect;

constexpr platform::FourCharCode kImageWindowType = platform::FourChar("iwnd");


// QuickDraw's point-in-rectangle rule: left and top inside, right and bottom outside.
bool PointIn(float x, float y, const Rect& r) {
  return x >= static_cast<float>(r.left) && x < static_cast<float>(r.right) &&
         y >= static_cast<float>(r.top) && y < static_cast<float>(r.bottom);
}


// Draw paints these squares and the hit tests use them too, so a change of size alters both
// together.
Rect HandleSquare(float x, float y) { return MakeRect(NearPixel(x - 4), NearPixel(y - 4), NearPixel(x + 4), NearPixel(y + 4)); }

const char* UnitText(int unitCode) {
  switch (unitCode) {
    case 1: return "\u00c5";
    case 2: return "nm";
    case 3: return "1/Px";
    case 4: return "1/\u00c5";
    case 5: return "1/nm";
    default: return "";
  }
}

}  // namespace

platform::Rect UnboundedRect() { return MakeRect(-32767, -32767, 32767, 32767); }

TSnappedEnd SnapLineEnd(float x1, float y1, float mx, float my) {
  // dx = 0 is settled before the division. From (0, 0), the mouse at (10, 3) has ratio 0.3 and
  // gives (10, 0); (10, -20) has ratio 2 and gives (0, -20); (10, -8) has ratio 0.8 and gives (10,
  // -10).
  const auto dx = static_cast<float>(TruncPixel(mx - x1));
  const auto dy = static_cast<float>(TruncPixel(my - y1));
  if (dx == 0) return {LineSnap::kVertical, x1, my};
  const float r = std::abs(dy / dx);
  if (r < 0.5f) return {LineSnap::kHorizontal, mx, y1};
  if (r > 1.5f) return {LineSnap::kVertical, x1, my};
  return {LineSnap::kDiagonal, x1 + dx, y1 + std::abs(dx) * (dy >= 0 ? 1.0f : -1.0f)};
}

// ---- Construction --------------------------------------------------------------------------

void TLine::TakeWindowSettings(const platform::Rect* givenBounds) {
  // Reset first, so a line on another kind of window, or on an image window showing no image,
  // measures in plain pixels.
  unitCode = 0;
  calibrationScale = 1.0f;
  if (mHostWindow != nullptr && mHostWindow->WindowType() == kImageWindowType)
    if (const TImage* image = mHostWindow->ShownImage()) {
      calibrationScale = image->mXScale;
      // The enum's numeric value becomes the code, so its order must agree with UnitText and with
      // the test in InfoText that takes 3 and up as reciprocal.
      unitCode = static_cast<int>(image->mCalibrationUnit);
    }
  bounds = mHostWindow != nullptr ? mHostWindow->GetImageWindowRect() : UnboundedRect();
  if (givenBounds != nullptr) bounds = *givenBounds;
}

TLine::TLine(float ax1, float ay1, float ax2, float ay2, TWindow* window, const platform::Rect* givenBounds)
    : mHostWindow(window) {
  mWindow = dynamic_cast<TObjectWindow*>(window);
  SetInfo("Line");
  mObjectType = kLineType;
  TakeWindowSettings(givenBounds);
  // The ends are not stored in this case: they stay 0, with no region built and the line not
  // selected. Callers have to look at isValid.
  if (ax1 == ax2 && ay1 == ay2) {
    isValid = false;
    return;
  }
  isValid = true;
  x1 = ax1;
  y1 = ay1;
  x2 = ax2;
  y2 = ay2;
  SetRectFromEnds();
  BuildRegion(4);
  mSelected = true;
}

TLine::TLine(const platform::Point& start, TWindow* window, platform::RGBColor lineColor,
             const platform::Rect* givenBounds)
    : color(lineColor), mHostWindow(window) {
  mWindow = dynamic_cast<TObjectWindow*>(window);
  SetInfo("Line");
  mObjectType = kLineType;
  TakeWindowSettings(givenBounds);
  x1 = x2 = static_cast<float>(start.h);
  y1 = y2 = static_cast<float>(start.v);
  // The mouse position and the tracking steps are in window coordinates, so the ends must be
  // converted before either is used. The whole drag then runs inside this constructor.
  ConvertEnds(true);
  if (mHostWindow != nullptr && mHostWindow->PlatformWindow() != nullptr) {
    const Point mouse = platform::GetMouse(*mHostWindow->PlatformWindow());
    x2 = static_cast<float>(mouse.h);
    y2 = static_cast<float>(mouse.v);
  }
  TrackBand(true, [&](Point mouse) {
    FollowMouse(mouse);
    WriteInfoConverted();
  });
  // Valid from 4 window pixels up.
  isValid = (x1 != x2 || y1 != y2) && std::hypot(x2 - x1, y2 - y1) >= 4;
  // This must follow the length test, which counts screen pixels: ends 3 apart across and 4 down
  // have length 5 and pass, whatever the zoom.
  ConvertEnds(false);
  if (isValid) {
    SetRectFromEnds();
    // Both coordinates are swapped so that the pairs stay together. A vertical line keeps the
    // order in which it was drawn.
    if (x1 > x2) {
      std::swap(x1, x2);
      std::swap(y1, y2);
    }
    BuildRegion(8);
    mSelected = true;
  }
  WriteLineInfo();
}

TLine::TLine(const TLine* source) : TObject(source) {
  x1 = source->x1;
  y1 = source->y1;
  x2 = source->x2;
  y2 = source->y2;
  width = source->width;
  color = source->color;
  isValid = source->isValid;
  unitCode = source->unitCode;
  calibrationScale = source->calibrationScale;
  objectRegion = source->objectRegion;
  SetInfo(std::make_unique<TObjectInfo>("Line"));
  mObjectType = kLineType;
  // The limit stays open until a mouse press on an image window takes the bounds from that window.
  // The host window stays null until SetWindow.
  bounds = UnboundedRect();
}

TLine* TLine::Copy() const { return new TLine(this); }

void TLine::SetWindow(TObjectWindow* window) {
  TObject::SetWindow(window);
  // The host pointer has to change together with the base class's window, since conversions, port
  // and redraws all go through it. It becomes null if the new window is not a TWindow.
  mHostWindow = dynamic_cast<TWindow*>(window);
}

// ---- Geometry ------------------------------------------------------------------------------

void TLine::SetRectFromEnds() {
  // Ends (10, 20) and (30, 5) give left 6, top 1, right 34 and bottom 24. The order of the ends
  // does not matter.
  mObjectRect = MakeRect(std::min(TruncPixel(x1), TruncPixel(x2)) - 4, std::min(TruncPixel(y1), TruncPixel(y2)) - 4,
                         std::max(TruncPixel(x1), TruncPixel(x2)) + 4, std::max(TruncPixel(y1), TruncPixel(y2)) + 4);
}

void TLine::BuildRegion(float h) {
  const float dx = x2 - x1, dy = y2 - y1;
  const float length = std::hypot(dx, dy);
  // Without this exit a line of no length would divide by zero below; it gets an empty region.
  if (length == 0) {
    objectRegion = platform::TRegion();
    return;
  }
  // (nx, ny) is perpendicular to the line and h long. For (0, 0) to (10, 0) with h = 4 it is (0,
  // -4), and the corners are (0, -4), (0, 4), (10, 4) and (10, -4). They must run round the
  // outline, or the polygon would cross itself.
  const float nx = dy / length * h, ny = -dx / length * h;
  objectRegion = platform::TRegion::FromPolygon({{TruncPixel(x1 + nx), TruncPixel(y1 + ny)},
                                                 {TruncPixel(x1 - nx), TruncPixel(y1 - ny)},
                                                 {TruncPixel(x2 - nx), TruncPixel(y2 - ny)},
                                                 {TruncPixel(x2 + nx), TruncPixel(y2 + ny)}});
}

void TLine::Set(float ax1, float ay1, float ax2, float ay2) {
  x1 = ax1;
  y1 = ay1;
  x2 = ax2;
  y2 = ay2;
  BuildRegion(8);
}

void TLine::ConvertEnds(bool toScreen) {
  // Nothing records which coordinates the ends are in, so calls must alternate: converting twice
  // in the same direction would misplace the line.
  if (mHostWindow == nullptr) return;
  FPoint a{x1, y1}, b{x2, y2};
  if (toScreen) {
    mHostWindow->ObjectToScreen(a);
    mHostWindow->ObjectToScreen(b);
  } else {
    mHostWindow->ScreenToObject(a);
    mHostWindow->ScreenToObject(b);
  }
  x1 = a.h;
  y1 = a.v;
  x2 = b.h;
  y2 = b.v;
}

float TLine::GetLength(bool convert) const {
  FPoint a{x1, y1}, b{x2, y2};
  if (convert && mHostWindow != nullptr) {
    mHostWindow->ScreenToObject(a);
    mHostWindow->ScreenToObject(b);
  }
  return std::hypot(b.h - a.h, b.v - a.v);
}

float TLine::GetAngle() const {
  // A is the end with the smaller x (end 2 when both are equal), B the other.
  // (The window's conversion, a shift and one positive factor, would not change the angle.)
  FPoint a = x1 < x2 ? FPoint{x1, y1} : FPoint{x2, y2};
  FPoint b = x1 < x2 ? FPoint{x2, y2} : FPoint{x1, y1};
  if (x1 == x2) a = b = FPoint{x2, y2};
  const float dx = b.h - a.h, dy = b.v - a.v;
  if (x1 == x2 || dx == 0) return 90.0f;
  if (dy == 0) return 0.0f;
  if (dx == dy) return -45.0f;
  // Starting from the left end keeps dx positive and the result between -90 and 90. Since y grows
  // downwards the sign is turned: (0, 0) to (10, -10) gives 45.
  return static_cast<float>(RadToDegree(-std::atan2(static_cast<double>(dy), static_cast<double>(dx))));
}

bool TLine::InHandles(const platform::Point& p) const {
  return HandleSquare(x1, y1).Contains(p) || HandleSquare(x2, y2).Contains(p);
}

// The region stops at the ends, so the outer halves of the handle squares need their own test.
bool TLine::InObject(const platform::Point& p) const { return InHandles(p) || objectRegion.Contains(p); }

bool TLine::InRect(const platform::Rect& r) const {
  // Compares bounding boxes, so a slanted line can count as inside although the rectangle touches
  // just an empty corner of its box. Boxes that merely share an edge do not overlap.
  const Rect o = mObjectRect;
  return o.left < r.right && r.left < o.right && o.top < r.bottom && r.top < o.bottom;
}

// ---- Drawing -------------------------------------------------------------------------------

void TLine::Plot(platform::TPort& port) {
  port.ForeColor(color);
  port.MoveTo(TruncPixel(x1), TruncPixel(y1));
  port.LineTo(TruncPixel(x2), TruncPixel(y2));
  port.ForeColor(platform::kBlack);
}

void TLine::Draw(platform::TPort& port, bool) {
  port.ForeColor(color);
  port.MoveTo(NearPixel(x1), NearPixel(y1));
  port.LineTo(NearPixel(x2), NearPixel(y2));
  if (mSelected) {
    port.ForeColor(platform::kGreen);
    port.PaintRect(HandleSquare(x1, y1));
    port.PaintRect(HandleSquare(x2, y2));
  }
  port.ForeColor(platform::kBlack);
}

platform::TPort* TLine::WindowPort() const {
  if (mHostWindow == nullptr || mHostWindow->PlatformWindow() == nullptr) return nullptr;
  return &mHostWindow->PlatformWindow()->Port();
}

// ---- Info ----------------------------------------------------------------------------------

std::string TLine::InfoText(const char* caption, bool ruler) const {
  // Guards the format choice below: a code outside 0 to 5 gives an empty text.
  if (unitCode < 0 || unitCode > 5) return {};
  const float length = GetLength(false);
  const float angle = GetAngle();
  const long ax = numeric::near(x1), ay = numeric::near(y1), bx = numeric::near(x2), by = numeric::near(y2);
  char text[256];
  if (unitCode == 0) {
    std::snprintf(text, sizeof text,
                  ruler ? "%s=%.1f Angle=%.2f\nx1,y1 = %ld,%ld\nx2,y2 = %ld,%ld"
                        : "%s=%.1f \nAngle=%.2f\nx1,y1 = %ld,%ld\nx2,y2 = %ld,%ld",
                  caption, length, angle, ax, ay, bx, by);
  } else {
    const bool reciprocal = unitCode >= 3;
    // All four formats take the same arguments in the same order, so a change to one must keep to
    // that. A length of 50 with scale 0.2 and code 2 begins "Line=10.0nm(50.0Px)".
    const char* format =
        reciprocal ? (ruler ? "%s=%.2f %s(%.1fPx) \nAngle = %.2f\nx1,y1 = %ld,%ld\nx2,y2 = %ld,%ld"
                            : "%s=%.2f %s(%.1fPx) \nAngle=%.2f\nx1,y1 = %ld,%ld\nx2,y2 = %ld,%ld")
                   : (ruler ? "%s=%.1f%s(%.1fPx) \nAngle = %.2f\nx1,y1 = %ld,%ld\nx2,y2 = %ld,%ld"
                            : "%s=%.1f%s(%.1fPx) \nAngle=%.2f\nx1,y1 = %ld,%ld\nx2,y2 = %ld,%ld");
    std::snprintf(text, sizeof text, format, caption, length * calibrationScale, UnitText(unitCode),
                  length, angle, ax, ay, bx, by);
  }
  return text;
}

std::string TLine::GetObjectInfoText() const { return InfoText("Line", false); }

void TLine::ShowInfo() { WriteLineInfo(); }
void TLine::WriteLineInfo() { WriteObjectInfo(this); }

void TLine::WriteInfoConverted() {
  // The info text reads the ends as object coordinates, so they are converted for the call and
  // then turned back for the tracking to go on.
  ConvertEnds(false);
  WriteLineInfo();
  ConvertEnds(true);
}

void TLine::TrackBand(bool grayPattern, const std::function<void(platform::Point)>& step) {
  platform::TPort* port = WindowPort();
  std::shared_ptr<const platform::TPort::TState> saved;
  if (port != nullptr) {
    saved = port->SaveState();
    if (grayPattern) port->PenPattern(platform::kGrayPattern);
    port->PenMode(platform::TransferMode::Xor);
    // Exclusive-or drawing erases a line when it is plotted again with the same ends. Nothing but
    // the step may change the ends between two plots, or traces stay on the screen.
    Plot(*port);
  }
  TrackMouseMoves(mHostWindow, [&](Point mouse) {
    if (port != nullptr) Plot(*port);
    step(mouse);
    if (port != nullptr) Plot(*port);
  });
  if (port != nullptr) {
    // The last plot erases the band and must come before the state is restored, while the pen is
    // still in exclusive-or mode.
    Plot(*port);
    port->RestoreState(*saved);
  }
}

void TLine::TrackMove(const platform::Point& p, const platform::Rect& limit) {
  Point previous = p;
  // The pressed point arrives in object coordinates but is subtracted from window positions, so it
  // is converted first.
  if (mHostWindow != nullptr) mHostWindow->ObjectToScreen(previous);
  ConvertEnds(true);
  TrackBand(false, [&](Point mouse) {
    const auto dx = static_cast<float>(mouse.h - previous.h), dy = static_cast<float>(mouse.v - previous.v);
    // A refused step is lost, not saved up.
    previous = mouse;
    // Both ends are tested before either moves, which keeps the length and angle unchanged.
    if (PointWithin(x1 + dx, y1 + dy, limit) && PointWithin(x2 + dx, y2 + dy, limit)) {
      x1 += dx;
      y1 += dy;
      x2 += dx;
      y2 += dy;
    }
    WriteInfoConverted();
  });
}

void TLine::FinishDrag(const platform::Rect& oldRect) {
  ConvertEnds(false);
  isValid = x1 != x2 || y1 != y2;
  if (!isValid) return;
  SetRectFromEnds();
  if (x1 > x2) {
    std::swap(x1, x2);
    std::swap(y1, y2);
  }
  BuildRegion(8);
  // The old rectangle is included so that the line also disappears from where it was.
  UpdateOnWindow(platform::UnionRect(mObjectRect, oldRect));
}

void TLine::UpdateOnWindow(const platform::Rect& area) {
  if (mHostWindow != nullptr) mHostWindow->Update(area);
}

// ---- Mouse ---------------------------------------------------------------------------------

bool TLine::FollowMouse(const platform::Point& mouse) {
  const auto mx = static_cast<float>(mouse.h), my = static_cast<float>(mouse.v);
  if (!platform::ShiftKeyDown()) {
    // A mouse outside the bounds leaves the end at its last accepted place.
    if (!PointIn(mx, my, bounds)) return false;
    x2 = mx;
    y2 = my;
    return true;
  }
  const TSnappedEnd end = SnapLineEnd(x1, y1, mx, my);
  const bool changed = end.snap == LineSnap::kHorizontal ? end.x != x2
                       : end.snap == LineSnap::kVertical ? end.y != y2
                                                         : (end.x != x2 || end.y != y2);
  // On the diagonal the end can lie away from the mouse, so the end itself is tested: from (0, 0),
  // a mouse at (10, 8) puts it at (10, 10).
  const bool inside = end.snap == LineSnap::kDiagonal ? PointIn(end.x, end.y, bounds) : PointIn(mx, my, bounds);
  if (!changed || !inside) return false;
  x2 = end.x;
  y2 = end.y;
  return true;
}

void TLine::DoMouseDown(const platform::Point& p) {
  if (mHostWindow != nullptr && mHostWindow->WindowType() == kImageWindowType)
    bounds = mHostWindow->GetImageWindowRect();
  // FollowMouse moves end 2, so a press on end 1 swaps the ends and the test below then succeeds.
  // FinishDrag puts the left end first again.
  if (HandleSquare(x1, y1).Contains(p)) {
    std::swap(x1, x2);
    std::swap(y1, y2);
  }
  if (HandleSquare(x2, y2).Contains(p)) {
    Select(true);
    const Rect oldRect = mObjectRect;
    UpdateOnWindow(mObjectRect);
    ConvertEnds(true);
    TrackBand(true, [&](Point mouse) {
      FollowMouse(mouse);
      WriteInfoConverted();
    });
    FinishDrag(oldRect);
  }
  WriteLineInfo();
}

bool TLine::DoMouseDown(const platform::Point& p, ToolType, bool) {
  if (!mSelected) return false;
  if (mHostWindow != nullptr && mHostWindow->WindowType() == kImageWindowType)
    bounds = mHostWindow->GetImageWindowRect();
  const Rect oldRect = mObjectRect;
  UpdateOnWindow(mObjectRect);
  // TrackMove leaves the ends in window coordinates, so FinishDrag has to follow it directly.
  TrackMove(p, bounds);
  FinishDrag(oldRect);
  WriteLineInfo();
  return true;
}

void TLine::Shift(int dh, int dv) {
  // Here the ends are in object coordinates, so on an image window the limit is the image's own
  // size instead of the bounds used for dragging.
  Rect limits = bounds;
  if (mHostWindow != nullptr && mHostWindow->WindowType() == kImageWindowType)
    if (const TImage* image = mHostWindow->ShownImage())
      limits = MakeRect(0, 0, static_cast<std::int32_t>(image->mData->mWidth),
                        static_cast<std::int32_t>(image->mData->mHeight));
  ShiftEndsWithin(dh, dv, limits);
  WriteLineInfo();
}

bool TLine::ShiftEndsWithin(int dh, int dv, const Rect& limits) {
  const auto fx = static_cast<float>(dh), fy = static_cast<float>(dv);
  if (!PointWithin(x1 + fx, y1 + fy, limits) || !PointWithin(x2 + fx, y2 + fy, limits)) return false;
  // The shift is in whole pixels, so the rectangle and region can be moved instead of rebuilt, and
  // the region keeps the width it was made with.
  mObjectRect = MakeRect(mObjectRect.left + dh, mObjectRect.top + dv, mObjectRect.right + dh,
                         mObjectRect.bottom + dv);
  objectRegion = objectRegion.Translated(dh, dv);
  x1 += fx;
  y1 += fy;
  x2 += fx;
  y2 += fy;
  return true;
}

void InstallLineObjectTool() {
  TDisplayLineTool tool;
  tool.drag = [](TDisplayWindow& window, platform::Point start) -> TObject* {
    // The constructor returns when the button is released. A line that is too short is deleted
    // here and reported as null; a valid one passes to the caller.
    auto line = std::make_unique<TLine>(start, &window, platform::kBlack, nullptr);
    if (!line->isValid) return nullptr;
    return line.release();
  };
  InstallDisplayLineTool(std::move(tool));
}
