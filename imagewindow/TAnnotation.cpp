/*
 * Builds, draws, hit-tests and shifts the marks laid over an image, and gives them their ids when
 * they join a window. Shapes are stored in image pixels while windowImageRect is in window
 * coordinates, so a limit taken from it is converted by WindowToImage before it meets a stored
 * point. Attaching sets the window, which refreshes that rectangle; the mouse drags refresh it
 * again when they begin. Bounds, handles and hit regions are derived from the shape and stored, so
 * whatever moves a shape has to bring them along. The Draw methods leave the port's foreground
 * colour black.
 */
#include "imagewindow/TAnnotation.h"

#include "app/TDisplayObjectList.h"
#include "app/ui/CSelection.h"
#include "app/ui/TWindow.h"
#include "imagewindow/ObjectPixels.h"
#include "imagewindow/TImageWindow.h"
#include "imagewindow/TLine.h"
#include "numeric/Rounding.h"
#include "platform/ui/Port.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

using platform::MakeRect;
using platform::Point;
using platform::Rect;

constexpr platform::RGBColor kAnnotationGreen{0, 65535, 0};

// A null colour selects the green default. The colour is copied, so the caller's object need not
// outlive the annotation.
platform::RGBColor ColorOr(const platform::RGBColor* color) { return color != nullptr ? *color : kAnnotationGreen; }

// The 8 × 8 square centred on (x, y).
Rect AnnotationHandle(int x, int y) { return MakeRect(x - 4, y - 4, x + 4, y + 4); }

// Counts bytes: a string of 300 keeps its first 255.
std::string AtMost255(const std::string& text) { return text.size() > 255 ? text.substr(0, 255) : text; }

}  // namespace

// ---- Common part ------------------------------------------------------------------------------

TAnnotation::TAnnotation(platform::FourCharCode annotationKind) : kind(annotationKind) {
  mObjectType = kAnnotationType;
  windowImageRect = UnboundedRect();
}

// Null both without a window and for a window that is not a TWindow, so callers have to test the
// result.
TWindow* TAnnotation::Host() const { return dynamic_cast<TWindow*>(mWindow); }

void TAnnotation::SetWindow(TObjectWindow* window) {
  // The base call comes first because RefreshImageRect reads mWindow.
  TObject::SetWindow(window);
  RefreshImageRect();
}

void TAnnotation::RefreshImageRect() {
  if (mWindow == nullptr) {
    windowImageRect = UnboundedRect();
    return;
  }
  // For a window of another class the stored rectangle stays as it was.
  if (const TWindow* host = Host()) windowImageRect = host->GetImageWindowRect();
}

void TAnnotation::RedrawOnWindow(const Rect& area) const {
  if (TWindow* host = Host()) host->Update(area);
}

void TAnnotation::WindowToImage(Rect& r) const {
  const TWindow* host = Host();
  if (host == nullptr) return;
  int w = 0, h = 0;
  host->GetImageSize(w, h);
  // The conversion overwrites r, so the window coordinates are kept for the border tests below.
  // Those tests need an exact match with windowImageRect, which must therefore be current when
  // this is called.
  const Rect before = r;
  host->ScreenToObject(r);
  if (before.left == windowImageRect.left) {
    r.right -= r.left;
    r.left = 0;
  }
  if (before.top == windowImageRect.top) {
    r.bottom -= r.top;
    r.top = 0;
  }
  // The far edges are pinned by moving the near one. In an image 512 high, a rectangle on the
  // bottom border that converts to top 300, bottom 511 becomes top 301, bottom 512: still 211
  // high, but flush with the border. These tests run after those for left and top, so they decide
  // when a rectangle touches both borders.
  if (before.bottom == windowImageRect.bottom) {
    r.top = h - (r.bottom - r.top);
    r.bottom = h;
  }
  if (before.right == windowImageRect.right) {
    r.left = w - (r.right - r.left);
    r.right = w;
  }
}

void AttachAnnotation(TImageWindow& window, TAnnotation* annotation) {
  window.AddDisplayObject(annotation);
  annotation->SetWindow(&window);
  // Counting the objects alone would give an id again after a removal.
  const long next = std::max<long>(window.DisplayObjects().Count(), window.mLastAnnotationId + 1);
  // The annotation is already in the list, so the count includes it. With 3 objects and a last id
  // of 5 the new id is 6; with 3 objects and a last id of 1 it is 3.
  annotation->id = static_cast<std::int32_t>(next);
  window.mLastAnnotationId = next;
  window.Update(annotation->GetObjectRect());
}

// Gives the first annotation with the id, or null when none has it. The list goes on owning the
// object returned.
TObject* TImageWindow::GetAnnotationWithID(long annotationId) const {
  for (int i = 0; i < mDisplayObjects->Count(); ++i) {
    TObject* object = mDisplayObjects->GetObject(i);
    if (object->GetObjectType() != TAnnotation::kAnnotationType) continue;
    if (const auto* annotation = dynamic_cast<const TAnnotation*>(object); annotation != nullptr && annotation->id == annotationId)
      return object;
  }
  return nullptr;
}

// ---- Lines and arrows -------------------------------------------------------------------------

TAnnotationLine::TAnnotationLine(int x1, int y1, int x2, int y2, const platform::RGBColor* lineColor)
    : TAnnotation(kLineKind), color(ColorOr(lineColor)), start{x1, y1}, end{x2, y2} {
  hasLength = start != end;
  if (hasLength) {
    // The margin of 4 makes the bounds cover the 8 × 8 handles centred on the end points. A line
    // without length gets neither bounds nor a band here.
    mObjectRect = MakeRect(std::min(x1, x2) - 4, std::min(y1, y2) - 4, std::max(x1, x2) + 4, std::max(y1, y2) + 4);
    BuildBand(4);
  }
}

// Makes the hit region a rectangle along the line, w to either side. (ux, uy) is the line's
// direction scaled to w, and (uy, -ux) is the same vector turned by 90°. From (0, 0) to (10, 0)
// with w = 4 the corners are (0, -4), (0, 4), (10, 4) and (10, -4). The band stops at the end
// points; beyond them InObject relies on the handles.
void TAnnotationLine::BuildBand(float w) {
  hitRegion = platform::TRegion();
  // Equal ends would divide by a zero length below; the region stays empty instead.
  if (start == end) return;
  const auto dx = static_cast<float>(end.h - start.h), dy = static_cast<float>(end.v - start.v);
  const float length = std::sqrt(dx * dx + dy * dy);
  const float ux = w * dx / length, uy = w * dy / length;
  const auto sx = static_cast<float>(start.h), sy = static_cast<float>(start.v);
  const auto ex = static_cast<float>(end.h), ey = static_cast<float>(end.v);
  hitRegion = platform::TRegion::FromPolygon({{TruncPixel(sx + uy), TruncPixel(sy - ux)},
                                              {TruncPixel(sx - uy), TruncPixel(sy + ux)},
                                              {TruncPixel(ex - uy), TruncPixel(ey + ux)},
                                              {TruncPixel(ex + uy), TruncPixel(ey - ux)}});
}

void TAnnotationLine::Set(int x1, int y1, int x2, int y2) {
  start = {x1, y1};
  end = {x2, y2};
  BuildBand(8);
}

void TAnnotationLine::SetObjectRect(const Rect& r) { Set(r.left, r.top, r.right, r.bottom); }

// Does not ask whether the line is selected, so the squares at the ends can be hit while they are
// not drawn.
bool TAnnotationLine::InHandles(const Point& p) const {
  return AnnotationHandle(start.h, start.v).Contains(p) || AnnotationHandle(end.h, end.v).Contains(p);
}

bool TAnnotationLine::InObject(const Point& p) const { return InHandles(p) || hitRegion.Contains(p); }

// Moves the line as a whole or not at all: if either end would leave the limits, the step is
// dropped rather than shortened, which keeps length and direction. Without a host the stored
// windowImageRect is the limit, unconverted.
void TAnnotationLine::Shift(int dh, int dv) {
  Rect limits = windowImageRect;
  if (Host() != nullptr) {
    // The image's extent in pixels.
    RefreshImageRect();
    limits = windowImageRect;
    // The full image rectangle lies on all four borders, so the snapping turns it into 0, 0,
    // width, height.
    WindowToImage(limits);
  }
  const Point a{start.h + dh, start.v + dv}, b{end.h + dh, end.v + dv};
  if (!limits.Contains(a) || !limits.Contains(b)) return;
  start = a;
  end = b;
  mObjectRect = MakeRect(mObjectRect.left + dh, mObjectRect.top + dv, mObjectRect.right + dh, mObjectRect.bottom + dv);
  hitRegion = hitRegion.Translated(dh, dv);
}

void TAnnotationLine::Plot(platform::TPort& port) const {
  port.ForeColor(color);
  port.MoveTo(start.h, start.v);
  port.LineTo(end.h, end.v);
  port.ForeColor(RGBblack);
}

// Draws just the line, and leaves the port in the line's colour so that an arrow head painted next
// matches it. The handles are painted by Draw.
void TAnnotationLine::DrawLineAndHandles(platform::TPort& port) const {
  port.ForeColor(color);
  port.MoveTo(start.h, start.v);
  port.LineTo(end.h, end.v);
}

void TAnnotationLine::Draw(platform::TPort& port, bool) {
  DrawLineAndHandles(port);
  if (mSelected) {
    port.ForeColor(RGBred);
    port.PaintRect(AnnotationHandle(start.h, start.v));
    port.PaintRect(AnnotationHandle(end.h, end.v));
  }
  port.ForeColor(RGBblack);
}

// Finds the base point q, 8 back from the tip, and steps 4 along the normal to either side. From
// tail (0, 0) to tip (30, 40) the length is 50, q is (25.2, 33.6), and the corners round to (22,
// 36) and (28, 31). The head does not shrink with the line: on a line shorter than 8 its base lies
// behind the tail.
TArrowHead AnnotationArrowHead(Point tail, Point tip) {
  const double dx = tip.h - tail.h, dy = tip.v - tail.v;
  const double length = std::hypot(dx, dy);
  if (length == 0) return {tip, tip, tip};
  const double qx = tip.h - 8.0 * dx / length, qy = tip.v - 8.0 * dy / length;
  double c1x, c1y, c2x, c2y;
  // For vertical and horizontal lines corner1 takes the larger coordinate whichever way the arrow
  // points; the general formula would swap the corners with the direction. The filled triangle is
  // the same either way.
  if (dx == 0) {
    c1x = tail.h + 4.0, c1y = qy, c2x = tail.h - 4.0, c2y = qy;
  } else if (dy == 0) {
    c1x = qx, c1y = tail.v + 4.0, c2x = qx, c2y = tail.v - 4.0;
  } else {
    const double nx = -dy / length, ny = dx / length;
    c1x = qx + 4.0 * nx, c1y = qy + 4.0 * ny, c2x = qx - 4.0 * nx, c2y = qy - 4.0 * ny;
  }
  const auto round = [](double x) { return static_cast<std::int32_t>(numeric::near(static_cast<float>(x))); };
  return {tip, {round(c1x), round(c1y)}, {round(c2x), round(c2y)}};
}

namespace {

// Paints in the port's current colour, so DrawLineAndHandles has to run first.
void PaintAnnotationHead(platform::TPort& port, Point tail, Point tip) {
  if (tail == tip) return;  // no direction: no head
  const TArrowHead head = AnnotationArrowHead(tail, tip);
  port.PaintPoly({head.tip, head.corner1, head.corner2, head.tip});
}

}  // namespace

TAnnotationArrow::TAnnotationArrow(int x1, int y1, int x2, int y2, const platform::RGBColor* c)
    : TAnnotationLine(x1, y1, x2, y2, c) {
  // The line's constructor has already set kLineKind, so it is replaced here.
  kind = kArrowKind;
}

void TAnnotationArrow::Draw(platform::TPort& port, bool redraw) {
  DrawLineAndHandles(port);
  PaintAnnotationHead(port, start, end);
  port.ForeColor(RGBblack);
  // Runs after the head so that the red handle at the tip lies on top of it; the line is simply
  // drawn a second time.
  if (mSelected) TAnnotationLine::Draw(port, redraw);
}

TAnnotationDoubleArrow::TAnnotationDoubleArrow(int x1, int y1, int x2, int y2, const platform::RGBColor* c)
    : TAnnotationLine(x1, y1, x2, y2, c) {
  // Shares its code with the single arrow, so kind alone does not tell the two apart.
  kind = kArrowKind;
}

void TAnnotationDoubleArrow::Draw(platform::TPort& port, bool redraw) {
  DrawLineAndHandles(port);
  PaintAnnotationHead(port, start, end);
  PaintAnnotationHead(port, end, start);
  port.ForeColor(RGBblack);
  if (mSelected) TAnnotationLine::Draw(port, redraw);
}

// ---- Text ---------------------------------------------------------------------------------------

TAnnotationText::TAnnotationText(int x, int y, const std::string& s, const platform::RGBColor* c,
                                 const TAnnotationTextStyle& st)
    : TAnnotation(kTextKind), anchor{x, y}, text(AtMost255(s)), color(ColorOr(c)), style(st) {}

void TAnnotationText::Draw(platform::TPort& port, bool) {
  const std::string font = port.GetTextFont();
  const int size = port.GetTextSize();
  const std::uint8_t face = port.GetTextFace();
  if (!style.font.empty()) port.TextFont(style.font);
  if (style.size > 0) port.TextSize(style.size);
  // Set unconditionally, unlike font and size: a face of 0 clears the port's bits instead of
  // keeping them.
  port.TextFace(style.face);
  // Width and font metrics depend on the settings made above, so they are measured after them. For
  // a width of 41, justification 1 starts the text 20 left of the anchor and 2 starts it 41 left;
  // other values start it at the anchor.
  const int width = port.StringWidth(text);
  const int left = anchor.h - (style.justification == 1 ? width / 2 : style.justification == 2 ? width : 0);
  if (style.background) {
    const platform::TFontInfo info = port.GetFontInfo();
    port.ForeColor(platform::RGBColor{65535, 65535, 65535});
    port.PaintRect(MakeRect(left, anchor.v - info.ascent, left + width, anchor.v + info.descent));
  }
  port.ForeColor(color);
  port.MoveTo(left, anchor.v);
  port.DrawString(text);
  port.ForeColor(RGBblack);
  port.TextFont(font);
  port.TextSize(size);
  port.TextFace(face);
}

// ---- Rectangles ---------------------------------------------------------------------------------

TAnnotationRect::TAnnotationRect(int left, int top, int right, int bottom, const platform::RGBColor* c)
    : TAnnotation(kRectKind), color(ColorOr(c)) {
  mObjectRect = MakeRect(left, top, right, bottom);
  // Replaces the unbounded rectangle of the base constructor with an empty one until SetWindow
  // sets it again.
  windowImageRect = Rect{};
  SetActiveHandles();
}

// The rectangle must not be null; unlike the colour, it has no default.
TAnnotationRect::TAnnotationRect(const Rect* r, const platform::RGBColor* c)
    : TAnnotationRect(r->left, r->top, r->right, r->bottom, c) {}

// Derives the handles from mObjectRect, so it has to run after each change of that rectangle. One
// without width or height gets empty handles, which leaves no corner to grab.
void TAnnotationRect::SetActiveHandles() {
  const Rect& r = mObjectRect;
  if (r.Width() == 0 || r.Height() == 0) {
    topLeftHandle = topRightHandle = bottomLeftHandle = bottomRightHandle = Rect{};
    return;
  }
  topLeftHandle = AnnotationHandle(r.left, r.top);
  topRightHandle = AnnotationHandle(r.right, r.top);
  bottomLeftHandle = AnnotationHandle(r.left, r.bottom);
  bottomRightHandle = AnnotationHandle(r.right, r.bottom);
}

bool TAnnotationRect::InHandles(const Point& p) const {
  return topLeftHandle.Contains(p) || topRightHandle.Contains(p) || bottomLeftHandle.Contains(p) ||
         bottomRightHandle.Contains(p);
}

bool TAnnotationRect::InObject(const Point& p) const { return InHandles(p) || mObjectRect.Contains(p); }

void TAnnotationRect::DrawHandles(platform::TPort& port) const {
  port.ForeColor(RGBred);
  for (const Rect& handle : {topLeftHandle, topRightHandle, bottomLeftHandle, bottomRightHandle}) port.PaintRect(handle);
  port.ForeColor(RGBblack);
}

void TAnnotationRect::Draw(platform::TPort& port, bool) {
  port.ForeColor(color);
  port.FrameRect(mObjectRect);
  if (mSelected) DrawHandles(port);
  port.ForeColor(RGBblack);
}

namespace {

// The drawing bounds of the window, or a rectangle that holds nothing without one.
Rect AnnotationShiftBounds(const TWindow* host) {
  // The rectangle at -32768 makes RectWithin fail for ordinary coordinates, so rectangles and
  // ovals stay put without a host, whereas a line is then limited by its stored rectangle.
  return host != nullptr ? host->GetDrawingBounds() : MakeRect(-32768, -32768, -32768, -32768);
}

bool RectWithin(const Rect& r, const Rect& bounds) {
  return r.left >= bounds.left && r.top >= bounds.top && r.right <= bounds.right && r.bottom <= bounds.bottom;
}

Rect OffsetAnnotationRect(const Rect& r, int dh, int dv) {
  return MakeRect(r.left + dh, r.top + dv, r.right + dh, r.bottom + dv);
}

}  // namespace

// A step that would cross the drawing bounds is refused whole; touching them is allowed.
void TAnnotationRect::Shift(int dh, int dv) {
  const Rect moved = OffsetAnnotationRect(mObjectRect, dh, dv);
  if (!RectWithin(moved, AnnotationShiftBounds(Host()))) return;
  mObjectRect = moved;
  SetActiveHandles();
}

TAnnotationTextRect::TAnnotationTextRect(int left, int top, int right, int bottom, const platform::RGBColor* c,
                                         const std::string& s)
    : TAnnotationRect(left, top, right, bottom, c), label(AtMost255(s)) {}

// The label starts 4 right of the frame with its base line on the bottom edge, in whatever font
// the port has. Selection does not change the drawing, though the corner handles still answer
// hits.
void TAnnotationTextRect::Draw(platform::TPort& port, bool) {
  port.ForeColor(color);
  port.FrameRect(mObjectRect);
  port.MoveTo(mObjectRect.right + 4, mObjectRect.bottom);
  port.DrawString(label);
  port.ForeColor(RGBblack);
}

// ---- Circles and ovals ---------------------------------------------------------------------------

namespace {

// Works from the rectangle alone, so it also serves the circle, which stores no handles. The
// midpoints must agree with those in TAnnotationOval::SetActiveHandles, or the painted squares and
// the active ones would part.
void PaintSideHandles(platform::TPort& port, const Rect& r) {
  const int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
  port.ForeColor(RGBred);
  port.PaintRect(AnnotationHandle(cx, r.top));
  port.PaintRect(AnnotationHandle(r.left, cy));
  port.PaintRect(AnnotationHandle(r.right, cy));
  port.PaintRect(AnnotationHandle(cx, r.bottom));
}

}  // namespace

TAnnotationCircle::TAnnotationCircle(int x, int y, int r, const platform::RGBColor* c)
    : TAnnotation(kCircleKind), centerX(x), centerY(y), radius(r), color(ColorOr(c)) {
  mObjectRect = MakeRect(x - r, y - r, x + r, y + r);
  hitRegion = platform::TRegion::FromOval(mObjectRect);
}

// Compares squares, so the band gets thinner as the circle grows. Radius 10 accepts d² from 91 to
// 109, a distance of about 9.5 to 10.4; up to radius 3 the centre itself is a hit. hitRegion plays
// no part here.
bool TAnnotationCircle::InObject(const Point& p) const {
  const long dx = p.h - centerX, dy = p.v - centerY;
  return std::labs(dx * dx + dy * dy - static_cast<long>(radius) * radius) <= 9;
}

// Centre, region and bounds describe the same circle and have to take the same step.
void TAnnotationCircle::Shift(int dh, int dv) {
  TObject::Shift(dh, dv);
  hitRegion = hitRegion.Translated(dh, dv);
  centerX += dh;
  centerY += dv;
}

void TAnnotationCircle::Draw(platform::TPort& port, bool) {
  port.ForeColor(color);
  port.FrameOval(mObjectRect);
  if (mSelected) PaintSideHandles(port, mObjectRect);
  port.ForeColor(RGBblack);
}

void TFilledAnnotationCircle::Draw(platform::TPort& port, bool) {
  port.ForeColor(color);
  port.PaintOval(mObjectRect);
  port.ForeColor(RGBblack);
}

TAnnotationOval::TAnnotationOval(int top, int left, int bottom, int right, const platform::RGBColor* c)
    : TAnnotation(kOvalKind), color(ColorOr(c)) {
  mObjectRect = MakeRect(left, top, right, bottom);
  hitRegion = platform::TRegion::FromOval(mObjectRect);
  SetActiveHandles();
}

void TAnnotationOval::SetActiveHandles() {
  const Rect& r = mObjectRect;
  if (r.Width() == 0 || r.Height() == 0) {
    topHandle = leftHandle = rightHandle = bottomHandle = Rect{};
    return;
  }
  const int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
  topHandle = AnnotationHandle(cx, r.top);
  leftHandle = AnnotationHandle(r.left, cy);
  rightHandle = AnnotationHandle(r.right, cy);
  bottomHandle = AnnotationHandle(cx, r.bottom);
}

bool TAnnotationOval::InHandles(const Point& p) const {
  return topHandle.Contains(p) || leftHandle.Contains(p) || rightHandle.Contains(p) || bottomHandle.Contains(p);
}

bool TAnnotationOval::InObject(const Point& p) const { return InHandles(p) || hitRegion.Contains(p); }

// Bounds, region and handles move together, and only after the new position has passed the test.
void TAnnotationOval::Shift(int dh, int dv) {
  const Rect moved = OffsetAnnotationRect(mObjectRect, dh, dv);
  if (!RectWithin(moved, AnnotationShiftBounds(Host()))) return;
  mObjectRect = moved;
  hitRegion = hitRegion.Translated(dh, dv);
  SetActiveHandles();
}

void TAnnotationOval::Draw(platform::TPort& port, bool) {
  port.ForeColor(color);
  port.FrameOval(mObjectRect);
  if (mSelected) PaintSideHandles(port, mObjectRect);
  port.ForeColor(RGBblack);
}
