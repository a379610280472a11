/*
 * Builds, draws, hit-tests and edits a two-vector lattice over an image, or a one-dimensional one
 * over a graph. Two sets of geometry are kept: the handle origin and handle vectors, which the
 * mouse moves, and the origin, u and v, from which the grid is drawn. DeriveVectors divides the
 * handle vectors by the step counts to get u and v, and the drag code then copies the handle
 * origin to the origin. InHandles records which handle was hit, and MoveGrabbedHandle and the drag
 * read that record, so a hit test has to come first. Window access goes through the hooks, which
 * are tested before they are called.
 */
#include "peaks/TLattice.h"

#include "image/TImage.h"
#include "numeric/Rounding.h"
#include "numeric/TArray.h"
#include "peaks/PeakWindowHooks.h"
#include "platform/NumberText.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <numbers>

namespace {

using platform::Point;

constexpr platform::RGBColor kBlue{0, 0, 65535};
// Below this the cross product of u and v (or a graph lattice's spacing) counts as zero.
constexpr float kParallel = 1e-4f;
// The most lines a hit test walks either side of the origin.
constexpr long kMostHitLines = 4096;

int Near(float t) { return static_cast<int>(numeric::near(t)); }
Point P(float x, float y) { return Point{.h = Near(x), .v = Near(y)}; }

// The square is half open, 12 pixels a side: a centre at h = 100 accepts 94 to 105 and rejects
// 106.
bool InSquare(const Point& p, const Point& c) { return p.h >= c.h - 6 && p.h < c.h + 6 && p.v >= c.v - 6 && p.v < c.v + 6; }

// A line from the origin to the tip, with two barbs 8 back from the tip and 4 to either side.
void AddArrow(TLatticeFigure& figure, float ox, float oy, float dx, float dy, platform::RGBColor colour) {
  const Point from = P(ox, oy), tip = P(ox + dx, oy + dy);
  figure.strokes.push_back({from, tip, colour});
  const float length = std::hypot(dx, dy);
  // A zero vector has no direction to divide out, so it leaves just the shaft stroke and no barbs.
  if (length == 0) return;
  const float ax = dx / length, ay = dy / length;
  // The barbs start from the rounded tip, so they meet the shaft exactly. For a tip at (100, 50)
  // and direction (1, 0) the point 8 back is (92, 50), and the barbs end at (92, 54) and (92, 46).
  const float bx = static_cast<float>(tip.h) - 8 * ax, by = static_cast<float>(tip.v) - 8 * ay;
  figure.strokes.push_back({tip, P(bx - 4 * ay, by + 4 * ax), colour});
  figure.strokes.push_back({tip, P(bx + 4 * ay, by - 4 * ax), colour});
}

float Length(float x, float y) { return std::sqrt(x * x + y * y); }

}  // namespace

TLattice::TLattice() {
  mObjectType = kLatticeType;
  SetInfo("Lattice");
}

// The handle vectors start equal to u and v, which agrees with DeriveVectors as long as neither
// step count exceeds 1.
TLattice::TLattice(const FloatPoint& o, const FloatPoint& a, const FloatPoint& b)
    : origin(o), u(a), v(b), handleOrigin(o), uHandle(a.x, a.y, 0, 0), vHandle(b.x, b.y, 0, 0) {
  mObjectType = kLatticeType;
  SetInfo("Lattice");
}

TLattice::TLattice(const TVector& o, const TVector& a, const TVector& b)
    : TLattice(FloatPoint{o.x, o.y}, FloatPoint{a.x, a.y}, FloatPoint{b.x, b.y}) {}

// The pointer is dereferenced, so it must not be null. The base class copies its own part first;
// the assignment then brings over the lattice fields.
TLattice::TLattice(const TLattice* other) : TObject(other) {
  mObjectType = kLatticeType;
  SetInfo("Lattice");
  *this = *other;
}

// Assigns the geometry, the step counts and the image pointer. The base part, graphPane and
// grabbedHandle are left as they are, so assigning to a lattice already in a window does not move
// it to another one.
TLattice& TLattice::operator=(const TLattice& other) {
  if (this == &other) return *this;
  origin = other.origin, u = other.u, v = other.v, handleOrigin = other.handleOrigin;
  image = other.image;
  uSteps = other.uSteps, vSteps = other.vSteps;
  uHandle = other.uHandle, vHandle = other.vHandle;
  return *this;
}

TLattice* TLattice::Copy() const { return new TLattice(this); }

TLattice::TLattice(const Point& p, TImage* placedOn) : TLattice() {
  image = placedOn;
  // Without an image the lattice keeps its default state and is not selected here.
  if (placedOn == nullptr) return;
  if (TObjectWindow* window = placedOn->GetWindow(); PeakWindowKind(window) == kGraphWindowKind) {
    // The graph's coordinates come from its window, which the lattice joins only later.
    const TPeakWindowHooks& sinks = PeakWindowHooks();
    // The probe exists to carry the window to the sinks, which take a lattice as their argument.
    // Setting mWindow directly skips the image and rectangle work of SetWindow. If either sink is
    // absent the new lattice stays unplaced.
    TLattice probe;
    probe.mWindow = window;
    if (sinks.graphXY && sinks.graphRange) PlaceOnGraph(sinks.graphXY(probe, p).first, sinks.graphRange(probe));
    return;
  }
  // 16-bit integer divisions, truncated towards zero.
  const auto W = static_cast<std::int16_t>(std::clamp(placedOn->mData->mWidth, 0L, 32767L));
  const auto H = static_cast<std::int16_t>(std::clamp(placedOn->mData->mHeight, 0L, 32767L));
  const auto ph = static_cast<std::int16_t>(p.h), pv = static_cast<std::int16_t>(p.v);
  // With W = 800, a click at 100 lies in the left half and gives (800 − 100) / 8 = 87, pointing
  // right. A click at 500 gives −500 / 8 = −62, pointing left. A click exactly at W / 2 counts as
  // the right half.
  const int ux = ph < W / 2 ? (W - ph) / 8 : -ph / 8;
  const int vy = pv < H / 2 ? (H - pv) / 8 : -pv / 8;
  origin = handleOrigin = {float(ph), float(pv)};
  u = {float(ux), 0};
  v = {0, float(vy)};
  uHandle = TVector(u.x, 0, 0, 0);
  vHandle = TVector(0, v.y, 0, 0);
  Select(true);
}

void TLattice::PlaceOnGraph(float graphX, const TGraphRange& range) {
  origin = handleOrigin = {graphX, (range.ymin + range.ymax) / 2};
  u = {(range.xmax - range.xmin - graphX) / 8, 0};
  v = {0, 0};
  uHandle = TVector(u.x, 0, 0, 0);
  vHandle = TVector();
  uSteps = 1;
  // A v count of 0 makes the lattice one-dimensional. It also keeps EditLattice from taking the u
  // count below 1.
  vSteps = 0;
  Select(true);
}

// A lattice in a graph pane is redrawn through the pane's sink and not through the window; if that
// sink is unset, nothing is redrawn.
void TLattice::Redraw() const {
  if (graphPane == nullptr) {
    RedrawPeakWindow(mWindow);
  } else if (const auto& redraw = PeakWindowHooks().redrawPane) {
    redraw(graphPane);
  }
}

bool TLattice::OnGraph() const { return graphPane != nullptr || PeakWindowKind(mWindow) == kGraphWindowKind; }

void TLattice::SetWindow(TObjectWindow* window) {
  // The window must be stored first, because the OnGraph test below reads it.
  mWindow = window;
  // A pane's lattice keeps the pane's graph image; the host window shows another.
  if (graphPane == nullptr)
    if (TImage* shown = PeakWindowImage(window)) image = shown;
  // The grid spans the whole image: every change redraws all of it.
  if (image != nullptr && !OnGraph())
    mObjectRect = platform::MakeRect(0, 0, static_cast<std::int32_t>(image->mData->mWidth),
                                     static_cast<std::int32_t>(image->mData->mHeight));
}

// A step count below 1 divides by 1, so the vector equals its handle. A handle of (60, 0) with 3
// steps gives u = (20, 0). The origin is not touched here; callers that move the handle origin
// copy it themselves.
void TLattice::DeriveVectors() {
  const float us = uSteps >= 1 ? float(uSteps) : 1.0f, vs = vSteps >= 1 ? float(vSteps) : 1.0f;
  u = {uHandle.x / us, uHandle.y / us};
  v = {vHandle.x / vs, vHandle.y / vs};
}

// The inverse of DeriveVectors, with the same substitution of 1 for a count below 1, so that going
// one way and back keeps the vectors up to float rounding.
void TLattice::HandlesFromVectors() {
  const float us = uSteps >= 1 ? float(uSteps) : 1.0f, vs = vSteps >= 1 ? float(vSteps) : 1.0f;
  uHandle = TVector(u.x * us, u.y * us, 0, 0);
  vHandle = TVector(v.x * vs, v.y * vs, 0, 0);
  handleOrigin = origin;
}

void TLattice::Shift(int dh, int dv) {
  // The grid's origin stays behind here; the drag callback in DoMouseDown copies it after each
  // move.
  handleOrigin.x += float(dh);
  handleOrigin.y += float(dv);
  const platform::Rect r = mObjectRect;
  mObjectRect = platform::MakeRect(r.left + dh, r.top + dv, r.right + dh, r.bottom + dv);
}

void TLattice::MoveGrabbedHandle(float dx, float dy) {
  // Acts on what the last InHandles call recorded. The tips are stored relative to the handle
  // origin, so moving the origin carries both tips along.
  switch (grabbedHandle) {
    case 1: uHandle.x += dx, uHandle.y += dy; break;
    case 2: vHandle.x += dx, vHandle.y += dy; break;
    default: handleOrigin.x += dx, handleOrigin.y += dy; break;
  }
}

// ---- Grid ---------------------------------------------------------------------------------------

void TLattice::LineOf(int index, int family, float& px, float& py, float& dx, float& dy) const {
  // Works on copies, so the substituted directions never reach u and v themselves.
  float ux = u.x, uy = u.y, vx = v.x, vy = v.y;
  const bool uZero = ux == 0 && uy == 0;
  // A zero v becomes a perpendicular of u: u = (3, 4) gives v = (−13.3, 10), whose dot product
  // with u is 0. When ux is 0 the slope cannot be divided out, so (10, 0) is taken.
  if (!uZero && vx == 0 && vy == 0) {
    if (ux != 0)
      vx = -10 * uy / ux, vy = 10;
    else
      vx = 10, vy = 0;
  }
  // Here v still has its own value, since the branch above needs a nonzero u. If both vectors are
  // zero, u becomes (10, 0) and v then becomes (0, 10), so the directions remain usable.
  if (uZero) {
    if (vx != 0)
      ux = -10 * vy / vx, uy = 10;
    else
      ux = 10, uy = 0;
    if (vx == 0 && vy == 0) vx = 0, vy = 10;
  }
  // Family 0 steps by u and runs along v; family 1 steps by v and runs along u.
  if (family == 0) {
    px = origin.x + float(index) * ux, py = origin.y + float(index) * uy, dx = vx, dy = vy;
  } else {
    px = origin.x + float(index) * vx, py = origin.y + float(index) * vy, dx = ux, dy = uy;
  }
}

bool TLattice::InterceptY0(long width, long, int index, Point* out, int family) const {
  float px, py, dx, dy;
  LineOf(index, family, px, py, dx, dy);
  float x;
  // Solves the line for y = 0: through (50, 20) along (1, 2) it gives x = 50 − 1 · 20 / 2 = 40. A
  // vertical line keeps its x without dividing, and a horizontal one has no single crossing and is
  // refused.
  if (dx == 0)
    x = px;
  else if (dy != 0)
    x = px - dx * py / dy;
  else
    return false;
  // Written as a negated range test so that a NaN is refused as well.
  if (!(x >= 0 && x < float(width - 1))) return false;
  *out = P(x, 0);
  return true;
}

bool TLattice::InterceptYH(long width, long height, int index, Point* out, int family) const {
  float px, py, dx, dy;
  LineOf(index, family, px, py, dx, dy);
  // Moving the bottom row to y = 0 lets the formula of InterceptY0 serve unchanged.
  py -= float(height - 1);
  float x;
  if (dx == 0)
    x = px;
  else if (dy != 0)
    x = px - dx * py / dy;
  else
    return false;
  if (!(x >= 0 && x < float(width - 1))) return false;
  *out = P(x, float(height - 1));
  return true;
}

bool TLattice::InterceptX0(long, long height, int index, Point* out, int family) const {
  float px, py, dx, dy;
  LineOf(index, family, px, py, dx, dy);
  // A vertical line has no single crossing with the left border, and the division below needs a
  // nonzero dx.
  if (dx == 0) return false;
  const float y = py - dy * px / dx;
  if (!(y >= 0 && y < float(height - 1))) return false;
  *out = P(0, y);
  return true;
}

bool TLattice::InterceptXH(long width, long height, int index, Point* out, int family) const {
  float px, py, dx, dy;
  LineOf(index, family, px, py, dx, dy);
  if (dx == 0) return false;
  // Follows the line from its point to the last column: from (50, 20) with slope 0.5 and width
  // 151, y = 20 + 0.5 · 100 = 70.
  const float y = py + dy * (float(width - 1) - px) / dx;
  if (!(y >= 0 && y < float(height - 1))) return false;
  *out = P(float(width - 1), y);
  return true;
}

TLatticeFigure TLattice::ImageFigure(long width, long height, bool withHandles) const {
  TLatticeFigure figure;
  const platform::RGBColor colours[2] = {kBlue, platform::kRed};
  // The spacing of each family with the substituted vectors: lines of parallel vectors never
  // leave the image, so only the line through the origin is drawn for them.
  float p0x, p0y, d0x, d0y, p1x, p1y, d1x, d1y;
  LineOf(0, 0, p0x, p0y, d0x, d0y);
  LineOf(0, 1, p1x, p1y, d1x, d1y);
  const float cross = std::fabs(d1x * d0y - d1y * d0x);  // |u × v|
  const double diagonal = std::hypot(double(width), double(height));
  for (int family = 0; family < 2; ++family) {
    const long steps = family == 0 ? uSteps : vSteps;
    const float along = family == 0 ? Length(d0x, d0y) : Length(d1x, d1y);
    const bool single = steps < 1 || cross < kParallel || along == 0;
    // The spacing of a family is |u × v| divided by the length along its lines. With u = (20, 0)
    // and v = (0, 30), family 0 has spacing 600 / 30 = 20, so a 300 × 400 image allows 500 / 20 +
    // 1 = 26 lines each way. The cap keeps nearly parallel vectors from producing a count too
    // large for the int index.
    const long most = single ? 1 : static_cast<long>(std::min(diagonal / (double(cross) / along) + 1.0, 1e6));
    auto line = [&](int index) {
      Point ends[2];
      int found = 0;
      bool (TLattice::*intercepts[4])(long, long, int, Point*, int) const = {
          &TLattice::InterceptY0, &TLattice::InterceptYH, &TLattice::InterceptX0,
          &TLattice::InterceptXH};
      for (auto f : intercepts) {
        // A line through a corner can meet more than two borders. Stopping at two keeps the next
        // intercept from writing past the end of ends.
        if (found == 2) break;
        if ((this->*f)(width, height, index, &ends[found], family)) ++found;
      }
      // Fewer than two border points means the line misses the image; the false result ends the
      // walk in that direction.
      if (found < 2) return false;
      // Two equal ends would draw a dot, so no stroke is added, but the walk still goes on.
      if (!(ends[0].h == ends[1].h && ends[0].v == ends[1].v)) figure.strokes.push_back({ends[0], ends[1], colours[family]});
      return true;
    };
    if (single) {
      line(0);
      continue;
    }
    for (long i = 0; i < most && line(int(i)); ++i) {
    }
    for (long i = 1; i <= most && line(int(-i)); ++i) {
    }
  }
  // The arrows show the handle vectors, which span all the steps, and not the single-step u and v.
  // They come after the grid lines in the stroke list.
  if (uSteps > 0) AddArrow(figure, handleOrigin.x, handleOrigin.y, uHandle.x, uHandle.y, platform::kRed);
  if (vSteps > 0) AddArrow(figure, handleOrigin.x, handleOrigin.y, vHandle.x, vHandle.y, kBlue);
  if (withHandles) figure.handles = HandleCentres();
  return figure;
}

std::vector<Point> TLattice::HandleCentres() const {
  std::vector<Point> centres;
  if (OnGraph()) {
    const auto& position = PeakWindowHooks().latticeGraphPosition;
    if (!position) return centres;
    // On a graph the tip uses the origin's y and ignores uHandle.y, just as InHandles does, so the
    // square drawn is the one that can be hit.
    if (uSteps > 0) centres.push_back(position(*this, handleOrigin.x + uHandle.x, handleOrigin.y));
    centres.push_back(position(*this, handleOrigin.x, handleOrigin.y));
    return centres;
  }
  if (uSteps > 0) centres.push_back(P(handleOrigin.x + uHandle.x, handleOrigin.y + uHandle.y));
  if (vSteps > 0) centres.push_back(P(handleOrigin.x + vHandle.x, handleOrigin.y + vHandle.y));
  centres.push_back(P(handleOrigin.x, handleOrigin.y));
  return centres;
}

TLatticeFigure TLattice::GraphFigure(bool withHandles) {
  TLatticeFigure figure;
  const TPeakWindowHooks& sinks = PeakWindowHooks();
  if (!sinks.graphRange || !sinks.latticeGraphPosition) return figure;
  const TGraphRange r = sinks.graphRange(*this);
  // Recentres the lattice in the visible y range, 20 for a range of 10 to 30, which is why this
  // method cannot be const. It has to precede the handle positions computed below, since they use
  // this y.
  origin.y = handleOrigin.y = (r.ymin + r.ymax) / 2;
  const float ux = u.x;
  auto line = [&](long i) {
    const float x = origin.x + float(i) * ux;
    if (!(x >= r.xmin && x <= r.xmax)) return false;
    figure.strokes.push_back({sinks.latticeGraphPosition(*this, x, r.ymin), sinks.latticeGraphPosition(*this, x, r.ymax), platform::kRed});
    return true;
  };
  // A zero spacing would repeat the line through the origin for ever.
  const long most = std::fabs(ux) < kParallel ? 1 : static_cast<long>(std::min((r.xmax - r.xmin) / std::fabs(ux) + 2, 1e6f));
  for (long i = 0; i < most && line(i); ++i) {
  }
  // A count of 1 stands for a near-zero spacing, where the walk to the left would repeat the first
  // line.
  if (most > 1)
    for (long i = 1; i <= most && line(-i); ++i) {
    }
  if (uSteps >= 1) {
    const Point o = sinks.latticeGraphPosition(*this, handleOrigin.x, handleOrigin.y);
    const Point tip = sinks.latticeGraphPosition(*this, handleOrigin.x + uHandle.x, handleOrigin.y);
    figure.strokes.push_back({o, tip, platform::kRed});
    const float run = float(tip.h - o.h);
    // Both tests are needed: a nonzero handle can still round to the same pixel column, and run is
    // a divisor below.
    if (std::fabs(uHandle.x) > 1e-5f && run != 0) {
      const float r = std::fabs(run);
      // r / run is the sign of the arrow, so the barbs trail the tip either way: a run of −40 puts
      // them 8 pixels to the right of it. This r hides the graph range of the same name.
      const float bx = float(tip.h) - 8 * r / run;
      figure.strokes.push_back({tip, P(bx, float(o.v + 4)), platform::kRed});
      figure.strokes.push_back({tip, P(bx, float(o.v - 4)), platform::kRed});
    }
  }
  if (withHandles) figure.handles = HandleCentres();
  return figure;
}

void TLattice::Draw(platform::TPort& port, bool) {
  const TPeakWindowHooks& sinks = PeakWindowHooks();
  // The image is required on graphs too, although GraphFigure does not use it.
  if (image == nullptr || !sinks.drawLattice) return;
  if (OnGraph()) {
    sinks.drawLattice(port, GraphFigure(IsSelected()));
    return;
  }
  sinks.drawLattice(port, ImageFigure(image->mData->mWidth, image->mData->mHeight, IsSelected()));
}

// ---- Hits and the mouse -----------------------------------------------------------------------

bool TLattice::InHandles(const Point& p) const {
  // Cleared first, so 0 means either a hit on the origin or a miss; only the return value tells
  // them apart. The field is mutable because this const test writes it.
  grabbedHandle = 0;
  const bool graph = OnGraph();
  if (graph) {
    const auto& position = PeakWindowHooks().latticeGraphPosition;
    if (!position) return false;
    if (uSteps > 0 && InSquare(p, position(*this, handleOrigin.x + uHandle.x, handleOrigin.y))) {
      grabbedHandle = 1;
      return true;
    }
    return InSquare(p, position(*this, handleOrigin.x, handleOrigin.y));
  }
  // The tips are tested before the origin, U first. When handles overlap, as with a very short
  // vector, a click takes the tip and not the origin.
  if (uSteps > 0 && InSquare(p, P(handleOrigin.x + uHandle.x, handleOrigin.y + uHandle.y))) {
    grabbedHandle = 1;
    return true;
  }
  if (vSteps > 0 && InSquare(p, P(handleOrigin.x + vHandle.x, handleOrigin.y + vHandle.y))) {
    grabbedHandle = 2;
    return true;
  }
  return InSquare(p, P(handleOrigin.x, handleOrigin.y));
}

bool TLattice::InLattice(const Point& p) const {
  // This call also resets grabbedHandle, so asking whether a point is on the lattice changes what
  // a later drag would move.
  if (InHandles(p)) return true;
  const float ox = handleOrigin.x, oy = handleOrigin.y;
  if (OnGraph()) {
    const TPeakWindowHooks& sinks = PeakWindowHooks();
    if (!sinks.graphRange || !sinks.latticeGraphPosition || uSteps < 1) return false;
    const TGraphRange r = sinks.graphRange(*this);
    const long n = u.x == 0 ? 0 : std::min(numeric::near((r.xmax - r.xmin) / std::fabs(u.x) + 1), kMostHitLines);
    for (long i = -n; i <= n; ++i) {
      const long wx = sinks.latticeGraphPosition(*this, ox + float(i) * u.x, oy).h;
      // Compared in window pixels, so the reach stays 4 pixels at every zoom of the graph.
      if ((wx - p.h) * (wx - p.h) <= 16) return true;
    }
    const Point o = sinks.latticeGraphPosition(*this, ox, oy), tip = sinks.latticeGraphPosition(*this, ox + u.x, oy);
    // Besides the vertical lines, a band about the horizontal stretch from the origin to the first
    // step counts as a hit, from 4 pixels above it to 3 below.
    return p.h >= std::min(o.h, tip.h) && p.h < std::max(o.h, tip.h) && p.v >= o.v - 4 && p.v < o.v + 4;
  }
  const float R = Length(ox, oy);
  const float px = p.h, py = p.v;
  // The lines through o + j·b along a: squared distance from p at most 16.
  auto family = [&](float ax, float ay, float bx, float by) {
    const float lb = Length(bx, by);
    // A zero b would repeat one line, so only j = 0 is tested and the division is avoided.
    const long n = lb == 0 ? 0 : std::min(numeric::near(R / lb + 1), kMostHitLines);
    for (long j = -n; j <= n; ++j) {
      const float cx = ox + float(j) * bx, cy = oy + float(j) * by;
      float d;
      if (ax == 0) {
        d = std::fabs(cx - px);
      } else {
        const float s = ay / ax;
        if (s == 0) {
          d = std::fabs(cy - py);
        } else {
          const float c = cy - s * cx;
          // The distance from p to y = s · x + c. With s = 0.75 and c = 0, the point (40, 25)
          // gives |30 − 25| / 1.25 = 4, which is just a hit.
          d = std::fabs(s * px - py + c) / std::sqrt(s * s + 1);
        }
      }
      if (d * d <= 16) return true;
    }
    return false;
  };
  // Lines along u are stacked by v, so it is the v count that switches them on, and the reverse
  // for the other family.
  if (vSteps > 0 && family(u.x, u.y, v.x, v.y)) return true;
  if (uSteps > 0 && family(v.x, v.y, u.x, u.y)) return true;
  return false;
}

void TLattice::EditLattice(const Point& p, bool shift) {
  auto near = [&](float tx, float ty) {
    const float dx = float(p.h) - tx, dy = float(p.v) - ty;
    // The reach is about 3 pixels: an offset of (3, 0) gives 9 and hits, (3, 1) gives 10 and
    // misses. That is narrower than the handle's square, so a click near the square's edge changes
    // no count.
    return numeric::near(dx * dx + dy * dy) < 10;
  };
  auto change = [&](std::int16_t& steps, std::int16_t other) {
    if (!shift)
      steps = static_cast<std::int16_t>(std::min(steps + 1, 32767));
    else
      steps = static_cast<std::int16_t>(std::max(steps - 1, other == 0 ? 1 : 0));
  };
  if (OnGraph()) {
    const auto& position = PeakWindowHooks().latticeGraphPosition;
    if (position) {
      const Point tip = position(*this, handleOrigin.x + uHandle.x, handleOrigin.y);
      if (near(tip.h, tip.v)) change(uSteps, vSteps);
    }
  } else {
    if (near(handleOrigin.x + uHandle.x, handleOrigin.y + uHandle.y)) change(uSteps, vSteps);
    // The two tests are independent, so coinciding tips change both counts. The second change sees
    // the first's result: Shift with counts 1 and 1 lowers u to 0, and v then stays at 1.
    if (near(handleOrigin.x + vHandle.x, handleOrigin.y + vHandle.y)) change(vSteps, uSteps);
  }
  // The handles stay put and the spacing changes: a handle of 60 going from 2 to 3 steps takes u
  // from 30 to 20.
  DeriveVectors();
}

void TLattice::DoMouseDown(const Point& p) {
  // The click that selects does nothing more; dragging takes another press.
  if (!IsSelected()) {
    if (InLattice(p)) Select(true);
    return;
  }
  if (!InLattice(p)) {
    Select(false);
    return;
  }
  const TPeakWindowHooks& sinks = PeakWindowHooks();
  if (sinks.optionKeyDown && sinks.optionKeyDown()) {
    EditLattice(p, sinks.shiftKeyDown && sinks.shiftKeyDown());
    Redraw();
    return;
  }
  // InHandles is asked again because its record picks what the drag moves. A press on a grid line
  // away from the handles ends here with the lattice still selected.
  if (!InHandles(p) || !sinks.trackMouse) return;
  // The drag: the grabbed tip or the origin follows the mouse, the grid redrawn on every move
  // (graph lattices move along x only); the vectors and origin follow on release.
  const bool graph = OnGraph();
  if (graph) {
    if (!sinks.graphXY) return;
    const float startX = sinks.graphXY(*this, p).first;
    const float handleX = grabbedHandle == 1 ? uHandle.x : handleOrigin.x;
    // The callback holds references to locals of this block, so trackMouse must finish calling it
    // before it returns. The new x is measured from the start of the drag, so rounding does not
    // build up over many moves.
    sinks.trackMouse(*this, [&](Point mouse) {
      const float x = handleX + sinks.graphXY(*this, mouse).first - startX;
      if (grabbedHandle == 1)
        uHandle.x = x;
      else
        handleOrigin.x = x;
      DeriveVectors();
      origin.x = handleOrigin.x;
    });
  } else {
    Point last = p;
    sinks.trackMouse(*this, [&](Point mouse) {
      const int dh = mouse.h - last.h, dv = mouse.v - last.v;
      if (dh == 0 && dv == 0) return;
      // The origin goes through Shift, which moves the object rectangle as well; a tip changes
      // just its own vector.
      if (grabbedHandle == 0)
        Shift(dh, dv);
      else
        MoveGrabbedHandle(float(dh), float(dv));
      last = mouse;
      DeriveVectors();
      origin.x = handleOrigin.x, origin.y = handleOrigin.y;
    });
  }
  // Repeated after the drag so that vectors and origin agree with the handles even if no move was
  // reported. It also copies y, which the graph callback leaves alone.
  DeriveVectors();
  origin.x = handleOrigin.x;
  origin.y = handleOrigin.y;
  Select(true);
  Redraw();
}

bool TLattice::DoMouseDown(const Point& p, ToolType tool, bool doubleClick) {
  if (tool != kPointerTool) return true;
  if (doubleClick)
    EditLatticeParameters();
  else
    DoMouseDown(p);
  return true;
}

bool TLattice::DoMouseRightClick(const Point&, ToolType) {
  EditLatticeParameters();
  return true;
}

bool TLattice::EditLatticeParameters() {
  const TPeakWindowHooks& sinks = PeakWindowHooks();
  bool confirmed = false;
  if (sinks.editLattice && sinks.editLattice(*this)) {
    confirmed = true;
    // Here the origin is the source and the handle origin follows, the reverse of a drag. The
    // dialog must therefore write the handle vectors, the step counts and the origin; values it
    // put into u or v would be overwritten.
    DeriveVectors();
    handleOrigin.x = origin.x;
    handleOrigin.y = origin.y;
  }
  Redraw();
  return confirmed;
}

// ---- Info text ------------------------------------------------------------------------------

std::string LatticeInfoText(const TLattice& l, float s, int unit) {
  const float lu = Length(l.u.x, l.u.y), lv = Length(l.v.x, l.v.y);
  const float A = s * lu, B = s * lv;
  // A zero length or scale drops the angle from the text and avoids dividing by zero below.
  const bool angle = A != 0 && B != 0;
  // The clamp matters for parallel vectors, where rounding can push the cosine just past 1 and
  // acos would return NaN. Perpendicular vectors give 90.
  const double Ga =
      angle ? std::acos(std::clamp((double(l.u.x) * l.v.x + double(l.u.y) * l.v.y) / (double(lu) * lv), -1.0, 1.0)) *
                  (180.0 / std::numbers::pi)
            : 0;
  auto inverse = [](float t) { return t == 0 ? 0.0 : 1.0 / t; };
  // Indexed by unit, then by whether there is an angle. The second column takes three numbers and
  // the first two, so the formats and the calls below must change together.
  static const char* const kPlain[6][2] = {
      {"Lattice: \nU=%.1fPx V=%.1fPx", "Lattice: \nU=%.1fPx V=%.1fPx \nGa=%.1f Deg"},
      {"Lattice: \nU=%.2f\u00c5 V=%.2f\u00c5", "Lattice: \nU=%.2f\u00c5 V=%.2f\u00c5 \nGa=%.1f Deg"},
      {"Lattice: \nU%.2fnm V=%.2fnm", "Lattice: \nU%.2fnm V=%.2fnm \nGa=%.1f Deg"},
      {"Lattice: \nU=1/%.1fPx V=1/%.1fPx", "Lattice: \nU=1/%.1fPx V=1/%.1fPx \nGa=%.1f Deg"},
      {"Lattice: \nU=1/%.2f\u00c5 V=1/%.2f\u00c5", "Lattice: \nU=1/%.2f\u00c5 V=1/%.2f\u00c5 \nGa=%.1f Deg"},
      {"Lattice: \nU=1/%.2fnm V=1/%.2fnm", "Lattice: \nU=1/%.2fnm V=1/%.2fnm \nGa=%.1f Deg"}};
  // Has to stay ahead of the table lookups, which would otherwise read outside the six rows.
  if (unit < 0 || unit > 5) return {};
  // Units 3 to 5 print a length as 1/x, so the number shown is the reciprocal: 0.05 appears as
  // 1/20. A zero length prints as 0 and not as infinity.
  const double a = unit >= 3 ? inverse(A) : A, b = unit >= 3 ? inverse(B) : B;
  char text[160];
  if (angle)
    platform::FormatInto(text, sizeof text, kPlain[unit][1], a, b, Ga);
  else
    platform::FormatInto(text, sizeof text, kPlain[unit][0], a, b);
  return text;
}

std::string TLattice::GetObjectInfoText() const {
  // Without an image there is no calibration, so the lengths are given in pixels.
  if (image == nullptr) return LatticeInfoText(*this, 1.0f, 0);
  return LatticeInfoText(*this, image->mXScale, static_cast<int>(image->mCalibrationUnit));
}

// A null object also gives null, as dynamic_cast does for a null pointer.
TLattice* AsLattice(TObject* object) { return dynamic_cast<TLattice*>(object); }
