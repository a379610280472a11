// The grid searches on square, hexagonal and oblique lattices of Gaussian peaks drawn at known
// nodes displaced by a smooth field, the explicit stack against a recursive search, hole filling,
// crop and shear.

#include "LatticeTestSupport.h"

#include "latticeimage/NVBlob.h"
#include "latticeimage/NVGrid.h"
#include "latticeimage/NVMinMax.h"
#include "latticeimage/WindowSpiral.h"

#include <cmath>
#include <functional>
#include <numbers>
#include <set>

namespace {

struct TLattice {
  const char* name;
  double e1x, e1y, e2x, e2y;
};

constexpr double kOriginX = 40.3, kOriginY = 38.6;

// The true position of node (a, b) of the lattice: a smooth displacement of up to 0.8 px.
void TrueNode(const TLattice& l, int a, int b, double& x, double& y) {
  const double x0 = kOriginX + a * l.e1x + b * l.e2x, y0 = kOriginY + a * l.e1y + b * l.e2y;
  x = x0 + 0.8 * std::sin(2 * std::numbers::pi * y0 / 230);
  y = y0 + 0.6 * std::cos(2 * std::numbers::pi * x0 / 210);
}

// Gaussian peaks of σ 2.5 / √2, or cones (for the fitting search, whose model they are).
std::unique_ptr<TImage> LatticeImage(const TLattice& l, int w, int h, int extent, bool cones = false) {
  std::vector<std::array<double, 2>> nodes;
  for (int a = -extent; a <= extent; ++a)
    for (int b = -extent; b <= extent; ++b) {
      double x, y;
      TrueNode(l, a, b, x, y);
      if (x > -10 && y > -10 && x < w + 10 && y < h + 10) nodes.push_back({x, y});
    }
  auto image = MakeImage(w, h, [](int, int) { return 10.0f; });
  float* p = image->Pixels();
  if (cones) {
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        for (const auto& n : nodes)
          p[x + y * w] = std::max(p[x + y * w], static_cast<float>(250 - 15 * std::hypot(x - n[0], y - n[1])));
    return image;
  }
  for (const auto& n : nodes)
    for (int y = std::max(0, static_cast<int>(n[1]) - 8); y < std::min(h, static_cast<int>(n[1]) + 9); ++y)
      for (int x = std::max(0, static_cast<int>(n[0]) - 8); x < std::min(w, static_cast<int>(n[0]) + 9); ++x)
        p[x + y * w] += static_cast<float>(200 * std::exp(-((x - n[0]) * (x - n[0]) + (y - n[1]) * (y - n[1])) / 6.25));
  return image;
}

// Peaks, then the three clicks snapped as the window snaps them.
void FindPeaksAndClick(TTestSession& t, const TLattice& l, int points[4][2], int model = 0) {
  t.session.MinMax().Exec();
  t.session.Blob().Exec(model);
  for (int k = 0; k < 3; ++k) {
    double x, y;
    TrueNode(l, k == 1 ? 1 : 0, k == 2 ? 1 : 0, x, y);
    points[k][0] = static_cast<int>(std::lround(x));
    points[k][1] = static_cast<int>(std::lround(y));
    ASSERT_TRUE(t.session.Grid().MouseClick(points[k][0], points[k][1]));
  }
  points[3][0] = points[3][1] = 0;
}

const TLattice kLattices[] = {
    {"square", 24, 0, 0, 24},
    {"hexagonal", 24, 0, 12, 20.785},
    {"oblique", 25, 3, 7, 22},
};

}  // namespace

TEST(GridSearch, EveryTypeFindsTheNodesOfEveryLattice) {
  for (const TLattice& l : kLattices)
    for (int type : {1, 2, 3}) {
      SCOPED_TRACE(std::string(l.name) + " type " + std::to_string(type));
      TCapturedLog log;
      const auto image = LatticeImage(l, 300, 280, 20, type == 3);
      TTestSession t(*image);
      int points[4][2];
      FindPeaksAndClick(t, l, points, type == 3 ? 2 : 0);
      NVGrid& grid = t.session.Grid();
      const std::size_t clicks = t.canvas.marks.size();
      grid.Exec(1, points, type);
      ASSERT_TRUE(grid.IsValid());
      // The fitting search leaves a node whose fit failed at its predicted pixel, marked.
      std::set<std::array<int, 2>> failed(t.canvas.marks.begin() + static_cast<long>(clicks), t.canvas.marks.end());
      int found = 0;
      double worst = 0;
      for (int i = 0; i < kGridSize; ++i)
        for (int j = 0; j < kGridSize; ++j) {
          if (grid.GetDataX(i, j) == 0 && grid.GetDataY(i, j) == 0) continue;
          if (type == 3 && failed.count({static_cast<int>(grid.GetDataX(i, j)), static_cast<int>(grid.GetDataY(i, j))})) continue;
          double x, y;
          TrueNode(l, i - kGridOrigin, j - kGridOrigin, x, y);
          worst = std::max(worst, std::hypot(grid.GetDataX(i, j) - x, grid.GetDataY(i, j) - y));
          ++found;
          if (type == 2) {
            EXPECT_TRUE(i >= kGridOrigin && j >= kGridOrigin);
          }
        }
      EXPECT_LT(worst, 0.2);
      EXPECT_EQ(grid.NodeCount(), found);
      // Peaks lie 13 px or more inside the edges: about (240 − 26)(220 − 26)/|e1 × e2| nodes.
      const double cell = std::fabs(l.e1x * l.e2y - l.e1y * l.e2x);
      const double all = (300 - 2 * 15.0) * (280 - 2 * 15.0) / cell;
      EXPECT_GT(found, type == 2 ? 4 : all * 0.7);
      EXPECT_NE(log.text.find(std::to_string(found) + " grid points found."), std::string::npos);
    }
}

namespace {

// The snapping search as a plain recursion.
void RecursiveFind(NVSession& s, double (&gx)[kGridSize][kGridSize], double (&gy)[kGridSize][kGridSize], int x, int y, int i, int j,
                   const int points[4][2], int step) {
  const NVImage& image = s.WorkImage();
  if (i < 0 || i >= kGridSize || j < 0 || j >= kGridSize || x < 0 || y < 0 || x >= image.GetSizeX() || y >= image.GetSizeY()) return;
  if (gx[i][j] > 0 || gy[i][j] > 0) return;
  NVBlob& blob = s.Blob();
  const int n = blob.BlobXY(x, y);
  gx[i][j] = blob.GetCoorX(n);
  gy[i][j] = blob.GetCoorY(n);
  for (int v = 1; v <= 2; ++v)
    for (int l = -step; l <= step; ++l) {
      if (l == 0) continue;
      const int px = x + l * (points[v][0] - points[0][0]) / step, py = y + l * (points[v][1] - points[0][1]) / step;
      for (int t = 0; t < s.Param().gridSnap; ++t) {
        const int qx = px + s.Spiral().GetX(t) - 13, qy = py + s.Spiral().GetY(t) - 13;
        if (blob.BlobXY(qx, qy) == 0) continue;
        RecursiveFind(s, gx, gy, qx, qy, v == 1 ? i + l : i, v == 2 ? j + l : j, points, step);
        break;
      }
    }
}

}  // namespace

// On a lattice whose peaks are missing here and there the order decides which peak a node gets;
// the explicit stack must give exactly the recursion's grid.
TEST(GridSearch, ExplicitStackEqualsRecursion) {
  const TLattice l = kLattices[2];
  auto image = LatticeImage(l, 20 * 25 + 80, 20 * 22 + 80, 30);
  TTestSession t(*image);
  int points[4][2];
  FindPeaksAndClick(t, l, points);
  // Thin the peaks so that the walk has to go round holes.
  for (int n = 3; n <= t.session.Blob().Count(); n += 7)
    t.session.Blob().BlobXY(static_cast<int>(t.session.Blob().GetCoorX(n)), static_cast<int>(t.session.Blob().GetCoorY(n))) = 0;
  for (int step : {1, 2}) {
    SCOPED_TRACE(step);
    static double gx[kGridSize][kGridSize], gy[kGridSize][kGridSize];
    for (auto& r : gx) std::fill(std::begin(r), std::end(r), 0.0);
    for (auto& r : gy) std::fill(std::begin(r), std::end(r), 0.0);
    RecursiveFind(t.session, gx, gy, points[0][0], points[0][1], kGridOrigin, kGridOrigin, points, step);
    t.session.Grid().Exec(step, points, 1);
    int nodes = 0;
    for (int i = 0; i < kGridSize; ++i)
      for (int j = 0; j < kGridSize; ++j) {
        ASSERT_EQ(t.session.Grid().GetDataX(i, j), gx[i][j]) << i << " " << j;
        ASSERT_EQ(t.session.Grid().GetDataY(i, j), gy[i][j]) << i << " " << j;
        if (gx[i][j] > 0) ++nodes;
      }
    EXPECT_GT(nodes, 200);
  }
}

// A centred lattice searched with step 2 has nodes where i + j is odd; the holes lie half way
// along the rows of their neighbours, on every lattice (here a hexagonal one, b = a√3).
TEST(GridSearch, FillHolesRestoresMidpoints) {
  const auto image = MakeImage(1000, 1000, [](int, int) { return 0.0f; });
  TTestSession t(*image);
  NVGrid& grid = t.session.Grid();
  const int points[4][2] = {{0, 0}, {10, 0}, {0, 10}, {0, 0}};
  grid.Exec(2, points, 0);
  const double a = 7.5, b = 7.5 * std::sqrt(3.0);
  const auto truth = [&](int i, int j) { return std::array<double, 2>{20 + i * a, 20 + j * b}; };
  for (int i = 0; i < 60; ++i)
    for (int j = 0; j < 60; ++j)
      if ((i + j) % 2 == 1) {
        grid.GetDataX(i, j) = truth(i, j)[0];
        grid.GetDataY(i, j) = truth(i, j)[1];
      }
  grid.FillHoles();
  // Node (m, n) is now the old node (2m, 2n).
  for (int m = 0; m < 29; ++m)
    for (int n = 0; n < 29; ++n) {
      SCOPED_TRACE(std::to_string(m) + " " + std::to_string(n));
      EXPECT_NEAR(grid.GetDataX(m, n), truth(2 * m, 2 * n)[0], 1e-9);
      EXPECT_NEAR(grid.GetDataY(m, n), truth(2 * m, 2 * n)[1], 1e-9);
    }
  EXPECT_EQ(grid.GetDataX(75, 0), 0.0);
  EXPECT_EQ(grid.GetDataX(0, 75), 0.0);
  // A grid of step 1 has no holes of this kind.
  grid.Exec(1, points, 0);
  grid.GetDataX(1, 0) = grid.GetDataY(1, 0) = 30;
  grid.FillHoles();
  EXPECT_EQ(grid.GetDataX(0, 0), 0.0);
  EXPECT_EQ(grid.GetDataX(1, 0), 30.0);
}

TEST(GridSearch, CropAndShear) {
  const auto image = MakeImage(500, 500, [](int, int) { return 0.0f; });
  TTestSession t(*image);
  NVGrid& grid = t.session.Grid();
  const int none[4][2] = {};
  grid.Exec(1, none, 0);
  for (int i = 0; i < 20; ++i)
    for (int j = 0; j < 20; ++j) {
      grid.GetDataX(i, j) = 10 + 20 * i + 0.3;
      grid.GetDataY(i, j) = 10 + 20 * j + 0.6;
    }
  const int missing[2][2] = {{400, 400}, {-50, -50}};
  EXPECT_FALSE(grid.Crop(missing));
  EXPECT_EQ(grid.GetDataX(19, 19), 10 + 20 * 19 + 0.3);
  // Bottom-right clicked first: the corners are still the block (3, 4) … (8, 10).
  const int corners[2][2] = {{10 + 20 * 8 + 2, 10 + 20 * 10 - 2}, {10 + 20 * 3 - 2, 10 + 20 * 4 + 3}};
  ASSERT_TRUE(grid.Crop(corners));
  EXPECT_DOUBLE_EQ(grid.GetDataX(0, 0), 10 + 20 * 3 + 0.3);
  EXPECT_DOUBLE_EQ(grid.GetDataY(0, 0), 10 + 20 * 4 + 0.6);
  EXPECT_DOUBLE_EQ(grid.GetDataX(5, 6), 10 + 20 * 8 + 0.3);
  EXPECT_EQ(grid.GetDataX(6, 0), 0.0);
  EXPECT_EQ(grid.GetDataX(0, 7), 0.0);
  EXPECT_EQ(grid.NodeCount(), 6 * 7);
  grid.Warp();
  // Node (r, c) took node (r − c, c); source row 0 is dropped.
  EXPECT_DOUBLE_EQ(grid.GetDataX(3, 2), 10 + 20 * 4 + 0.3);
  EXPECT_DOUBLE_EQ(grid.GetDataY(3, 2), 10 + 20 * 6 + 0.6);
  EXPECT_EQ(grid.GetDataX(2, 2), 0.0);
  EXPECT_EQ(grid.GetDataX(0, 0), 0.0);
}
