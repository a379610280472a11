/*
 * Filters, sorts, draws and logs peaks held as parallel arrays, in which one index stands for one
 * peak. Peaks from a list or another array pass through Add one at a time, and excluded or
 * outlying ones are dropped on the way. Both lattice filters pick a test from the step counts,
 * flag the survivors and let KeepWhere close the gaps, so the order is kept. Drawing and hit
 * testing share PeakDrawPosition, which keeps the clickable spots on the drawn ones. The drawing
 * itself is a hook that may be unset, and then nothing is drawn.
 */
#include "peaks/TPeakArray.h"

#include "app/TObjectWindow.h"
#include "app/UserMessages.h"
#include "image/TImage.h"
#include "numeric/Rounding.h"
#include "numeric/ShellSort.h"
#include "numeric/TArray.h"
#include "peaks/ArgandPlot.h"
#include "peaks/PeakMenuActions.h"
#include "peaks/PeakWindowHooks.h"
#include "peaks/TLattice.h"
#include "peaks/TPeakList.h"
#include "platform/NumberText.h"

#include <cmath>
#include <cstdio>

long NearestPixel(float t) { return numeric::near(t); }

platform::Point PeakDrawPosition(TObjectWindow* window, float x, float y, float value) {
  // On a graph the vertical place comes from the value, and y goes unused. The image's mXScale is
  // applied to x first: x = 30 with a scale of 0.5 is passed on as 15. Without an image the scale
  // is 1, and without a graphPosition hook the pixel rounding below applies.
  if (PeakWindowKind(window) == kGraphWindowKind && PeakWindowHooks().graphPosition) {
    const TImage* image = PeakWindowImage(window);
    const float s = image != nullptr ? image->mXScale : 1.0f;
    return PeakWindowHooks().graphPosition(window, s * x, value);
  }
  return platform::Point{.h = static_cast<std::int32_t>(NearestPixel(x)), .v = static_cast<std::int32_t>(NearestPixel(y))};
}

TPeakArray::TPeakArray() { mObjectType = kPeakArrayType; }

TPeakArray::TPeakArray(long count) : TPeakArray() { Resize(count); }

TPeakArray::TPeakArray(const TPeakList& list, const platform::Rect* rect) : TPeakArray() {
  for (long k = 0; k < list.Count(); ++k) {
    const TPeak& p = *list.GetPeak(k);
    if (p.status == 2) continue;
    // The range test is negated as a whole, so a NaN coordinate, which fails every comparison, is
    // left out too.
    if (rect != nullptr && !(p.x >= float(rect->left) && p.x <= float(rect->right) && p.y >= float(rect->top) &&
                             p.y <= float(rect->bottom)))
      continue;
    Add(p.x, p.y, p.value, p.n, p.m, p.level, p.weight);
  }
}

TPeakArray::TPeakArray(const TPeakArray& source, const platform::Rect* rect) : TPeakArray() {
  for (long k = 0; k < source.Count(); ++k) {
    const auto i = static_cast<std::size_t>(k);
    if (rect != nullptr && !(source.x[i] >= float(rect->left) && source.x[i] <= float(rect->right) &&
                             source.y[i] >= float(rect->top) && source.y[i] <= float(rect->bottom)))
      continue;
    Add(source.x[i], source.y[i], source.value[i], source.n[i], source.m[i], source.level[i], source.weight[i]);
  }
}

TPeakArray::TPeakArray(const TPeakArray& source)
    : TObject(&source),
      x(source.x),
      y(source.y),
      n(source.n),
      m(source.m),
      level(source.level),
      weight(source.weight),
      value(source.value) {
  mObjectType = kPeakArrayType;
}

TPeakArray& TPeakArray::operator=(const TPeakArray& source) {
  if (this == &source) return *this;
  x = source.x;
  y = source.y;
  n = source.n;
  m = source.m;
  level = source.level;
  weight = source.weight;
  value = source.value;
  return *this;
}

void TPeakArray::Add(float px, float py, float v, long pn, long pm, float plevel, float pweight) {
  x.push_back(px);
  y.push_back(py);
  value.push_back(v);
  // The indices arrive as long but are stored in 32 bits, so they must fit that range.
  n.push_back(static_cast<std::int32_t>(pn));
  m.push_back(static_cast<std::int32_t>(pm));
  level.push_back(plevel);
  weight.push_back(pweight);
}

// Shrinking cuts peaks off the tail, which KeepWhere relies on; a negative count empties the
// arrays. Weight alone is filled with 1, matching the default of a TPeak.
void TPeakArray::Resize(long count) {
  const auto c = static_cast<std::size_t>(count < 0 ? 0 : count);
  x.resize(c, 0.0f);
  y.resize(c, 0.0f);
  value.resize(c, 0.0f);
  n.resize(c, 0);
  m.resize(c, 0);
  level.resize(c, 0.0f);
  weight.resize(c, 1.0f);
}

void TPeakArray::Swap(long i, long j) {
  const auto a = static_cast<std::size_t>(i), b = static_cast<std::size_t>(j);
  std::swap(x[a], x[b]);
  std::swap(y[a], y[b]);
  std::swap(value[a], value[b]);
  std::swap(n[a], n[b]);
  std::swap(m[a], m[b]);
  std::swap(level[a], level[b]);
  std::swap(weight[a], weight[b]);
}

void TPeakArray::Sort(int direction) {
  if (direction != 0 && direction != 1) return;
  const long count = Count();
  // Reads the values by position at each call, so it sees the peaks where earlier swaps have put
  // them. Both comparisons are strict, so equal values never ask for a swap. With direction 0, a 3
  // ahead of a 1 is out of order; with direction 1, a 1 ahead of a 3 is.
  const auto outOfOrder = [&](long a, long b) {
    const float va = value[static_cast<std::size_t>(a)], vb = value[static_cast<std::size_t>(b)];
    return direction == 0 ? va > vb : va < vb;
  };
  numeric::ShellSortPositions(count, outOfOrder, [this](long a, long b) { Swap(a, b); });
}

namespace {

enum class LatticeTest { kOnGraph, kPlane, kAlongV, kAlongU, kNone };

// The order of the cases decides the mixed ones: steps (0, 0) give kAlongV because u is looked at
// first, (−1, 0) gives kAlongU, and (4, −1) gives kNone.
LatticeTest TestOf(const TLattice& l, bool onGraph) {
  if (onGraph) return LatticeTest::kOnGraph;
  if (l.uSteps > 0 && l.vSteps > 0) return LatticeTest::kPlane;
  if (l.uSteps == 0) return LatticeTest::kAlongV;
  if (l.vSteps == 0) return LatticeTest::kAlongU;
  return LatticeTest::kNone;
}

bool Within(double d, double limit, bool inclusive) { return inclusive ? d <= limit : d < limit; }

// Distance from t to the nearest whole number: 2.9 gives 0.1 and −1.2 gives 0.2. It is largest,
// 0.5, halfway between two lattice points, so a tolerance above that no longer tells positions
// apart.
double FracOff(double t) { return std::fabs(t - double(numeric::near(static_cast<float>(t)))); }

// Whether the peak counts as at a lattice point; inclusive for removal, strict for keeping.
bool AtLatticePoint(const TLattice& l, LatticeTest test, float x, float y, float tolerance, bool inclusive) {
  const double dx = double(x) - l.origin.x, dy = double(y) - l.origin.y;
  switch (test) {
    case LatticeTest::kOnGraph:
      return l.u.x != 0 && Within(FracOff(dx / l.u.x), tolerance, inclusive);
    case LatticeTest::kPlane: {
      // Solves a·u + b·v = (dx, dy) by Cramer's rule; d is 0 when u and v are parallel and no
      // unique solution exists. With u = (10, 0), v = (0, 20) and an offset of (31, 40), d is 200,
      // a is 3.1 and b is 2, so the peak is 0.1 of a step off along u and passes a tolerance of
      // 0.2.
      const double d = double(l.u.x) * l.v.y - double(l.u.y) * l.v.x;
      if (d == 0) return false;
      const double a = (l.v.y * dx - l.v.x * dy) / d, b = (l.u.x * dy - l.u.y * dx) / d;
      return Within(FracOff(a), tolerance, inclusive) && Within(FracOff(b), tolerance, inclusive);
    }
    case LatticeTest::kAlongU:
    case LatticeTest::kAlongV: {
      const double wx = test == LatticeTest::kAlongU ? l.u.x : l.v.x, wy = test == LatticeTest::kAlongU ? l.u.y : l.v.y;
      double t = 0, off = 0;
      // Divides by the larger component, so a line nearly parallel to an axis doesn't blow up t;
      // if that component is 0, the vector is null. The distance off the line is taken along the
      // other axis, not at right angles. For a step of (10, 2) and an offset of (30, 8), t is 3
      // and off is 2, which is within the 3 pixels.
      if (std::fabs(wx) > std::fabs(wy)) {
        t = dx / wx;
        off = std::fabs(t * wy - dy);
      } else {
        if (wy == 0) return false;
        t = dy / wy;
        off = std::fabs(t * wx - dx);
      }
      return Within(FracOff(t), tolerance, inclusive) && Within(off, 3.0, inclusive);
    }
    case LatticeTest::kNone: break;
  }
  return false;
}

}  // namespace

// Compacts in place: the write position never passes the read position, so no survivor is
// overwritten before it has moved. Flags 1, 0, 1 move peak 2 to position 1 and leave two peaks.
// The flags must number Count().
void TPeakArray::KeepWhere(const std::vector<bool>& keep) {
  std::size_t to = 0;
  for (std::size_t k = 0; k < keep.size(); ++k) {
    if (!keep[k]) continue;
    x[to] = x[k];
    y[to] = y[k];
    value[to] = value[k];
    n[to] = n[k];
    m[to] = m[k];
    level[to] = level[k];
    weight[to] = weight[k];
    ++to;
  }
  Resize(static_cast<long>(to));
}

void TPeakArray::RemovePeaksAtLatticePoints(const TLattice& lattice, float tolerance, bool onGraph) {
  const LatticeTest test = TestOf(lattice, onGraph);
  // Step counts that name no lattice give no test: the peaks stay as they are.
  if (test == LatticeTest::kNone) return;
  std::vector<bool> keep(static_cast<std::size_t>(Count()));
  for (std::size_t k = 0; k < keep.size(); ++k) keep[k] = !AtLatticePoint(lattice, test, x[k], y[k], tolerance, true);
  KeepWhere(keep);
}

void TPeakArray::KeepPeaksAtLatticePoints(const TLattice& lattice, float tolerance, bool onGraph) {
  const LatticeTest test = TestOf(lattice, onGraph);
  if (test == LatticeTest::kNone) return;
  std::vector<bool> keep(static_cast<std::size_t>(Count()));
  // Strict here and inclusive in the removal, so a peak exactly at the tolerance survives neither
  // filter.
  for (std::size_t k = 0; k < keep.size(); ++k) keep[k] = AtLatticePoint(lattice, test, x[k], y[k], tolerance, false);
  KeepWhere(keep);
}

void TPeakArray::Report() const {
  char line[256];
  for (long k = 0; k < Count(); ++k) {
    const auto i = static_cast<std::size_t>(k);
    platform::FormatInto(line, sizeof line,
                         "Peak # %ld Peak Value = %f, Position: %.2f, %.2f, lattice indices  %ld, %ld\n", k + 1,
                         double(value[i]), double(x[i]), double(y[i]), long(n[i]), long(m[i]));
    ::Report(line);
  }
}

void TPeakArray::CreateArgandPlot() const {
  if (PeakWindowKind(mWindow) != kImageWindowKind) return;
  const TImage* image = PeakWindowImage(mWindow);
  if (image == nullptr || !image->mData->mIsComplex) return;
  ::Report(ArgandArrayText(*image, *this));
}

void TPeakArray::Draw(platform::TPort& port, bool) {
  const auto& draw = PeakWindowHooks().drawPeaks;
  if (!draw) return;
  std::vector<platform::Point> centres;
  centres.reserve(x.size());
  for (std::size_t k = 0; k < x.size(); ++k) centres.push_back(PeakDrawPosition(mWindow, x[k], y[k], value[k]));
  draw(port, centres, IsSelected() ? platform::RGBColor{0, 65535, 0} : platform::RGBColor{65535, 0, 0}, {});
}

bool TPeakArray::InObject(const platform::Point& p) const {
  for (std::size_t k = 0; k < x.size(); ++k) {
    const platform::Point c = PeakDrawPosition(mWindow, x[k], y[k], value[k]);
    const long dh = long(c.h) - p.h, dv = long(c.v) - p.v;
    // A squared distance below 10 means about 3 pixels: an offset of (3, 0) gives 9 and hits, (3,
    // 1) gives 10 and misses.
    if (dh * dh + dv * dv < 10) return true;
  }
  return false;
}

bool TPeakArray::DoMouseRightClick(const platform::Point& where, ToolType) {
  RunPeakArrayMenu(*this, where);
  return true;
}

void TPeakArray::SetWindow(TObjectWindow* window) {
  TObject::SetWindow(window);
  // A null window leaves the former rectangle in place.
  if (window != nullptr) mObjectRect = window->PortBounds();
}

TPeakArray* TPeakArray::Copy() const { return new TPeakArray(*this); }
