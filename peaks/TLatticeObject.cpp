/*
 * Keeps a lattice as an overlay object that is drawn, hit, dragged and edited on an image or a
 * graph. The geometry in mLattice and the drawn handles are stored separately: the mouse moves the
 * handles, DeriveVectors divides them by the step counts to get u and v, and HandlesFromVectors
 * goes the other way. Code that changes one side has to bring the other along, origin included.
 * Hit tests leave the handle they found in mGrabbedHandle, which the drag then reads. On a graph,
 * positions are in graph units and pass through the window sinks to become pixels.
 */
#include "peaks/TLatticeObject.h"

#include "image/TImage.h"
#include "numeric/Rounding.h"
#include "numeric/TArray.h"
#include "peaks/PeakWindowServices.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

namespace {

using platform::Point;

constexpr platform::RGBColor kBlue{0, 0, 65535};
// Below this the cross product of u and v (or a graph lattice's spacing) counts as zero.
constexpr float kParallel = 1e-4f;
// The most lines a hit test walks either side of the origin.
constexpr long kMostHitLines = 4096;

int Near(float t) { return static_cast<int>(numeric::near(t)); }
Point P(float x, float y) { return Point{.h = Near(x), .v = Near(y)}; }

// Half-open on both axes, so the square is 12 pixels wide: a centre at 100 takes 94 to 105.
bool InSquare(const Point& p, const Point& c) { return p.h >= c.h - 6 && p.h < c.h + 6 && p.v >= c.v - 6 && p.v < c.v + 6; }

// A line from the origin to the tip, with two barbs 8 back from the tip and 4 to either side.
void AddArrow(TLatticeFigure& figure, float ox, float oy, float dx, float dy, platform::RGBColor colour) {
  const Point from = P(ox, oy), tip = P(ox + dx, oy + dy);
  figure.strokes.push_back({from, tip, colour});
  const float length = std::hypot(dx, dy);
  // A zero vector has no direction to normalise, so it gets no barbs.
  if (length == 0) return;
  const float ax = dx / length, ay = dy / length;
  // The barbs start from the rounded tip, so they meet the drawn line. A vector (30, 0) from (10,
  // 20) has its tip at (40, 20) and barbs ending at (32, 24) and (32, 16).
  const float bx = static_cast<float>(tip.h) - 8 * ax, by = static_cast<float>(tip.v) - 8 * ay;
  figure.strokes.push_back({tip, P(bx - 4 * ay, by + 4 * ax), colour});
  figure.strokes.push_back({tip, P(bx + 4 * ay, by - 4 * ax), colour});
}

float Length(float x, float y) { return std::sqrt(x * x + y * y); }

}  // namespace

TLatticeObject::TLatticeObject() {
  mObjectType = kLatticeType;
  SetInfo("Lattice");
}

TLatticeObject::TLatticeObject(const TLattice& lattice) : mLattice(lattice) {
  mObjectType = kLatticeType;
  SetInfo("Lattice");
  HandlesFromVectors();
}

TLatticeObject* TLatticeObject::Copy() const {
  auto* copy = new TLatticeObject(mLattice);
  // The constructor has just rebuilt the handles from the vectors; the stored ones replace them,
  // because after Shift the handle origin can differ from the lattice's.
  copy->mObjectRect = mObjectRect;
  copy->mHandleOriginX = mHandleOriginX, copy->mHandleOriginY = mHandleOriginY;
  copy->mUHandleX = mUHandleX, copy->mUHandleY = mUHandleY;
  copy->mVHandleX = mVHandleX, copy->mVHandleY = mVHandleY;
  copy->mImage = mImage;
  return copy;
}

std::unique_ptr<TLatticeObject> TLatticeObject::PlaceOnImage(Point p, long width, long height) {
  auto lattice = std::make_unique<TLatticeObject>();
  // 16-bit integer divisions, truncated towards zero.
  const auto W = static_cast<std::int16_t>(std::clamp(width, 0L, 32767L));
  // The clamp to 32767 keeps the narrowing cast from wrapping on larger images.
  const auto H = static_cast<std::int16_t>(std::clamp(height, 0L, 32767L));
  const auto ph = static_cast<std::int16_t>(p.h), pv = static_cast<std::int16_t>(p.v);
  // In the left half the vector points right, otherwise left, and the same holds vertically. At h
  // = 200 on a width of 256 the result is -200 / 8 = -25. The minus sign applies before the
  // division, which truncates towards zero.
  const int ux = ph < W / 2 ? (W - ph) / 8 : -ph / 8;
  const int vy = pv < H / 2 ? (H - pv) / 8 : -pv / 8;
  TLattice& l = lattice->mLattice;
  // Geometry and handles are set together; with one step each way they are equal, so DeriveVectors
  // would change nothing.
  l.ox = lattice->mHandleOriginX = ph;
  l.oy = lattice->mHandleOriginY = pv;
  l.ux = lattice->mUHandleX = float(ux);
  l.vy = lattice->mVHandleY = float(vy);
  lattice->Select(true);
  return lattice;
}

std::unique_ptr<TLatticeObject> TLatticeObject::PlaceOnGraph(float graphX, const TGraphRange& range) {
  auto lattice = std::make_unique<TLatticeObject>();
  TLattice& l = lattice->mLattice;
  l.ox = lattice->mHandleOriginX = graphX;
  // Only a starting height: GraphFigure centres the origin again on the visible y range at each
  // draw.
  l.oy = lattice->mHandleOriginY = (range.ymin + range.ymax) / 2;
  l.ux = lattice->mUHandleX = (range.xmax - range.xmin - graphX) / 8;
  l.uSteps = 1;
  l.vSteps = 0;
  lattice->Select(true);
  return lattice;
}

bool TLatticeObject::OnGraph() const { return PeakWindowKind(mWindow) == kGraphWindowKind; }

void TLatticeObject::SetWindow(TObjectWindow* window) {
  mWindow = window;
  // A window without an image leaves the previous image in place.
  if (TImage* image = PeakWindowImage(window)) mImage = image;
  // The grid spans the whole image: every change redraws all of it.
  if (mImage != nullptr && !OnGraph())
    mObjectRect = platform::MakeRect(0, 0, static_cast<std::int32_t>(mImage->mData->mWidth),
                                     static_cast<std::int32_t>(mImage->mData->mHeight));
}

void TLatticeObject::DeriveVectors() {
  TLattice& l = mLattice;
  // A step count below 1 divides by 1, so a vector that is left out still follows its handle. A U
  // handle of 60 gives a step of 20 with three steps and 60 with none.
  const float us = l.uSteps >= 1 ? float(l.uSteps) : 1.0f, vs = l.vSteps >= 1 ? float(l.vSteps) : 1.0f;
  l.ux = mUHandleX / us, l.uy = mUHandleY / us;
  l.vx = mVHandleX / vs, l.vy = mVHandleY / vs;
}

// Inverse of DeriveVectors, with the same treatment of counts below 1. It overwrites the handle
// origin, so a Shift not yet copied into mLattice is lost.
void TLatticeObject::HandlesFromVectors() {
  const TLattice& l = mLattice;
  const float us = l.uSteps >= 1 ? float(l.uSteps) : 1.0f, vs = l.vSteps >= 1 ? float(l.vSteps) : 1.0f;
  mUHandleX = l.ux * us, mUHandleY = l.uy * us;
  mVHandleX = l.vx * vs, mVHandleY = l.vy * vs;
  mHandleOriginX = l.ox, mHandleOriginY = l.oy;
}

// Moves only the handle origin and the object's rectangle; mLattice keeps its origin until the
// drag code copies the new one over.
void TLatticeObject::Shift(int dh, int dv) {
  mHandleOriginX += float(dh);
  mHandleOriginY += float(dv);
  const platform::Rect r = mObjectRect;
  mObjectRect = platform::MakeRect(r.left + dh, r.top + dv, r.right + dh, r.bottom + dv);
}

// Relies on the last InHandles call for the handle to move. The vectors are untouched, so
// DeriveVectors has to follow.
void TLatticeObject::MoveGrabbedHandle(float dx, float dy) {
  switch (mGrabbedHandle) {
    case 1: mUHandleX += dx, mUHandleY += dy; break;
    case 2: mVHandleX += dx, mVHandleY += dy; break;
    default: mHandleOriginX += dx, mHandleOriginY += dy; break;
  }
}

// ---- Grid ---------------------------------------------------------------------------------------

void TLatticeObject::LineOf(int index, int family, float& px, float& py, float& dx, float& dy) const {
  float ux = mLattice.ux, uy = mLattice.uy, vx = mLattice.vx, vy = mLattice.vy;
  const bool uZero = ux == 0 && uy == 0;
  // A missing v becomes a perpendicular to u, so that the line family along it still has a
  // direction. For u = (20, 10) it is (-5, 10), whose dot product with u is 0. A vertical u is
  // handled apart, as it would divide by zero.
  if (!uZero && vx == 0 && vy == 0) {
    if (ux != 0)
      vx = -10 * uy / ux, vy = 10;
    else
      vx = 10, vy = 0;
  }
  // The same for a missing u. If both vectors are zero, the axes (10, 0) and (0, 10) stand in, so
  // callers never get a zero direction.
  if (uZero) {
    if (vx != 0)
      ux = -10 * vy / vx, uy = 10;
    else
      ux = 10, uy = 0;
    if (vx == 0 && vy == 0) vx = 0, vy = 10;
  }
  // A family steps along one vector and runs along the other: family 0 moves its point by u and
  // takes v as direction, family 1 the reverse.
  if (family == 0) {
    px = mLattice.ox + float(index) * ux, py = mLattice.oy + float(index) * uy, dx = vx, dy = vy;
  } else {
    px = mLattice.ox + float(index) * vx, py = mLattice.oy + float(index) * vy, dx = ux, dy = uy;
  }
}

bool TLatticeObject::InterceptY0(long width, long, int index, Point* out, int family) const {
  float px, py, dx, dy;
  LineOf(index, family, px, py, dx, dy);
  float x;
  if (dx == 0)
    x = px;
  else if (dy != 0)
    x = px - dx * py / dy;
  else
    return false;
  // The far end is excluded here; a line through the right-hand corner is found by InterceptXH
  // instead, whose range starts at 0.
  if (!(x >= 0 && x < float(width - 1))) return false;
  *out = P(x, 0);
  return true;
}

bool TLatticeObject::InterceptYH(long width, long height, int index, Point* out, int family) const {
  float px, py, dx, dy;
  LineOf(index, family, px, py, dx, dy);
  // Shifts y so that the bottom border becomes 0, after which the formula of InterceptY0 applies
  // unchanged.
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

bool TLatticeObject::InterceptX0(long, long height, int index, Point* out, int family) const {
  float px, py, dx, dy;
  LineOf(index, family, px, py, dx, dy);
  // A vertical line has no single crossing with a vertical border, and the slope below would
  // divide by zero.
  if (dx == 0) return false;
  const float y = py - dy * px / dx;
  if (!(y >= 0 && y < float(height - 1))) return false;
  *out = P(0, y);
  return true;
}

bool TLatticeObject::InterceptXH(long width, long height, int index, Point* out, int family) const {
  float px, py, dx, dy;
  LineOf(index, family, px, py, dx, dy);
  if (dx == 0) return false;
  const float y = py + dy * (float(width - 1) - px) / dx;
  if (!(y >= 0 && y < float(height - 1))) return false;
  *out = P(float(width - 1), y);
  return true;
}

TLatticeFigure TLatticeObject::ImageFigure(long width, long height, bool withHandles) const {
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
    const long steps = family == 0 ? mLattice.uSteps : mLattice.vSteps;
    const float along = family == 0 ? Length(d0x, d0y) : Length(d1x, d1y);
    const bool single = steps < 1 || cross < kParallel || along == 0;
    // The area |u × v| divided by the length along the line is the distance between neighbouring
    // lines. On 256 × 256 with u = (30, 0) and v = (0, 29), family 0 has 870 / 29 = 30, and 362 /
    // 30 + 1 allows 13 lines each way. The 1e6 bound keeps the cast in range for tiny spacings.
    const long most = single ? 1 : static_cast<long>(std::min(diagonal / (double(cross) / along) + 1.0, 1e6));
    auto line = [&](int index) {
      Point ends[2];
      int found = 0;
      bool (TLatticeObject::*intercepts[4])(long, long, int, Point*, int) const = {
          &TLatticeObject::InterceptY0, &TLatticeObject::InterceptYH, &TLatticeObject::InterceptX0,
          &TLatticeObject::InterceptXH};
      for (auto f : intercepts) {
        // Two ends are enough; a line through a corner can meet more than two borders and would
        // otherwise write past the array.
        if (found == 2) break;
        if ((this->*f)(width, height, index, &ends[found], family)) ++found;
      }
      if (found < 2) return false;
      // A line that only touches a corner has both ends on one pixel. It adds no stroke but still
      // counts as found, so the walk goes on.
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
  const TLattice& l = mLattice;
  // Added after the grid so that the arrows come later in the stroke list. They use the handle
  // vectors, which span all steps, not the single-step u and v.
  if (l.uSteps > 0) AddArrow(figure, mHandleOriginX, mHandleOriginY, mUHandleX, mUHandleY, platform::kRed);
  if (l.vSteps > 0) AddArrow(figure, mHandleOriginX, mHandleOriginY, mVHandleX, mVHandleY, kBlue);
  if (withHandles) figure.handles = HandleCentres();
  return figure;
}

std::vector<Point> TLatticeObject::HandleCentres() const {
  std::vector<Point> centres;
  if (OnGraph()) {
    const auto& position = PeakWindowSinks().graphPosition;
    if (!position) return centres;
    // On a graph the tip takes the origin's y, since only the x part of the handle is used there.
    if (mLattice.uSteps > 0) centres.push_back(position(mWindow, mHandleOriginX + mUHandleX, mHandleOriginY));
    centres.push_back(position(mWindow, mHandleOriginX, mHandleOriginY));
    return centres;
  }
  if (mLattice.uSteps > 0) centres.push_back(P(mHandleOriginX + mUHandleX, mHandleOriginY + mUHandleY));
  if (mLattice.vSteps > 0) centres.push_back(P(mHandleOriginX + mVHandleX, mHandleOriginY + mVHandleY));
  centres.push_back(P(mHandleOriginX, mHandleOriginY));
  return centres;
}

TLatticeFigure TLatticeObject::GraphFigure(bool withHandles) {
  TLatticeFigure figure;
  const TPeakWindowSinks& sinks = PeakWindowSinks();
  if (!sinks.graphRange || !sinks.graphPosition) return figure;
  const TGraphRange r = sinks.graphRange(mWindow);
  // Writes the middle of the visible y range into both origins, which is why this method is not
  // const. It has to precede the arrow and HandleCentres, which read the handle origin.
  mLattice.oy = mHandleOriginY = (r.ymin + r.ymax) / 2;
  const float ux = mLattice.ux;
  auto line = [&](long i) {
    const float x = mLattice.ox + float(i) * ux;
    if (!(x >= r.xmin && x <= r.xmax)) return false;
    figure.strokes.push_back({sinks.graphPosition(mWindow, x, r.ymin), sinks.graphPosition(mWindow, x, r.ymax), platform::kRed});
    return true;
  };
  // A zero spacing would repeat the line through the origin for ever.
  const long most = std::fabs(ux) < kParallel ? 1 : static_cast<long>(std::min((r.xmax - r.xmin) / std::fabs(ux) + 2, 1e6f));
  for (long i = 0; i < most && line(i); ++i) {
  }
  if (most > 1)
    for (long i = 1; i <= most && line(-i); ++i) {
    }
  if (mLattice.uSteps >= 1) {
    const Point o = sinks.graphPosition(mWindow, mHandleOriginX, mHandleOriginY);
    const Point tip = sinks.graphPosition(mWindow, mHandleOriginX + mUHandleX, mHandleOriginY);
    figure.strokes.push_back({o, tip, platform::kRed});
    const float run = float(tip.h - o.h);
    if (std::fabs(mUHandleX) > 1e-5f && run != 0) {
      const float r = std::fabs(run);
      // r / run is +1 or -1, so the barbs always lie behind the tip: with a run of -50 they end 8
      // pixels to its right.
      const float bx = float(tip.h) - 8 * r / run;
      figure.strokes.push_back({tip, P(bx, float(o.v + 4)), platform::kRed});
      figure.strokes.push_back({tip, P(bx, float(o.v - 4)), platform::kRed});
    }
  }
  if (withHandles) figure.handles = HandleCentres();
  return figure;
}

void TLatticeObject::Draw(platform::TPort& port, bool) {
  const TPeakWindowSinks& sinks = PeakWindowSinks();
  if (mImage == nullptr || !sinks.drawLattice) return;
  if (OnGraph()) {
    sinks.drawLattice(port, GraphFigure(IsSelected()));
    return;
  }
  sinks.drawLattice(port, ImageFigure(mImage->mData->mWidth, mImage->mData->mHeight, IsSelected()));
}

// ---- Hits and the mouse -----------------------------------------------------------------------

bool TLatticeObject::InHandles(const Point& p) const {
  // Reset first, so 0 stands for the origin and also remains after a miss; only the return value
  // tells the two apart. The tips are tested before the origin, so a tip wins where the squares of
  // a short vector overlap.
  mGrabbedHandle = 0;
  const bool graph = OnGraph();
  if (graph) {
    const auto& position = PeakWindowSinks().graphPosition;
    if (!position) return false;
    if (mLattice.uSteps > 0 && InSquare(p, position(mWindow, mHandleOriginX + mUHandleX, mHandleOriginY))) {
      mGrabbedHandle = 1;
      return true;
    }
    return InSquare(p, position(mWindow, mHandleOriginX, mHandleOriginY));
  }
  if (mLattice.uSteps > 0 && InSquare(p, P(mHandleOriginX + mUHandleX, mHandleOriginY + mUHandleY))) {
    mGrabbedHandle = 1;
    return true;
  }
  if (mLattice.vSteps > 0 && InSquare(p, P(mHandleOriginX + mVHandleX, mHandleOriginY + mVHandleY))) {
    mGrabbedHandle = 2;
    return true;
  }
  return InSquare(p, P(mHandleOriginX, mHandleOriginY));
}

bool TLatticeObject::InLattice(const Point& p) const {
  // This call also sets mGrabbedHandle, so even a plain hit test changes it.
  if (InHandles(p)) return true;
  const TLattice& l = mLattice;
  const float ox = mHandleOriginX, oy = mHandleOriginY;
  if (OnGraph()) {
    const TPeakWindowSinks& sinks = PeakWindowSinks();
    if (!sinks.graphRange || !sinks.graphPosition || l.uSteps < 1) return false;
    const TGraphRange r = sinks.graphRange(mWindow);
    const long n = l.ux == 0 ? 0 : std::min(numeric::near((r.xmax - r.xmin) / std::fabs(l.ux) + 1), kMostHitLines);
    for (long i = -n; i <= n; ++i) {
      // Compared in window pixels, so the tolerance of 4 (16 squared) does not depend on the
      // graph's scale.
      const long wx = sinks.graphPosition(mWindow, ox + float(i) * l.ux, oy).h;
      if ((wx - p.h) * (wx - p.h) <= 16) return true;
    }
    const Point o = sinks.graphPosition(mWindow, ox, oy), tip = sinks.graphPosition(mWindow, ox + l.ux, oy);
    return p.h >= std::min(o.h, tip.h) && p.h < std::max(o.h, tip.h) && p.v >= o.v - 4 && p.v < o.v + 4;
  }
  const float R = Length(ox, oy);
  const float px = p.h, py = p.v;
  // The lines through o + j·b along a: squared distance from p at most 16.
  auto family = [&](float ax, float ay, float bx, float by) {
    const float lb = Length(bx, by);
    const long n = lb == 0 ? 0 : std::min(numeric::near(R / lb + 1), kMostHitLines);
    for (long j = -n; j <= n; ++j) {
      const float cx = ox + float(j) * bx, cy = oy + float(j) * by;
      float d;
      // Vertical and horizontal lines are measured directly, the others through slope and
      // intercept, where ax = 0 would divide by zero. For slope 1 through (0, 0), the point (10,
      // 15) has squared distance 12.5 and hits, while (10, 16) has 18 and misses.
      if (ax == 0) {
        d = std::fabs(cx - px);
      } else {
        const float s = ay / ax;
        if (s == 0) {
          d = std::fabs(cy - py);
        } else {
          const float c = cy - s * cx;
          d = std::fabs(s * px - py + c) / std::sqrt(s * s + 1);
        }
      }
      if (d * d <= 16) return true;
    }
    return false;
  };
  if (l.vSteps > 0 && family(l.ux, l.uy, l.vx, l.vy)) return true;
  if (l.uSteps > 0 && family(l.vx, l.vy, l.ux, l.uy)) return true;
  return false;
}

void TLatticeObject::EditLattice(const Point& p, bool shift) {
  TLattice& l = mLattice;
  auto near = [&](float tx, float ty) {
    const float dx = float(p.h) - tx, dy = float(p.v) - ty;
    // About 3 pixels, tighter than the handle squares: an offset of (3, 0) gives 9 and hits, (3,
    // 1) gives 10 and misses.
    return numeric::near(dx * dx + dy * dy) < 10;
  };
  // The lower bound depends on the other count, so Shift cannot bring both to 0 and leave a
  // lattice without any vector.
  auto change = [&](long& steps, long other) {
    if (!shift)
      ++steps;
    else
      steps = std::max(steps - 1, other == 0 ? 1L : 0L);
  };
  if (OnGraph()) {
    const auto& position = PeakWindowSinks().graphPosition;
    if (position) {
      const Point tip = position(mWindow, mHandleOriginX + mUHandleX, mHandleOriginY);
      if (near(tip.h, tip.v)) change(l.uSteps, l.vSteps);
    }
  } else {
    if (near(mHandleOriginX + mUHandleX, mHandleOriginY + mUHandleY)) change(l.uSteps, l.vSteps);
    // Runs after the U count has changed. If both tips are under p with one step each, Shift takes
    // U to 0 and V then stays at 1.
    if (near(mHandleOriginX + mVHandleX, mHandleOriginY + mVHandleY)) change(l.vSteps, l.uSteps);
  }
  // The handles stay put while the step shrinks or grows: a handle of 60 going from two steps to
  // three turns u from 30 into 20.
  DeriveVectors();
}

void TLatticeObject::DoMouseDown(const Point& p) {
  // The first click only selects; dragging and step changes need a lattice that is already
  // selected.
  if (!IsSelected()) {
    if (InLattice(p)) Select(true);
    return;
  }
  if (!InLattice(p)) {
    Select(false);
    return;
  }
  const TPeakWindowSinks& sinks = PeakWindowSinks();
  if (sinks.optionKeyDown && sinks.optionKeyDown()) {
    EditLattice(p, sinks.shiftKeyDown && sinks.shiftKeyDown());
    RedrawPeakWindow(mWindow);
    return;
  }
  // A click on a grid line away from the handles ends here and keeps the selection.
  if (!InHandles(p) || !sinks.trackMouse) return;
  // The drag: the grabbed tip or the origin follows the mouse, the grid redrawn on every move
  // (graph lattices move along x only); the vectors and origin follow on release.
  const bool graph = OnGraph();
  if (graph) {
    if (!sinks.graphXY) return;
    // The handle moves by the mouse's distance from the start, so it does not jump to the pointer.
    // A handle at 5 grabbed at 5.2 is at 7 when the mouse reaches 7.2.
    const float startX = sinks.graphXY(mWindow, p).first;
    const float handleX = mGrabbedHandle == 1 ? mUHandleX : mHandleOriginX;
    sinks.trackMouse(mWindow, [&](Point mouse) {
      const float x = handleX + sinks.graphXY(mWindow, mouse).first - startX;
      if (mGrabbedHandle == 1)
        mUHandleX = x;
      else
        mHandleOriginX = x;
      DeriveVectors();
      mLattice.ox = mHandleOriginX;
    });
  } else {
    Point last = p;
    sinks.trackMouse(mWindow, [&](Point mouse) {
      // Image drags add up steps from the last position, so last has to advance with each move or
      // the same distance would be added again.
      const int dh = mouse.h - last.h, dv = mouse.v - last.v;
      if (dh == 0 && dv == 0) return;
      // The origin goes through Shift because the object's rectangle must move with it; a tip
      // changes only its vector.
      if (mGrabbedHandle == 0)
        Shift(dh, dv);
      else
        MoveGrabbedHandle(float(dh), float(dv));
      last = mouse;
      // Brings the geometry along on each move, since the grid is drawn from mLattice and only the
      // arrows from the handles.
      DeriveVectors();
      mLattice.ox = mHandleOriginX, mLattice.oy = mHandleOriginY;
    });
  }
  DeriveVectors();
  mLattice.ox = mHandleOriginX;
  mLattice.oy = mHandleOriginY;
  Select(true);
  RedrawPeakWindow(mWindow);
}

bool TLatticeObject::DoMouseDown(const Point& p, ToolType tool, bool doubleClick) {
  // Returns true for other tools as well, so the click counts as handled.
  if (tool != kPointerTool) return true;
  if (doubleClick)
    EditLatticeParameters();
  else
    DoMouseDown(p);
  return true;
}

bool TLatticeObject::DoMouseRightClick(const Point&, ToolType) {
  EditLatticeParameters();
  return true;
}

bool TLatticeObject::EditLatticeParameters() {
  const TPeakWindowSinks& sinks = PeakWindowSinks();
  bool confirmed = false;
  if (sinks.editLattice && sinks.editLattice(*this)) {
    confirmed = true;
    // Here u and v come from the handles and step counts, but the origin comes from mLattice, the
    // reverse of a drag. Values written only to u and v by the dialog would be overwritten.
    DeriveVectors();
    mHandleOriginX = mLattice.ox;
    mHandleOriginY = mLattice.oy;
  }
  RedrawPeakWindow(mWindow);
  return confirmed;
}

// ---- Info text ------------------------------------------------------------------------------

std::string LatticeInfoText(const TLattice& l, float s, int unit) {
  const float lu = Length(l.ux, l.uy), lv = Length(l.vx, l.vy);
  const float A = s * lu, B = s * lv;
  const bool angle = A != 0 && B != 0;
  // The scale cancels out, so the pixel vectors suffice. Rounding can push the cosine just past 1,
  // where acos gives NaN, hence the clamp; 90 / asin(1) converts radians to degrees.
  const double Ga = angle ? std::acos(std::clamp((double(l.ux) * l.vx + double(l.uy) * l.vy) / (double(lu) * lv), -1.0, 1.0)) *
                                (90.0 / std::asin(1.0))
                          : 0;
  auto inverse = [](float t) { return t == 0 ? 0.0 : 1.0 / t; };
  static const char* const kPlain[6][2] = {
      {"Lattice: \nU=%.1fPx V=%.1fPx", "Lattice: \nU=%.1fPx V=%.1fPx \nGa=%.1f Deg"},
      {"Lattice: \nU=%.2f\u00c5 V=%.2f\u00c5", "Lattice: \nU=%.2f\u00c5 V=%.2f\u00c5 \nGa=%.1f Deg"},
      {"Lattice: \nU%.2fnm V=%.2fnm", "Lattice: \nU%.2fnm V=%.2fnm \nGa=%.1f Deg"},
      {"Lattice: \nU=1/%.1fPx V=1/%.1fPx", "Lattice: \nU=1/%.1fPx V=1/%.1fPx \nGa=%.1f Deg"},
      {"Lattice: \nU=1/%.2f\u00c5 V=1/%.2f\u00c5", "Lattice: \nU=1/%.2f\u00c5 V=1/%.2f\u00c5 \nGa=%.1f Deg"},
      {"Lattice: \nU=1/%.2fnm V=1/%.2fnm", "Lattice: \nU=1/%.2fnm V=1/%.2fnm \nGa=%.1f Deg"}};
  if (unit < 0 || unit > 5) return {};
  // Units 3 to 5 are reciprocal and their formats already print "1/", so the number shown is the
  // inverse of the scaled length: 50 pixels at scale 0.01 are 0.5 and read 1/2.00 in unit 4. A
  // zero length shows as 0.
  const double a = unit >= 3 ? inverse(A) : A, b = unit >= 3 ? inverse(B) : B;
  char text[160];
  if (angle)
    std::snprintf(text, sizeof text, kPlain[unit][1], a, b, Ga);
  else
    std::snprintf(text, sizeof text, kPlain[unit][0], a, b);
  return text;
}

std::string TLatticeObject::GetObjectInfoText() const {
  // Without an image there is no calibration, so lengths are given in pixels at scale 1.
  if (mImage == nullptr) return LatticeInfoText(mLattice, 1.0f, 0);
  return LatticeInfoText(mLattice, mImage->mXScale, static_cast<int>(mImage->mCalibrationUnit));
}

TLatticeObject* AsLattice(TObject* object) { return dynamic_cast<TLatticeObject*>(object); }
