// The mouse editing of annotations: end points and whole lines, rectangle corners and oval
// sides, each step limited to the image and redrawn where it changed.

#include "imagewindow/TAnnotation.h"

#include "app/ui/CSelection.h"
#include "app/ui/TWindow.h"
#include "platform/ui/Events.h"
#include "platform/ui/PlatformWindow.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

using platform::MakeRect;
using platform::Point;
using platform::Rect;

// The same 8 × 8 square that Draw paints at a line's ends, so what is seen is what can be grabbed.
Rect AnnotationDragHandle(Point p) { return MakeRect(p.h - 4, p.v - 4, p.h + 4, p.v + 4); }

// Inside with the edges included.
bool DragPointWithin(Point p, const Rect& r) {
  return p.h >= r.left && p.h <= r.right && p.v >= r.top && p.v <= r.bottom;
}

bool DragRectWithin(const Rect& r, const Rect& bounds) {
  return r.left >= bounds.left && r.top >= bounds.top && r.right <= bounds.right && r.bottom <= bounds.bottom;
}

// Puts the corners in order whichever way they lie: (30, 5) and (10, 20) give left 10, top 5,
// right 30, bottom 20. This is what lets a dragged corner cross the fixed one.
Rect SpannedRect(Point a, Point b) {
  return MakeRect(std::min(a.h, b.h), std::min(a.v, b.v), std::max(a.h, b.h), std::max(a.v, b.v));
}

// In window coordinates; the origin when there is no platform window to ask.
Point MouseNow(const TWindow* host) {
  if (host == nullptr || host->PlatformWindow() == nullptr) return {};
  return platform::GetMouse(*host->PlatformWindow());
}

// Keeps the exact size when it is odd: width 7 about 10 runs from 7 to 14, the extra pixel falling
// on the right or at the bottom.
Rect CentredOn(Point c, int width, int height) {
  const int left = c.h - width / 2, top = c.v - height / 2;
  return MakeRect(left, top, left + width, top + height);
}

}  // namespace

// ---- Lines ----------------------------------------------------------------------------------------

void TAnnotationLine::EndsToWindow(Point& a, Point& b) const {
  a = start;
  b = end;
  if (const TWindow* host = Host()) {
    host->ObjectToScreen(a);
    host->ObjectToScreen(b);
  }
}

// The ends are taken by value because the conversion works in place. Without a host they are
// stored unconverted, matching EndsToWindow.
void TAnnotationLine::EndsFromWindow(Point a, Point b) {
  if (const TWindow* host = Host()) {
    host->ScreenToObject(a);
    host->ScreenToObject(b);
  }
  start = a;
  end = b;
}

// During a drag mObjectRect is the bare span of the ends; here it gets back the margin that covers
// the handles. The line is selected before the redraw so that they appear.
void TAnnotationLine::FinishLineDrag() {
  hasLength = start != end;
  if (hasLength) {
    mObjectRect = MakeRect(std::min(start.h, end.h) - 4, std::min(start.v, end.v) - 4, std::max(start.h, end.h) + 4,
                           std::max(start.v, end.v) + 4);
    BuildBand(4);
  }
  mSelected = true;
  RedrawOnWindow(mObjectRect);
}

void TAnnotationLine::DoMouseDown(const Point& p) {
  TWindow* host = Host();
  // The start point wins where the two handles overlap, as on a very short line.
  const bool dragStart = AnnotationDragHandle(start).Contains(p);
  if (!dragStart && !AnnotationDragHandle(end).Contains(p)) {
    RedrawOnWindow(mObjectRect);
    return;
  }
  // Hides the handles while the line moves; FinishLineDrag selects it again.
  mSelected = false;
  RefreshImageRect();
  TrackMouseMoves(host, [&](Point mouse) {
    const Rect before = mObjectRect;
    Point a, b;
    EndsToWindow(a, b);
    Point& dragged = dragStart ? a : b;
    const Point fixed = dragStart ? b : a;
    Point candidate = mouse;
    if (platform::ShiftKeyDown()) {
      const int dx = mouse.h - fixed.h, dy = mouse.v - fixed.v;
      // The slope picks the direction, with dx = 0 caught first because it cannot be divided by.
      // With dx = 10, dy = 4 gives 0.4 and a horizontal line, dy = 7 gives 0.7 and a diagonal, and
      // dy = 20 gives 2 and a vertical.
      const double ratio = dx == 0 ? 0.0 : std::abs(static_cast<double>(dy) / dx);
      bool same;
      if (dx == 0 || ratio > 1.5) {
        candidate = {fixed.h, mouse.v};
        same = candidate.v == dragged.v;
      } else if (ratio < 0.5) {
        candidate = {mouse.h, fixed.v};
        same = candidate.h == dragged.h;
      } else {
        // The diagonal keeps the horizontal distance and gives the vertical one the same size with
        // dy's sign: an offset of (-10, 7) becomes (-10, 10).
        candidate = {fixed.h + dx, fixed.v + std::abs(dx) * (dy >= 0 ? 1 : -1)};
        same = candidate == dragged;
      }
      // The mouse moved but the constrained end did not, so there is nothing to redraw.
      if (same) {
        EndsFromWindow(a, b);
        return;
      }
    }
    // Tested after the constraint, which can itself push the point off the image. A refused point
    // is not clamped: the end stays at its last accepted place.
    if (!DragPointWithin(candidate, windowImageRect)) {
      EndsFromWindow(a, b);
      return;
    }
    dragged = candidate;
    EndsFromWindow(a, b);
    mObjectRect = SpannedRect(start, end);
    // The union with the old rectangle also repaints the place the line has left.
    RedrawOnWindow(platform::UnionRect(before, mObjectRect));
  });
  FinishLineDrag();
}

bool TAnnotationLine::DoMouseDown(const Point&, ToolType, bool) {
  if (!mSelected) return false;
  TWindow* host = Host();
  mSelected = false;
  // Redrawn once, deselected, while the bounds still include the margin, so that the handles
  // disappear before the line moves.
  RedrawOnWindow(mObjectRect);
  RefreshImageRect();
  // Tracking works in window coordinates, so the start is read from the mouse and not from the
  // parameter, which is in image pixels.
  Point last = MouseNow(host);
  TrackMouseMoves(host, [&](Point mouse) {
    const Rect before = mObjectRect;
    Point a, b;
    EndsToWindow(a, b);
    const int dh = mouse.h - last.h, dv = mouse.v - last.v;
    // A refused step is lost rather than saved up.
    last = mouse;
    const Point movedA{a.h + dh, a.v + dv}, movedB{b.h + dh, b.v + dv};
    // Both ends must stay inside, or the line would change its length or direction at the border.
    if (!DragPointWithin(movedA, windowImageRect) || !DragPointWithin(movedB, windowImageRect)) {
      EndsFromWindow(a, b);
      return;
    }
    EndsFromWindow(movedA, movedB);
    mObjectRect = SpannedRect(start, end);
    RedrawOnWindow(platform::UnionRect(before, mObjectRect));
  });
  FinishLineDrag();
  return true;
}

// ---- Rectangle corners ------------------------------------------------------------------------------

void TAnnotationRect::DoMouseDown(const Point& p) {
  // The first match wins where the handles of a small rectangle overlap.
  if (topLeftHandle.Contains(p))
    DragTopLeft(p);
  else if (topRightHandle.Contains(p))
    DragTopRight(p);
  else if (bottomLeftHandle.Contains(p))
    DragBottomLeft(p);
  else if (bottomRightHandle.Contains(p))
    DragBottomRight(p);
}

void TAnnotationRect::DragTopLeft(const Point&) { DragCorner(0); }
void TAnnotationRect::DragTopRight(const Point&) { DragCorner(1); }
void TAnnotationRect::DragBottomLeft(const Point&) { DragCorner(2); }
void TAnnotationRect::DragBottomRight(const Point&) { DragCorner(3); }

// Resizes from one corner in window coordinates and stores each accepted step in image pixels.
// Shift makes a square, Control keeps the centre, and Option without Shift takes a power-of-two
// square.
void TAnnotationRect::DragCorner(int corner) {
  TWindow* host = Host();
  mSelected = false;
  RedrawOnWindow(mObjectRect);
  RefreshImageRect();
  Rect r = mObjectRect;
  if (host != nullptr) host->ObjectToScreen(r);
  const bool right = corner == 1 || corner == 3, bottom = corner >= 2;
  Point dragged{right ? r.right : r.left, bottom ? r.bottom : r.top};
  Point fixed{right ? r.left : r.right, bottom ? r.top : r.bottom};
  // Taken once, before the drag, so that centred resizing does not wander with the rounding of
  // each step.
  const Point centre{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  Point last = MouseNow(host);
  TrackMouseMoves(host, [&](Point mouse) {
    const int dh = mouse.h - last.h, dv = mouse.v - last.v;
    last = mouse;
    const bool shift = platform::ShiftKeyDown(), control = platform::ControlKeyDown();
    const bool option = platform::OptionKeyDown();
    // Adds up the raw movement without limiting it; the clamping below works on a copy. A corner
    // pulled beyond the image therefore picks up the pointer again when it returns.
    dragged = {dragged.h + dh, dragged.v + dv};
    // Moves the opposite corner the other way, so 10 pixels of movement change the size by 20.
    if (control) fixed = {fixed.h - dh, fixed.v - dv};
    Rect spanned = SpannedRect(dragged, fixed);
    spanned.left = std::max(spanned.left, windowImageRect.left);
    spanned.top = std::max(spanned.top, windowImageRect.top);
    spanned.right = std::min(spanned.right, windowImageRect.right);
    spanned.bottom = std::min(spanned.bottom, windowImageRect.bottom);
    const Rect before = mObjectRect;
    if (option && !shift) {
      // A power-of-two square in image pixels from the fixed corner toward the dragged one.
      Rect n = spanned;
      if (host != nullptr) host->ScreenToObject(n);
      // log2 needs a positive size.
      if (n.Width() <= 0 || n.Height() <= 0) return;
      // Rounds each side down to a power of two and takes the larger: 300 × 100 gives 8 and 6, so
      // the square is 256, taller than the area dragged.
      const int power = std::max(static_cast<int>(std::log2(n.Width())), static_cast<int>(std::log2(n.Height())));
      const int side = 1 << std::min(power, 14);
      Point f = fixed, d = dragged;
      if (host != nullptr) {
        host->ScreenToObject(f);
        host->ScreenToObject(d);
      }
      // With the fixed corner at (400, 400) and the dragged one at (100, 300), a side of 256 gives
      // left 144 and top 144.
      const int left = d.h < f.h ? f.h - side : f.h, top = d.v < f.v ? f.v - side : f.v;
      const Rect square = MakeRect(left, top, left + side, top + side);
      int w = 0, h = 0;
      if (host != nullptr) host->GetImageSize(w, h);
      // The square can outgrow the clamped area, so it is checked again, now against the image in
      // pixels. Without a host there is no image size, and the step is dropped.
      if (host == nullptr || !DragRectWithin(square, MakeRect(0, 0, w, h))) return;
      mObjectRect = square;
    } else {
      Rect candidate = spanned;
      if (shift) {
        // The shorter side sets the square, which grows from the fixed corner toward the mouse.
        const int s = std::min(spanned.Width(), spanned.Height());
        Rect square;
        if (mouse.h < fixed.h) {
          square.left = fixed.h - s, square.right = fixed.h;
        } else {
          square.left = fixed.h, square.right = fixed.h + s;
        }
        if (mouse.v < fixed.v) {
          square.top = fixed.v - s, square.bottom = fixed.v;
        } else {
          square.top = fixed.v, square.bottom = fixed.v + s;
        }
        candidate = control ? CentredOn(centre, square.Width(), square.Height()) : square;
      } else if (control) {
        candidate = CentredOn(centre, spanned.Width(), spanned.Height());
      }
      if (!DragRectWithin(candidate, windowImageRect)) return;
      // An edge clamped above equals the border exactly, which is what makes WindowToImage snap it
      // to the image's edge.
      WindowToImage(candidate);
      mObjectRect = candidate;
    }
    RedrawOnWindow(platform::UnionRect(before, mObjectRect));
  });
  // The handles are rebuilt once at the end; until then the rectangle is deselected and does not
  // paint them.
  SetActiveHandles();
  mSelected = true;
}

// ---- Oval sides --------------------------------------------------------------------------------------

void TAnnotationOval::DoMouseDown(const Point& p) {
  if (leftHandle.Contains(p))
    DragLeft(p);
  else if (topHandle.Contains(p))
    DragTop(p);
  else if (rightHandle.Contains(p))
    DragRight(p);
  else if (bottomHandle.Contains(p))
    DragBottom(p);
  // DragSide changes the bounds but not the region, so it is rebuilt here.
  hitRegion = platform::TRegion::FromOval(mObjectRect);
}

void TAnnotationOval::DragTop(const Point&) { DragSide(0); }
void TAnnotationOval::DragLeft(const Point&) { DragSide(1); }
void TAnnotationOval::DragBottom(const Point&) { DragSide(2); }
void TAnnotationOval::DragRight(const Point&) { DragSide(3); }

// Moves one side along its axis against the opposite edge. The four sides share the code by naming
// coordinates along and across the movement.
void TAnnotationOval::DragSide(int side) {
  TWindow* host = Host();
  mSelected = false;
  RedrawOnWindow(mObjectRect);
  RefreshImageRect();
  Rect r = mObjectRect;
  if (host != nullptr) host->ObjectToScreen(r);
  // Measured once at the start, so Shift returns to the original proportions and not to those of
  // the last step. A height of zero counts as 1:1.
  const float aspect = r.Height() != 0 ? static_cast<float>(r.Width()) / static_cast<float>(r.Height()) : 1.0f;
  const Point centre{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  // Along the moving axis (v for top and bottom, h for left and right) and across it.
  const bool vertical = side == 0 || side == 2;
  int moving = side == 0 ? r.top : side == 1 ? r.left : side == 2 ? r.bottom : r.right;
  const int fixedEdge = side == 0 ? r.bottom : side == 1 ? r.right : side == 2 ? r.top : r.left;
  int acrossLow = vertical ? r.left : r.top, acrossHigh = vertical ? r.right : r.bottom;
  const int limitLow = vertical ? windowImageRect.top : windowImageRect.left;
  const int limitHigh = vertical ? windowImageRect.bottom : windowImageRect.right;
  const int centreAlong = vertical ? centre.v : centre.h, centreAcross = vertical ? centre.h : centre.v;
  // Across ÷ along keeps the proportions.
  const float ratio = vertical ? aspect : (aspect != 0 ? 1.0f / aspect : 1.0f);
  Point last = MouseNow(host);
  TrackMouseMoves(host, [&](Point mouse) {
    const int delta = vertical ? mouse.v - last.v : mouse.h - last.h;
    last = mouse;
    // Movement across the axis has no effect.
    if (delta == 0) return;
    moving += delta;
    // The order of the edges is worked out afresh, so the side may be pulled past the opposite
    // one. The clamping leaves `moving` itself unlimited.
    const int low = std::max(std::min(moving, fixedEdge), limitLow);
    const int high = std::min(std::max(moving, fixedEdge), limitHigh);
    const int length = high - low;
    const bool shift = platform::ShiftKeyDown(), control = platform::ControlKeyDown();
    int alongLow = low, alongHigh = high;
    int newAcrossLow = acrossLow, newAcrossHigh = acrossHigh;
    if (shift) {
      // For an oval 200 wide and 100 high the ratio is 2 when top or bottom moves: a length of 50
      // gives a width of 100, spread about the original centre.
      const int across = static_cast<int>(static_cast<float>(length) * ratio);
      newAcrossLow = centreAcross - across / 2;
      newAcrossHigh = newAcrossLow + across;
    }
    if (control) {
      // Keeps the length and shares it about the centre. With edges at 0 and 100, pulling the
      // bottom to 120 gives -10 to 110, so unlike a rectangle's corner the size grows by the
      // movement once, not twice.
      alongLow = centreAlong - length / 2;
      alongHigh = alongLow + length;
      const int across = newAcrossHigh - newAcrossLow;
      newAcrossLow = centreAcross - across / 2;
      newAcrossHigh = newAcrossLow + across;
    }
    Rect candidate = vertical ? MakeRect(newAcrossLow, alongLow, newAcrossHigh, alongHigh)
                              : MakeRect(alongLow, newAcrossLow, alongHigh, newAcrossHigh);
    if (!DragRectWithin(candidate, windowImageRect)) return;
    // Stored after acceptance, so a refused step leaves the old width. An accepted one stays in
    // force when Shift is released.
    acrossLow = newAcrossLow;
    acrossHigh = newAcrossHigh;
    const Rect before = mObjectRect;
    WindowToImage(candidate);
    mObjectRect = candidate;
    RedrawOnWindow(platform::UnionRect(before, mObjectRect));
  });
  mSelected = true;
  SetActiveHandles();
}
