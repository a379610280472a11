/*
 * Samples grid cells as integer patterns, averages those inside three user-drawn regions into base
 * patterns, and projects the cells onto the two directions the bases span. MouseCell or SetSize
 * fixes the pattern size and MousePolygon the regions; Exec refuses to run until both are there.
 * Define and Cruncs both sample through Get, so bases and cells are comparable only under the same
 * size, mode and symmetrizing, and Exec therefore recomputes the bases before it calls Cruncs. The
 * results go to mCellCoordinate, two text files and the canvas.
 */
#include "latticeimage/NVVector.h"

#include "latticeimage/CoonsWarp.h"
#include "latticeimage/NVSession.h"
#include "latticeimage/NuvarReport.h"
#include "latticeimage/TNuvarCanvas.h"
#include "numeric/ParallelBlocks.h"
#include "platform/NumberText.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

bool InsideQuadrilateral(const std::array<std::array<int, 2>, 4>& p, int x, int y) {
  static constexpr int kEdges[4][2] = {{0, 3}, {1, 0}, {2, 1}, {3, 2}};
  bool inside = false;
  for (const auto& e : kEdges) {
    const int xa = p[static_cast<std::size_t>(e[0])][0], ya = p[static_cast<std::size_t>(e[0])][1];
    const int xb = p[static_cast<std::size_t>(e[1])][0], yb = p[static_cast<std::size_t>(e[1])][1];
    // The half-open test in y counts a corner shared by two edges once and skips horizontal edges,
    // so yb - ya is not 0 in the division. For the square (0,0), (10,0), (10,10), (0,10) the point
    // (5,5) toggles only at the edge x = 10 and is inside. Points on the edge x = 0 count as
    // inside, those on x = 10 as outside.
    if ((ya > y) != (yb > y) && x < xa + (xb - xa) * (y - ya) / (yb - ya)) inside = !inside;
  }
  return inside;
}

NVVector::NVVector(NVSession& session) : mSession(&session) {
  // Allocated once at the largest accepted size, so pointers from Base stay valid when the pattern
  // size changes.
  for (auto& b : mBase) b.assign(kMaxPatternValues, 0);
}

void NVVector::CellSizeInit() {
  mPolygonCount = 0;
  mSizeX = mSizeY = 30;
  mMode = 0;
}

bool NVVector::SetSize(int sizeX, int sizeY) {
  // The pattern buffers in Define and Cruncs hold kMaxPatternValues, so this limit keeps what Get
  // writes inside them. A size of 100 × 100 is just accepted.
  if (sizeX < 1 || sizeY < 1 || static_cast<long>(sizeX) * sizeY > kMaxPatternValues) {
    NuvarReport("Vector size %i * %i refused: it must hold 1 to %i values\n", sizeX, sizeY, kMaxPatternValues);
    return false;
  }
  mSizeX = sizeX;
  mSizeY = sizeY;
  mSizeDefined = 1;
  return true;
}

bool NVVector::CoorToGrid(int& x, int& y) const {
  NVGrid& grid = mSession->Grid();
  for (int j = 0; j < kGridSize; ++j)
    for (int i = 0; i < kGridSize; ++i)
      if (std::hypot(grid.GetDataX(i, j) - x, grid.GetDataY(i, j) - y) < 10) {
        // The distance test needs the pixel position, so x and y are overwritten only on a hit,
        // directly before the return; without a hit they keep the pixel position.
        x = i;
        y = j;
        return true;
      }
  return false;
}

void NVVector::MouseCell(const int points[2][2]) {
  int i1 = points[0][0], j1 = points[0][1], i2 = points[1][0], j2 = points[1][1];
  // The four values enter as pixels and come back as node indices.
  if (!CoorToGrid(i1, j1) || !CoorToGrid(i2, j2)) {
    NuvarReport("VectorSize not found :-(\n");
    return;
  }
  NVGrid& grid = mSession->Grid();
  const double x1 = grid.GetDataX(i1, j1), y1 = grid.GetDataY(i1, j1), x2 = grid.GetDataX(i2, j2), y2 = grid.GetDataY(i2, j2);
  // The distances are truncated: nodes at (100, 50) and (130.7, 80.2) give 30 × 30. Two nodes less
  // than one pixel apart in x or in y give a size of 0, which SetSize refuses, so the clicks
  // should be on diagonally opposite nodes of an upright cell.
  if (!SetSize(static_cast<int>(std::fabs(x1 - x2)), static_cast<int>(std::fabs(y1 - y2)))) return;
  NuvarReport("Vector Size= %i * %i Pixels\n", mSizeX, mSizeY);
  TNuvarCanvas& canvas = mSession->Canvas();
  const int a = static_cast<int>(x1), b = static_cast<int>(y1), c = static_cast<int>(x2), d = static_cast<int>(y2);
  canvas.MarkLine(a, b, c, b);
  canvas.MarkLine(c, b, c, d);
  canvas.MarkLine(c, d, a, d);
  canvas.MarkLine(a, d, a, b);
}

void NVVector::MousePolygon(const int points[4][2]) {
  // Further regions are ignored after the third until PolygonInit or CellSizeInit sets the count
  // back.
  if (mPolygonCount >= 3) return;
  NuvarReport("Base vector %i: ", mPolygonCount);
  auto& polygon = mPolygon[static_cast<std::size_t>(mPolygonCount)];
  for (int k = 0; k < 4; ++k) {
    polygon[static_cast<std::size_t>(k)] = {points[k][0], points[k][1]};
    NuvarReport("(%i,%i) ", points[k][0], points[k][1]);
  }
  NuvarReport("\n");
  ++mPolygonCount;
  Define(mPolygonCount - 1);
}

bool NVVector::InRegion(int k, int x, int y) const { return InsideQuadrilateral(mPolygon[static_cast<std::size_t>(k)], x, y); }

void NVVector::Define(int k) {
  NuvarReport("NVVector::Define(%i)\n", k);
  NuvarReport("Size= %i, %i\n", mSizeX, mSizeY);
  std::vector<std::int32_t>& base = mBase[static_cast<std::size_t>(k)];
  std::fill(base.begin(), base.end(), 0);
  NVGrid& grid = mSession->Grid();
  TNuvarCanvas& canvas = mSession->Canvas();
  std::vector<std::int32_t> pattern(kMaxPatternValues);
  const int n = mSizeX * mSizeY;
  int count = 0;
  for (int j = 0; j < kGridSize; ++j)
    for (int i = 0; i < kGridSize; ++i) {
      if (!grid.IsValid(i, j)) continue;
      // A cell belongs to the region by the truncated position of its first node, not by its
      // centre.
      const int x = static_cast<int>(grid.GetDataX(i, j)), y = static_cast<int>(grid.GetDataY(i, j));
      if (!InRegion(k, x, y) || !Get(i, j, pattern.data())) continue;
      for (int e = 0; e < n; ++e) base[static_cast<std::size_t>(e)] += pattern[static_cast<std::size_t>(e)];
      canvas.MarkPoint(x, y);
      ++count;
    }
  NuvarReport("c=%i\n", count);
  // The mean is an integer division: a sum of 1000 over 3 cells gives 333. With no cell in the
  // region the base stays all zero.
  if (count > 0)
    for (int e = 0; e < n; ++e) base[static_cast<std::size_t>(e)] /= count;
  canvas.Flush();
}

void NVVector::RecalcBase() {
  for (int k = 0; k < 3; ++k) Define(k);
}

bool NVVector::Get(int i, int j, std::int32_t* pattern) const {
  NVGrid& grid = mSession->Grid();
  const NVImage& image = mSession->WorkImage();
  bool made = false;
  if (mMode == 0) {
    if (!grid.IsValid(i, j) || !grid.IsValid(i + 1, j) || !grid.IsValid(i, j + 1) || !grid.IsValid(i + 1, j + 1)) return false;
    const auto at = [&](int a, int b) {
      return Point2f{static_cast<float>(grid.GetDataX(a, b)), static_cast<float>(grid.GetDataY(a, b))};
    };
    TBoundary edges;
    // The edges run round the cell head to tail, each starting at the node where the one before it
    // ended, so they form a closed outline.
    edges[0].pt = {at(i, j), at(i + 1, j)};
    edges[1].pt = {at(i + 1, j), at(i + 1, j + 1)};
    edges[2].pt = {at(i + 1, j + 1), at(i, j + 1)};
    edges[3].pt = {at(i, j + 1), at(i, j)};
    TBoundary resampled;
    made = boundary_resample(edges, resampled, mSizeX, mSizeY) && coons_warp(pattern, mSizeX, resampled, 0, 0, image);
  } else {
    // An empty node has no patch (its (0, 0) is no position).
    if (!grid.IsValid(i, j)) return false;
    const double X = grid.GetDataX(i, j), Y = grid.GetDataY(i, j);
    const int c0 = static_cast<int>(X), r0 = static_cast<int>(Y);
    // Bilinear sampling also reads column c + 1 and row r + 1. In an image 100 pixels wide with
    // sizeX 30, the last usable c0 is 69 in mode 1 and 70 in mode 2.
    const int extra = mMode == 1 ? 1 : 0;
    // A patch that reaches past the image gives no pattern.
    if (c0 < 0 || r0 < 0 || c0 + mSizeX - 1 + extra >= image.GetSizeX() || r0 + mSizeY - 1 + extra >= image.GetSizeY()) return false;
    // The patch advances by whole pixels, so one pair of fractions serves all its values. With fx
    // = 0.25, fy = 0 and neighbours 100 and 200 the value is 125.
    const double fx = X - c0, fy = Y - r0;
    for (int y = 0; y < mSizeY; ++y)
      for (int x = 0; x < mSizeX; ++x) {
        const int c = c0 + x, r = r0 + y;
        std::int32_t v;
        if (mMode == 1)
          v = static_cast<std::int32_t>((image.At(c, r) * (1 - fx) + image.At(c + 1, r) * fx) * (1 - fy) +
                                        (image.At(c, r + 1) * (1 - fx) + image.At(c + 1, r + 1) * fx) * fy);
        else
          v = image.At(c, r);
        pattern[x + y * mSizeX] = v;
      }
    made = true;
  }
  if (made && mSymmetrize) Sym(pattern);
  return made;
}

void NVVector::Sym(std::int32_t* p) const {
  const int w = mSizeX, h = mSizeY;
  if (h / 2 < 1) return;
  for (int y = 0; y < h / 2; ++y)
    for (int x = 0; x < w / 2; ++x) {
      // The four positions mirror each other about both middle axes and all get their truncated
      // mean. In a pattern 5 wide, x = 0 and 1 pair with 4 and 3, and column 2 keeps its sampled
      // values.
      const int a = x + y * w, b = (w - 1 - x) + y * w, c = x + (h - 1 - y) * w, d = (w - 1 - x) + (h - 1 - y) * w;
      const std::int32_t m = static_cast<std::int32_t>((p[a] + p[b] + p[c] + p[d]) * 0.25);
      p[a] = p[b] = p[c] = p[d] = m;
    }
}

void NVVector::Exec() {
  if (!mSizeDefined) {
    NuvarReport("Define the cell size first!\n");
    return;
  }
  if (mPolygonCount != 3) {
    NuvarReport("Define the vectors first!\n");
    return;
  }
  NuvarReport("VectorExec\n");
  NuvarReport("Cell Size= %ix%i\n", mSizeX, mSizeY);
  RecalcBase();
  Cruncs();
}

// The cells' patterns are sampled and projected on all cores; the file and the painting follow
// in the order of the nodes, so the results do not depend on the number of threads.
void NVVector::Cruncs() {
  const int n = mSizeX * mSizeY;
  const std::int32_t* b0 = Base(0);
  std::vector<std::int32_t> d1(static_cast<std::size_t>(n)), d2(static_cast<std::size_t>(n));
  double s11 = 0, s12 = 0, s22 = 0;
  for (int e = 0; e < n; ++e) {
    d1[static_cast<std::size_t>(e)] = Base(1)[e] - b0[e];
    d2[static_cast<std::size_t>(e)] = Base(2)[e] - b0[e];
    s11 += static_cast<double>(d1[static_cast<std::size_t>(e)]) * d1[static_cast<std::size_t>(e)];
    s12 += static_cast<double>(d1[static_cast<std::size_t>(e)]) * d2[static_cast<std::size_t>(e)];
  }
  // Cleared before the early return below, so coordinates of an earlier run do not survive a
  // failed one.
  std::fill(mCellCoordinate.begin(), mCellCoordinate.end(), 0.0);
  // s11 is the squared length of the first direction and divides everything that follows.
  if (s11 == 0) {
    NuvarReport("Base 1 equals base 0: the cells have no coordinates\n");
    return;
  }
  for (int e = 0; e < n; ++e) {
    auto& v = d2[static_cast<std::size_t>(e)];
    // Takes the part along d1 out of d2, so the two projections can be computed independently.
    // With d1 = (2, 0) and d2 = (2, 4), s12 / s11 is 1 and d2 becomes (0, 4). The step is
    // truncated to integers, so in general the directions are orthogonal only up to rounding.
    v -= static_cast<std::int32_t>(d1[static_cast<std::size_t>(e)] * s12 / s11);
    s22 += static_cast<double>(v) * v;
  }
  if (s22 == 0) NuvarReport("Base 2 lies on the line of bases 0 and 1: the second coordinate is left out\n");
  std::vector<double> as(kGridSize * kGridSize, 0.0), bs(kGridSize * kGridSize, 0.0);
  // One byte per cell, because vector<bool> packs its flags into shared words and writes from
  // different threads would collide. The blocks split the rows j, so each thread writes its own
  // elements and needs no lock.
  std::vector<unsigned char> made(kGridSize * kGridSize, 0);
  numeric::ForEachBlock(kGridSize, 5, [&](long, long first, long last) {
    std::vector<std::int32_t> pattern(kMaxPatternValues);
    for (long j = first; j < last; ++j)
      for (int i = 0; i < kGridSize; ++i) {
        if (!Get(i, static_cast<int>(j), pattern.data())) continue;
        double c1 = 0, c2 = 0;
        for (int e = 0; e < n; ++e) {
          const double q = pattern[static_cast<std::size_t>(e)] - b0[e];
          c1 += q * d1[static_cast<std::size_t>(e)];
          c2 += q * d2[static_cast<std::size_t>(e)];
        }
        const std::size_t k = static_cast<std::size_t>(i) * kGridSize + static_cast<std::size_t>(j);
        as[k] = c1 / s11;
        // The roots rescale b to the length of d1, the unit of a. In the example d1 = (2, 0), d2 =
        // (0, 4), a cell equal to base 2 has q = (2, 4), hence a = 4 / 4 = 1 and b = (16 / 16) · 4
        // / 2 = 2. A cell equal to base 0 gives (0, 0).
        bs[k] = s22 > 0 ? (c2 / s22) * std::sqrt(s22) / std::sqrt(s11) : 0.0;
        made[k] = 1;
      }
  });
  TOutputFile ell = mSession->CreateOutput("ell.dat");
  double lo = 4.0, hi = -4.0;
  for (int j = 0; j < kGridSize; ++j)
    for (int i = 0; i < kGridSize; ++i) {
      const std::size_t k = static_cast<std::size_t>(i) * kGridSize + static_cast<std::size_t>(j);
      if (!made[k]) continue;
      if (ell) {
        if (s22 > 0)
          platform::PrintToFile(ell.get(), "%lf %lf\n", as[k], bs[k]);
        else
          platform::PrintToFile(ell.get(), "%lf\n", as[k]);
      }
      mCellCoordinate[k] = as[k];
      lo = std::min(lo, as[k]);
      hi = std::max(hi, as[k]);
    }
  ell.reset();
  TNuvarCanvas& canvas = mSession->Canvas();
  for (int j = 0; j < kGridSize; ++j)
    for (int i = 0; i < kGridSize; ++i) canvas.ColorCell(i, j, lo, hi, CellCoordinate(i, j));
  canvas.Flush();
  NVGrid& grid = mSession->Grid();
  TOutputFile finp = mSession->CreateOutput("finp12.dat");
  if (!finp) return;
  // One block per row j, closed by an empty line. A valid node without a pattern still gets a
  // line, with 0, whereas "ell.dat" holds only the cells that gave a pattern, so the two files can
  // differ in length.
  for (int j = 0; j < kGridSize; ++j) {
    for (int i = 0; i < kGridSize; ++i)
      if (grid.IsValid(i, j)) platform::PrintToFile(finp.get(), "%lf\n", CellCoordinate(i, j));
    std::fputs("\n", finp.get());
  }
}

// Changes no data: it logs the index range of the complete cells and the pattern size. With no
// complete cell the start values appear, xmin=150 and xmax=0.
void NVVector::WriteBack() const {
  NVGrid& grid = mSession->Grid();
  int xmin = 150, xmax = 0, ymin = 150, ymax = 0;
  for (int j = 0; j < kGridSize; ++j)
    for (int i = 0; i < kGridSize; ++i)
      if (grid.IsValid(i, j) && grid.IsValid(i + 1, j) && grid.IsValid(i, j + 1) && grid.IsValid(i + 1, j + 1)) {
        xmin = std::min(xmin, i);
        xmax = std::max(xmax, i);
        ymin = std::min(ymin, j);
        ymax = std::max(ymax, j);
      }
  NuvarReport("xmin=%i xmax=%i ymin=%i ymax=%i\n", xmin, xmax, ymin, ymax);
  NuvarReport("Vector Size= %i * %i Pixels\n", mSizeX, mSizeY);
}
