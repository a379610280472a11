/*
 * Keeps a polygon as a list of floating-point corners in image pixels and derives its region,
 * rectangles and drawing from that list. Corners and rectangle are kept in step in two directions:
 * after a corner changes, RebuildFromVertices computes the rectangle from the corners, and after
 * the rectangle moves, SetVerticies shifts the corners to it. Using the second after a corner edit
 * would displace the whole polygon, and using the first after a move would lose the move. Drawing
 * and hit tests on corners work on copies converted to window coordinates.
 */
#include "imagewindow/TPolygonSelection.h"
#include "imagewindow/ObjectPixels.h"

#include "app/ui/CSelection.h"
#include "app/ui/TWindow.h"
#include "numeric/Rounding.h"
#include "platform/ui/Events.h"
#include "platform/ui/PlatformWindow.h"
#include "platform/ui/Port.h"

#include <algorithm>
#include <optional>

namespace {

using platform::MakeRect;
using platform::Point;
using platform::Rect;



// The half width is applied after any conversion by the caller, so a half of 3 about x = 10 spans
// 7 to 13 whatever the zoom.
Rect SquareAbout(float x, float y, float half) {
  return MakeRect(NearPixel(x - half), NearPixel(y - half), NearPixel(x + half), NearPixel(y + half));
}

// A pattern-XOR line for the rubber bands of the corners.
void XorLine(platform::TPort* port, Point a, Point b) {
  // Drawing the same line a second time erases it, so callers must repeat each call with identical
  // end points before changing either one.
  if (port == nullptr) return;
  const auto saved = port->SaveState();
  port->PenSize(2, 2);
  port->PenMode(platform::TransferMode::Xor);
  port->PenPattern(platform::kGrayPattern);
  port->MoveTo(a.h, a.v);
  port->LineTo(b.h, b.v);
  port->RestoreState(*saved);
}

}  // namespace

TPolygonSelection::TPolygonSelection(TWindow* window, const platform::Rect* limit)
    : TSelection(window, limit) {
  mObjectType = kPolygonType;
}

TPolygonSelection::TPolygonSelection(const platform::Rect& rect, TWindow* window) : TSelection(rect, window) {
  mObjectType = kPolygonType;
}

// ---- Corners -------------------------------------------------------------------------------

FPoint TPolygonSelection::GetVertex(long k) const {
  // An index for which the list has no entry yields a default point instead of a null dereference.
  const FPoint* vertex = vertices.GetEntry(k);
  return vertex != nullptr ? *vertex : FPoint{};
}

// Returns copies, so callers can convert the points in place without disturbing the stored
// corners.
std::vector<FPoint> TPolygonSelection::Vertices() const {
  std::vector<FPoint> all;
  for (long k = 0; k < vertices.GetCount(); ++k) all.push_back(GetVertex(k));
  return all;
}

// Converts to window coordinates before rounding, so fractions of an image pixel still count when
// the image is magnified. Without a window the points stay in image pixels.
std::vector<Point> TPolygonSelection::ScreenVertices() const {
  std::vector<Point> points;
  for (FPoint v : Vertices()) {
    if (Window() != nullptr) Window()->ObjectToScreen(v);
    points.push_back({NearPixel(v.h), NearPixel(v.v)});
  }
  return points;
}

void TPolygonSelection::RebuildFromVertices() {
  const std::vector<FPoint> all = Vertices();
  // With no corners the former region and rectangles stay as they were.
  if (all.empty()) return;
  std::vector<Point> rounded;
  float minX = all[0].h, maxX = all[0].h, minY = all[0].v, maxY = all[0].v;
  for (const FPoint& v : all) {
    rounded.push_back({NearPixel(v.h), NearPixel(v.v)});
    minX = std::min(minX, v.h);
    maxX = std::max(maxX, v.h);
    minY = std::min(minY, v.v);
    maxY = std::max(maxY, v.v);
  }
  mObjectRegion = platform::TRegion::FromPolygon(rounded);
  mSelectionRect = MakeRect(static_cast<std::int32_t>(minX), static_cast<std::int32_t>(minY),
                            static_cast<std::int32_t>(maxX), static_cast<std::int32_t>(maxY));
  mObjectRect = mSelectionRect;
  // SelectionToScreen converts its argument in place, hence the copy first.
  mScreenRect = mSelectionRect;
  SelectionToScreen(mScreenRect);
}

void TPolygonSelection::AddVertex(FPoint vertex) {
  // The list holds pointers, so each corner is a separate heap object handed over to it.
  vertices.AddEntry(new FPoint(vertex));
  RebuildFromVertices();
}

void TPolygonSelection::Close() { closed = true; }

void TPolygonSelection::SetVerticies() {
  const std::vector<FPoint> all = Vertices();
  if (all.empty()) return;
  float minX = all[0].h, minY = all[0].v;
  for (const FPoint& v : all) {
    minX = std::min(minX, v.h);
    minY = std::min(minY, v.v);
  }
  // A pure translation: if the leftmost corner is at 10.5 and the rectangle now starts at 14, each
  // corner moves by 3.5 and the shape is unchanged.
  const float dx = static_cast<float>(mSelectionRect.left) - minX;
  const float dy = static_cast<float>(mSelectionRect.top) - minY;
  for (long k = 0; k < vertices.GetCount(); ++k) {
    FPoint* v = vertices.GetEntry(k);
    v->h += dx;
    v->v += dy;
  }
  std::vector<Point> rounded;
  for (const FPoint& v : Vertices()) rounded.push_back({NearPixel(v.h), NearPixel(v.v)});
  // The region is made anew from the rounded corners, since a fractional shift can round
  // individual corners differently.
  mObjectRegion = platform::TRegion::FromPolygon(rounded);
  mObjectRect = mSelectionRect;
}

// Corners are tried in the order entered, so where squares overlap the lowest index wins. The
// squares are twice as wide as the painted ones, which makes a corner easier to hit.
long TPolygonSelection::VertexAt(const platform::Point& where) const {
  const std::vector<FPoint> all = Vertices();
  for (std::size_t k = 0; k < all.size(); ++k) {
    FPoint v = all[k];
    if (Window() != nullptr) Window()->ObjectToScreen(v);
    if (SquareAbout(v.h, v.v, 6).Contains(where)) return static_cast<long>(k);
  }
  return -1;
}

// ---- Queries -------------------------------------------------------------------------------

bool TPolygonSelection::IsNullSelection() const { return vertices.GetCount() < 3; }

bool TPolygonSelection::IsInside(const platform::Point& pixel) const { return mObjectRegion.Contains(pixel); }

// Not a pure query: a hit on a corner square or near the outline also selects the polygon. The
// interior counts only while the polygon is already selected.
bool TPolygonSelection::IsInSelection(const platform::Point& where) {
  Point q = where;
  if (Window() != nullptr) Window()->ScreenToObject(q);
  if (mObjectRegion.Contains(q) && mSelected) return true;
  for (FPoint v : Vertices()) {
    if (Window() != nullptr) Window()->ObjectToScreen(v);
    if (SquareAbout(v.h, v.v, 3).Contains(where)) {
      Select(true);
      return true;
    }
  }
  // The grown region minus the shrunken one leaves a band of about 4 image pixels on either side
  // of the outline.
  if (mObjectRegion.Inset(-4, -4).Contains(q) && !mObjectRegion.Inset(4, 4).Contains(q)) {
    Select(true);
    return true;
  }
  return false;
}

SelectionGeometry TPolygonSelection::GetGeometry() const {
  SelectionGeometry geometry = TSelection::GetGeometry();
  for (const FPoint& v : Vertices()) geometry.vertices.push_back({v.h, v.v});
  return geometry;
}

// ---- Drawing -------------------------------------------------------------------------------

void TPolygonSelection::PaintCornerSquares(platform::TPort& port, bool inImagePixels) {
  for (FPoint v : Vertices()) {
    if (!inImagePixels && Window() != nullptr) Window()->ObjectToScreen(v);
    port.PaintRect(SquareAbout(v.h, v.v, 3));
  }
}

void TPolygonSelection::Draw(platform::TPort& port, bool) {
  const std::vector<Point> points = ScreenVertices();
  if (points.empty()) return;
  const auto saved = port.SaveState();
  port.PenSize(2, 2);
  port.PenMode(platform::TransferMode::Xor);
  port.PenPattern(platform::kGrayPattern);
  port.MoveTo(points[0].h, points[0].v);
  for (std::size_t i = 1; i < points.size(); ++i) port.LineTo(points[i].h, points[i].v);
  if (closed) port.LineTo(points[0].h, points[0].v);
  // Ends the gray XOR mode, so that the corner squares are painted with the normal pen.
  port.PenNormal();
  if (mSelected) PaintCornerSquares(port, false);
  port.RestoreState(*saved);
}

void TPolygonSelection::DrawSelection(platform::TPort& port, bool inImagePixels) {
  if (vertices.GetCount() == 0) return;
  // Drawing also brings the object rectangle up to date with the selection rectangle.
  mObjectRect = mSelectionRect;
  std::vector<Point> points;
  if (inImagePixels)
    for (const FPoint& v : Vertices()) points.push_back({NearPixel(v.h), NearPixel(v.v)});
  else
    points = ScreenVertices();
  const auto saved = port.SaveState();
  port.PenNormal();
  port.ForeColor(platform::kRed);
  port.PenSize(2, 2);
  port.MoveTo(points[0].h, points[0].v);
  for (std::size_t i = 1; i < points.size(); ++i) port.LineTo(points[i].h, points[i].v);
  if (closed) port.LineTo(points[0].h, points[0].v);
  if (mSelected) {
    port.ForeColor(platform::kGreen);
    port.PenSize(1, 1);
    PaintCornerSquares(port, inImagePixels);
  }
  port.ForeColor(platform::kBlack);
  port.RestoreState(*saved);
}

// ---- Mouse ---------------------------------------------------------------------------------

void TPolygonSelection::Build() {
  TWindow* window = Window();
  if (window == nullptr || window->PlatformWindow() == nullptr) return;
  platform::TPlatformWindow& platformWindow = *window->PlatformWindow();
  platform::TPort& port = platformWindow.Port();
  // The first corner is where the button comes up.
  const std::vector<Point> path = platform::TrackMouse(platformWindow);
  // An empty path means no movement was recorded, so the current mouse position serves as the
  // first corner.
  const Point first = path.empty() ? platform::GetMouse(platformWindow) : path.back();
  // The corner is stored in image pixels, while first, last and the clicks remain in window
  // coordinates for the rubber band and the closing test.
  const auto append = [&](Point p) {
    FPoint v{static_cast<float>(p.h), static_cast<float>(p.v)};
    window->ScreenToObject(v);
    vertices.AddEntry(new FPoint(v));
  };
  append(first);
  // Set before drawing so that the corner squares show while the polygon is being built.
  mSelected = true;
  DrawSelection(port, false);
  Point last = first;
  while (!closed) {
    Point mouse = platform::GetMouse(platformWindow);
    XorLine(&port, last, mouse);
    // The band is always erased with the old end point before mouse is changed. The call after
    // tracking removes the last band, so that only the red side drawn by DrawSelection remains.
    const std::optional<Point> click = platform::TrackMouseUntilClick(platformWindow, [&](Point m) {
      XorLine(&port, last, mouse);
      mouse = m;
      XorLine(&port, last, mouse);
    });
    XorLine(&port, last, mouse);
    if (!click) break;  // no more input can come: the polygon ends here
    const int dh = click->h - first.h, dv = click->v - first.v;
    // Compares squared window distances: an offset of (2, 3) gives 13 and closes the polygon, (4,
    // 0) gives 16 and adds a corner. The closing click itself is not stored, and it may come with
    // fewer than three corners entered.
    if (dh * dh + dv * dv < 16) {
      closed = true;
    } else {
      append(*click);
      last = *click;
    }
    DrawSelection(port, false);
  }
  // Also reached by the break above; otherwise the next press would start building again on top of
  // these corners.
  closed = true;
  // Build appends straight to the list, so the region and rectangles are first computed here.
  RebuildFromVertices();
  mSelected = true;
}

void TPolygonSelection::DragVertex(long k) {
  TWindow* window = Window();
  if (window == nullptr) return;
  DrawBand();
  // The corner is overwritten on each move, with DrawBand called before and after the change.
  // Region and rectangles keep their old values until the drag ends.
  TrackMouseMoves(window, [&](Point mouse) {
    DrawBand();
    FPoint v{static_cast<float>(mouse.h), static_cast<float>(mouse.v)};
    window->ScreenToObject(v);
    *vertices.GetEntry(k) = v;
    DrawBand();
  });
  mSelected = true;
  // The corner moved: the bounding box and region follow it (moving the corners back onto the
  // old box would shift the whole polygon).
  RebuildFromVertices();
}

void TPolygonSelection::DoMouseDown(const platform::Point& where) {
  PrepareMouse();
  TClipScope clip(WindowPort(), mClipRegion.get());
  // With the selection cleared first, IsInSelection cannot accept the plain interior. As VertexAt
  // has already claimed the corners, only a press near the outline starts a move here, and an
  // interior press elsewhere deselects.
  mSelected = false;
  mConstraint = SelectionConstraint::kNoConstraint;
  if (!closed) {
    Build();
    return;
  }
  if (const long k = VertexAt(where); k >= 0) {
    DragVertex(k);
    return;
  }
  if (IsInSelection(where)) {
    Shift(where);
    mSelected = true;
  } else {
    mSelected = false;
  }
}

void TPolygonSelection::Modify(const platform::Point& where) {
  // Here the selection flag is still set when IsInSelection is called, so a press in the interior
  // moves the polygon, unlike in DoMouseDown.
  if (!mSelected) return;
  PrepareMouse();
  TClipScope clip(WindowPort(), mClipRegion.get());
  mConstraint = SelectionConstraint::kNoConstraint;
  const long k = VertexAt(where);
  if (k < 0) {
    if (IsInSelection(where)) {
      Shift(where);
      mSelected = true;
    } else {
      mSelected = false;
    }
    return;
  }
  TWindow* window = Window();
  platform::TPort* port = WindowPort();
  const std::vector<Point> points = ScreenVertices();
  const long n = static_cast<long>(points.size());
  // Adding n before the remainder keeps the index from going negative: with n = 5, corner 0 has
  // corner 4 as its previous one, and corner 4 has corner 0 as its next.
  const Point previous = points[static_cast<std::size_t>((k + n - 1) % n)];
  const Point next = points[static_cast<std::size_t>((k + 1) % n)];
  if (port != nullptr && n >= 3) {
    // The rest of the polygon, from the next neighbour round to the previous one.
    const auto saved = port->SaveState();
    port->ForeColor(platform::kRed);
    port->PenSize(2, 2);
    port->MoveTo(next.h, next.v);
    // With n = 5 and k = 1 the line starts at corner 2 and runs through 3, 4 and 0, leaving out
    // the two sides that meet at the dragged corner.
    for (long i = 2; i < n; ++i) {
      const Point p = points[static_cast<std::size_t>((k + i) % n)];
      port->LineTo(p.h, p.v);
    }
    port->RestoreState(*saved);
  }
  // The mouse may have moved since the press, so the bands start from its present position if it
  // can be read.
  Point mouse = window != nullptr && window->PlatformWindow() != nullptr
                    ? platform::GetMouse(*window->PlatformWindow())
                    : where;
  XorLine(port, previous, mouse);
  XorLine(port, next, mouse);
  TrackMouseMoves(window, [&](Point m) {
    XorLine(port, previous, mouse);
    XorLine(port, next, mouse);
    mouse = m;
    XorLine(port, previous, mouse);
    XorLine(port, next, mouse);
  });
  XorLine(port, previous, mouse);
  XorLine(port, next, mouse);
  // Unlike DragVertex, this stores the corner once, after the bands are erased.
  FPoint v{static_cast<float>(mouse.h), static_cast<float>(mouse.v)};
  if (window != nullptr) window->ScreenToObject(v);
  *vertices.GetEntry(k) = v;
  RebuildFromVertices();
  mSelected = true;
}

void TPolygonSelection::Shift(int dh, int dv) {
  if (dh == 0 && dv == 0) return;
  // The size in image pixels is saved because the trip through window coordinates below may round
  // it differently. Only the top-left corner is taken from the converted rectangle.
  const int w = mSelectionRect.Width(), h = mSelectionRect.Height();
  mSelectionRect = MakeRect(mSelectionRect.left + dh, mSelectionRect.top + dv, mSelectionRect.right + dh,
                            mSelectionRect.bottom + dv);
  mScreenRect = mSelectionRect;
  SelectionToScreen(mScreenRect);
  SlideInsideLimit(mScreenRect);
  Rect r = mScreenRect;
  ScreenToSelection(r);
  mSelectionRect = MakeRect(r.left, r.top, r.left + w, r.top + h);
  mScreenRect = mSelectionRect;
  SelectionToScreen(mScreenRect);
  SetVerticies();
  WriteInfo();
}

void TPolygonSelection::Shift(const platform::Point& where) {
  RefreshLimit();
  const int imageW = mSelectionRect.Width(), imageH = mSelectionRect.Height();
  DrawBand();
  Point previous = where;
  TrackMouseMoves(Window(), [&](Point m) {
    DrawBand();
    mScreenRect = MakeRect(mScreenRect.left + m.h - previous.h, mScreenRect.top + m.v - previous.v,
                           mScreenRect.right + m.h - previous.h, mScreenRect.bottom + m.v - previous.v);
    // Taken before SlideInsideLimit adjusts the rectangle, so each step is the mouse's own
    // movement: from 100 to 103 asks for 3 pixels, wherever the rectangle ended up.
    previous = m;
    SlideInsideLimit(mScreenRect);
    mSelectionRect = mScreenRect;
    ScreenToSelection(mSelectionRect);
    SetVerticies();
    DrawBand();
    WriteInfo();
  });
  Rect r = mScreenRect;
  ScreenToSelection(r);
  // Restores the size held before the drag, as each conversion during it may have changed the
  // width or height by rounding. The corners then follow the final top-left.
  mSelectionRect = MakeRect(r.left, r.top, r.left + imageW, r.top + imageH);
  SetVerticies();
  WriteInfo();
  if (!IsNullSelection()) mSelected = true;
}
