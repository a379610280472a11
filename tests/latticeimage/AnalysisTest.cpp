// Strain maps, parabola grid fits, the Coons warp, cell patterns and the wedge concentrations on
// grids and images whose answers are known in closed form.

#include "LatticeTestSupport.h"

#include "latticeimage/CoonsWarp.h"
#include "latticeimage/HueColor.h"
#include "latticeimage/NVAspect.h"
#include "latticeimage/NVEllfit.h"
#include "latticeimage/NVGrid.h"
#include "latticeimage/NVParafit.h"
#include "latticeimage/NVVector.h"
#include "latticeimage/NVWedge.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace {

std::unique_ptr<TImage> Blank(int w, int h) { return MakeImage(w, h, [](int, int) { return 0.0f; }); }

void StartGrid(NVGrid& grid) {
  const int none[4][2] = {};
  grid.Exec(1, none, 0);
}

std::vector<double> Numbers(const std::vector<std::string>& lines) {
  std::vector<double> v;
  for (const std::string& l : lines) v.push_back(std::strtod(l.c_str(), nullptr));
  return v;
}

}  // namespace

TEST(StrainMap, SpacingGrowingTwoPercentAcrossTheLines) {
  TCapturedLog log;
  const auto image = Blank(600, 500);
  TTestSession t(*image);
  NVGrid& grid = t.session.Grid();
  StartGrid(grid);
  constexpr int kLines = 21;
  for (int j = 0; j <= kLines; ++j) {
    const double spacing = 20 * (1 + 0.02 * j / (kLines - 1));
    for (int i = 0; i < 25; ++i) {
      grid.GetDataX(i, j) = 10 + spacing * i;
      grid.GetDataY(i, j) = 10 + 20 * j;
    }
  }
  t.session.MakeAspect().Exec(2, 0, 1);
  const std::vector<double> relative = Numbers(t.OutputLines("strain_cn.dat"));
  ASSERT_EQ(relative.size(), static_cast<std::size_t>(kLines));
  for (int j = 0; j < kLines; ++j) EXPECT_NEAR(relative[static_cast<std::size_t>(j)], 1 + 0.02 * j / (kLines - 1), 0.002);
  EXPECT_EQ(relative.front(), 1.0);
  const std::vector<double> medians = Numbers(t.OutputLines("strain_c.dat"));
  EXPECT_NEAR(medians.back(), 20.4, 1e-5);
  EXPECT_EQ(t.OutputLines("strain_c.map").size(), static_cast<std::size_t>(kLines));
  // Each grid row i has cells in lines 0 … 19: 20 values, mean and variance of the spacings.
  const std::vector<double> average = Numbers(t.OutputLines("avg_c.dat"));
  ASSERT_EQ(average.size(), 24u);
  EXPECT_NEAR(average[0], 20 * 1.01, 1e-5);
  EXPECT_NE(log.text.find("Wrote 21 rows. Last row had 24 columns"), std::string::npos);
}

// The map's colours show strain against the median cell on a fixed scale of ±5 %: red, green at
// the median, blue. Node positions scattered so that the cells vary by up to ±1 % stay within a
// fifth of the scale about green instead of filling the rainbow; a cell 3 % short is orange-red
// and one 10 % long is held at the blue end. The key names the scale.
TEST(StrainMap, ColoursOnAFixedScaleAboutTheMedianCell) {
  TCapturedLog log;
  const auto image = Blank(600, 600);
  TTestSession t(*image);
  NVGrid& grid = t.session.Grid();
  StartGrid(grid);
  std::uint32_t seed = 12345;
  const auto scatter = [&] {  // uniform in ±0.1 px: a cell of 20 px moves by at most ±0.2 px, 1 %
    seed = seed * 1664525u + 1013904223u;
    return 0.1 * (2.0 * (seed >> 8) / 16777216.0 - 1.0);
  };
  for (int i = 0; i < 20; ++i)
    for (int j = 0; j < 20; ++j) {
      grid.GetDataX(i, j) = 10 + 20 * i + scatter();
      grid.GetDataY(i, j) = 10 + 20 * j + scatter();
    }
  // Line j = 3: the step from node 4 to node 5 is 3 % short; line j = 12 from node 8 to node 9
  // 10 % long (the next step gives the length back).
  grid.GetDataX(5, 3) = grid.GetDataX(4, 3) + 19.4;
  grid.GetDataX(9, 12) = grid.GetDataX(8, 12) + 22;
  t.session.MakeAspect().Exec(2, 0, 0);
  const std::vector<TRecordingCanvas::TCell>& cells = t.canvas.cells;
  ASSERT_EQ(cells.size(), 19u * 19u);
  const auto hue = [](const TRecordingCanvas::TCell& c) { return (c.value - c.min) / (c.max - c.min); };
  double median = 0;
  for (const TRecordingCanvas::TCell& c : cells) {
    SCOPED_TRACE(testing::Message() << c.i << " " << c.j);
    const double length = t.session.MakeAspect().CellValue(c.i, c.j);
    if (c.j == 3 && c.i == 4) {
      EXPECT_NEAR(hue(c), (-0.03 + 0.05) / 0.1 * 2 / 3, 0.02);
    } else if (c.j == 12 && c.i == 8) {
      EXPECT_NEAR(hue(c), 2.0 / 3, 1e-9);
    } else if (!(c.i == 5 && c.j == 3) && !(c.i == 9 && c.j == 12)) {
      EXPECT_NEAR(hue(c), 1.0 / 3, 0.2 * 2 / 3) << length;
    }
    median = c.min / 0.95;
  }
  EXPECT_NEAR(median, 20, 0.05);
  ASSERT_EQ(t.canvas.keys.size(), 1u);
  const THueScaleKey& key = t.canvas.keys.front();
  EXPECT_EQ(key.labels, (std::array<std::string, 3>{"\u22125 %", "0", "+5 %"}));
  EXPECT_EQ(key.lowHue, 0.0);
  EXPECT_DOUBLE_EQ(key.highHue, 2.0 / 3);
  EXPECT_NE(key.title.find("median cell"), std::string::npos) << key.title;
  // The end colours: red below, blue above.
  for (const auto& [fraction, rgb] : {std::pair{key.lowHue, std::array<double, 3>{1, 0, 0}}, {key.highHue, {0, 0, 1}}})
    for (std::size_t k = 0; k < 3; ++k) EXPECT_NEAR(HueOfFraction(fraction)[k], rgb[k], 1e-9);
}

// A 6 × 6 grid has five cells per line, no more than the minimum count: no line is a row; a row
// of the average file with a single value has no variance and is left out of both files.
TEST(StrainMap, SmallGridsAndSingleValues) {
  TCapturedLog log;
  const auto image = Blank(300, 300);
  TTestSession t(*image);
  NVGrid& grid = t.session.Grid();
  StartGrid(grid);
  for (int i = 0; i < 6; ++i)
    for (int j = 0; j < 6; ++j) {
      grid.GetDataX(i, j) = 10 + 20 * i;
      grid.GetDataY(i, j) = 10 + 20 * j;
    }
  // Nodes (6, 0), (6, 1), (7, 0) and (7, 1) give line 0 two more cells.
  grid.GetDataX(7, 0) = 150;
  grid.GetDataY(7, 0) = 10;
  grid.GetDataX(7, 1) = 150;
  grid.GetDataY(7, 1) = 30;
  grid.GetDataX(6, 0) = 130;
  grid.GetDataY(6, 0) = 10;
  grid.GetDataX(6, 1) = 130;
  grid.GetDataY(6, 1) = 30;
  t.session.MakeAspect().Exec(2, 0, 1);
  EXPECT_NE(log.text.find("Wrote 1 rows. Last row had 7 columns"), std::string::npos);
  EXPECT_TRUE(t.OutputLines("strain_cn.dat").size() == 1u);
  // Rows i = 5 and 6 hold the single cells (5, 0) and (6, 0).
  EXPECT_NE(log.text.find("row 5 has one value: no variance, left out\n"), std::string::npos);
  EXPECT_NE(log.text.find("row 6 has one value: no variance, left out\n"), std::string::npos);
  EXPECT_EQ(t.OutputLines("avg_c.dat").size(), 5u);
  EXPECT_EQ(t.OutputLines("var_c.dat").size(), 5u);
  for (const std::string& v : t.OutputLines("var_c.dat")) EXPECT_EQ(v.find("nan"), std::string::npos);
}

// Rows bent into y = y_j + c (x − 200)²: every row parabola has the curvature c, and the grid
// rebuilt from the crossings keeps the nodes.
TEST(ParabolaFit, BentLatticeGivesItsCurvature) {
  TCapturedLog log;
  const auto image = Blank(420, 600);
  TTestSession t(*image);
  NVGrid& grid = t.session.Grid();
  StartGrid(grid);
  constexpr double kCurvature = 4e-4;
  const auto node = [&](int i, int j) {
    const double x = 20 + 12 * i;
    return std::array<double, 2>{x, 40 + 14 * j + kCurvature * (x - 200) * (x - 200)};
  };
  for (int i = 0; i < 30; ++i)
    for (int j = 0; j < 30; ++j) {
      grid.GetDataX(i, j) = node(i, j)[0];
      grid.GetDataY(i, j) = node(i, j)[1];
    }
  t.session.Parafit().Exec(1);
  EXPECT_NE(log.text.find("Normal Mode\n"), std::string::npos);
  NVParafit& fit = t.session.Parafit();
  ASSERT_EQ(fit.CountX(), 30);
  ASSERT_EQ(fit.CountY(), 30);
  for (int k = 0; k < fit.CountX(); ++k) EXPECT_NEAR(fit.ParabolaX(k)[2] * 1e-5, kCurvature, 0.02 * kCurvature);
  const int p = t.session.Param().parabolaMinPoints;
  double worst = 0;
  int nodes = 0;
  for (int i = 0; i < 30; ++i)
    for (int j = 0; j < 30; ++j)
      if (grid.IsValid(p + i, p + j)) {
        worst = std::max(worst, std::hypot(grid.GetDataX(p + i, p + j) - node(i, j)[0], grid.GetDataY(p + i, p + j) - node(i, j)[1]));
        ++nodes;
      }
  EXPECT_GT(nodes, 800);
  EXPECT_LT(worst, 0.01);
}

// 150 lines qualify: the tables hold them all, and nodes past index 149 are not written.
TEST(ParabolaFit, FullGridFitsEveryLine) {
  const auto image = Blank(1600, 1600);
  TTestSession t(*image);
  NVGrid& grid = t.session.Grid();
  StartGrid(grid);
  for (int i = 0; i < kGridSize; ++i)
    for (int j = 0; j < kGridSize; ++j) {
      grid.GetDataX(i, j) = 20 + 10 * i;
      grid.GetDataY(i, j) = 20 + 10 * j;
    }
  t.session.Parafit().Exec(1);
  EXPECT_EQ(t.session.Parafit().CountX(), 150);
  EXPECT_EQ(t.session.Parafit().CountY(), 150);
  EXPECT_NEAR(grid.GetDataX(10 + 3, 10 + 4), 20 + 10 * 3, 1e-3);
  EXPECT_NEAR(grid.GetDataY(10 + 3, 10 + 4), 20 + 10 * 4, 1e-3);
}

// The Coons patch of a parallelogram is its bilinear map: every sample is the pixel nearest
// P00 + s (P10 − P00) + t (P01 − P00).
TEST(CoonsWarp, ParallelogramIsBilinear) {
  for (int coordinate = 0; coordinate < 2; ++coordinate) {
    SCOPED_TRACE(coordinate);
    std::vector<std::uint8_t> data(200 * 200);
    for (int y = 0; y < 200; ++y)
      for (int x = 0; x < 200; ++x) data[static_cast<std::size_t>(x + 200 * y)] = static_cast<std::uint8_t>(coordinate == 0 ? x : y);
    const NVImage image(200, 200, data);
    const Point2f p00{30.2f, 40.3f}, p10{130.2f, 60.3f}, p01{50.2f, 140.3f};
    const Point2f p11{p10.x + p01.x - p00.x, p10.y + p01.y - p00.y};
    TBoundary edges;
    edges[0].pt = {p00, p10};
    edges[1].pt = {p10, p11};
    edges[2].pt = {p11, p01};
    edges[3].pt = {p01, p00};
    TBoundary resampled;
    ASSERT_TRUE(boundary_resample(edges, resampled, 11, 21));
    std::vector<std::int32_t> pattern(11 * 21);
    ASSERT_TRUE(coons_warp(pattern.data(), 11, resampled, 0, 0, image));
    for (int v = 0; v <= 20; ++v)
      for (int u = 0; u <= 10; ++u) {
        const double s = u / 10.0, t = v / 20.0;
        const double x = p00.x + s * (p10.x - p00.x) + t * (p01.x - p00.x);
        const double y = p00.y + s * (p10.y - p00.y) + t * (p01.y - p00.y);
        EXPECT_EQ(pattern[static_cast<std::size_t>(u + 11 * v)], static_cast<int>(std::floor((coordinate == 0 ? x : y) + 0.5)))
            << u << " " << v;
      }
  }
}

TEST(CoonsWarp, ResamplingEndsJustBeforeTheEnds) {
  Curve line;
  line.pt = {{0, 0}, {10, 0}};
  Curve out;
  ASSERT_TRUE(resample_uniform(line, out, 2));
  ASSERT_EQ(out.npt(), 2);
  EXPECT_NEAR(out.pt[0].x, -0.0001, 1e-6);
  EXPECT_NEAR(out.pt[1].x, 9.9999, 1e-5);
  TCapturedLog log;
  Curve single;
  single.pt = {{1, 1}};
  EXPECT_FALSE(resample_uniform(single, out, 5));
  EXPECT_EQ(log.text, "Only 1 point in curve\n");
}

// Cells whose patches are c·B + (1 − c)·A lie at a = c.
TEST(CellPattern, MixturesOfTwoBasesLieAtTheirFraction) {
  constexpr int kSize = 8, kCells = 10, kPitch = 12;
  const auto patternA = [](int x, int y) { return 40 + 10 * ((x + y) % 4); };
  const auto patternB = [](int x, int y) { return 200 - 15 * ((x * y) % 5); };
  const auto patternC = [](int x, int y) { return 100 + 30 * (x % 2) - 20 * (y % 3); };
  const auto fraction = [](int i, int j) { return i < 3 ? 0.0 : (i >= 7 ? 1.0 : (i - 2) / 5.0 + 0.01 * j); };
  const int size = 10 + kPitch * kCells + 10;
  std::vector<std::uint8_t> data(static_cast<std::size_t>(size * size), 0);
  for (int i = 0; i < kCells; ++i)
    for (int j = 0; j < kCells; ++j)
      for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
          const double c = fraction(i, j);
          const double v = j >= 8 && i < 3 ? patternC(x, y) : c * patternB(x, y) + (1 - c) * patternA(x, y);
          data[static_cast<std::size_t>((10 + kPitch * i + x) + (10 + kPitch * j + y) * size)] = static_cast<std::uint8_t>(std::lround(v));
        }
  const auto image = Blank(size, size);
  TTestSession t(*image);
  t.session.WorkImage() = NVImage(size, size, data);
  NVGrid& grid = t.session.Grid();
  StartGrid(grid);
  for (int i = 0; i < kCells; ++i)
    for (int j = 0; j < kCells; ++j) {
      grid.GetDataX(i, j) = 10 + kPitch * i + 0.2;
      grid.GetDataY(i, j) = 10 + kPitch * j + 0.2;
    }
  NVVector& vector = t.session.Vector();
  vector.SetMode(2);
  ASSERT_TRUE(vector.SetSize(kSize, kSize));
  // Base 0: pure A (i < 3, j < 8); base 1: pure B (i ≥ 7); base 2: pattern C (i < 3, j ≥ 8).
  const int region0[4][2] = {{5, 5}, {5, 100}, {45, 100}, {45, 5}};
  const int region1[4][2] = {{90, 5}, {90, 130}, {135, 130}, {135, 5}};
  const int region2[4][2] = {{5, 105}, {5, 135}, {45, 135}, {45, 105}};
  vector.PolygonInit();
  vector.MousePolygon(region0);
  vector.MousePolygon(region1);
  vector.MousePolygon(region2);
  vector.Exec();
  for (int i = 0; i < kCells; ++i)
    for (int j = 0; j < 8; ++j) {
      SCOPED_TRACE(std::to_string(i) + " " + std::to_string(j));
      EXPECT_NEAR(vector.CellCoordinate(i, j), fraction(i, j), 0.01);
    }
  EXPECT_EQ(t.OutputLines("ell.dat").size(), static_cast<std::size_t>(kCells * kCells));
  EXPECT_FALSE(t.canvas.cells.empty());
}

TEST(CellPattern, RefusesSizesBeyondTenThousandValues) {
  const auto image = Blank(50, 50);
  TTestSession t(*image);
  EXPECT_FALSE(t.session.Vector().SetSize(101, 100));
  EXPECT_FALSE(t.session.Vector().SetSize(0, 10));
  EXPECT_FALSE(t.session.Vector().SizeDefined());
  EXPECT_TRUE(t.session.Vector().SetSize(100, 100));
}

TEST(HueScale, EndsAndOutside) {
  EXPECT_EQ(HueColor(0, 1, 1.0), (std::array<double, 3>{1, 0, 0}));
  EXPECT_EQ(HueColor(0, 1, 0.0), (std::array<double, 3>{1, 0, 0}));
  EXPECT_EQ(HueColor(0, 1, 0.5), (std::array<double, 3>{0, 1, 1}));
  EXPECT_EQ(HueColor(0, 1, -0.1), (std::array<double, 3>{0, 0, 0}));
  EXPECT_EQ(HueColor(1, 1, 1), (std::array<double, 3>{0, 0, 0}));
}

namespace {

double Gamma(double c) { return 1 + NVWedge::kP1 * c + NVWedge::kP2 * c * c; }

}  // namespace

// Angles s(c) · T(i, j) + offset with T linear: the fit recovers T and the offset, and every
// node's value is 1 − 2c/0.3.
TEST(Wedge, SyntheticAngleTablesGiveTheConcentrations) {
  TCapturedLog log;
  const auto image = Blank(320, 320);
  TTestSession t(*image);
  NVGrid& grid = t.session.Grid();
  StartGrid(grid);
  const auto concentration = [](int i, int j) {
    if (i <= 4 || i >= 24) return 0.0;
    if (i >= 12 && i <= 16) return 0.3;
    return 0.01 * ((i + 2 * j) % 25);
  };
  const auto thickness = [](int i, int j) { return 1 + 0.01 * i + 0.02 * j; };
  constexpr double kOffset = 0.5;
  EXPECT_FALSE(t.session.NewWedge().Exec());
  EXPECT_NE(log.text.find("No angle table\n"), std::string::npos);
  NVEllfit& ellfit = t.session.NewEllfit();
  for (int i = 0; i < 30; ++i)
    for (int j = 0; j < 30; ++j) {
      grid.GetDataX(i, j) = 10 + 10 * i;
      grid.GetDataY(i, j) = 10 + 10 * j;
      ellfit.GetAngle(i, j) = Gamma(concentration(i, j)) * thickness(i, j) + kOffset;
      ellfit.GetAngleErr(i, j) = 0.01;
    }
  NVWedge& wedge = t.session.NewWedge();
  const int s0[4][2] = {{5, 0}, {5, 320}, {55, 320}, {55, 0}};
  const int s1[4][2] = {{245, 0}, {245, 320}, {295, 320}, {295, 0}};
  const int s2[4][2] = {{125, 0}, {125, 320}, {175, 320}, {175, 0}};
  wedge.MouseClick(s0);
  wedge.MouseClick(s1);
  EXPECT_FALSE(wedge.Exec());
  wedge.MouseClick(s2);
  ASSERT_TRUE(wedge.Exec());
  EXPECT_NE(log.text.find("Corresponding gamma ratio: 1.318000\n"), std::string::npos);
  EXPECT_NEAR(wedge.Offset(), kOffset, 1e-6);
  for (int i = 0; i < 30; ++i)
    for (int j = 0; j < 30; ++j) {
      SCOPED_TRACE(std::to_string(i) + " " + std::to_string(j));
      EXPECT_NEAR(wedge.Concentration(i, j), 1 - 2 * concentration(i, j) / NVWedge::kReference, 1e-3);
    }
  EXPECT_EQ(t.OutputLines("conc.dat").size(), 150u);
  EXPECT_EQ(t.OutputLines("matrix.dat").size(), 28u);
}

TEST(Wedge, WeightsOfFarAndCornerNodes) {
  const auto image = Blank(100, 100);
  TTestSession t(*image);
  NVWedge& wedge = t.session.NewWedge();
  wedge.SetLimits(0, 140, 0, 140);
  for (int d = 1; d <= 4; ++d) EXPECT_NEAR(wedge.Fweigh(70, 70, d), 0.25, 1e-4);
  // At (iMin, jMin) the sigmoids are 1/2 and nearly 1: weights 4 : 2 : 2 : 1 (of 9).
  EXPECT_NEAR(wedge.Fweigh(0, 0, 1), 4.0 / 9, 1e-4);
  EXPECT_NEAR(wedge.Fweigh(0, 0, 2), 2.0 / 9, 1e-4);
  EXPECT_NEAR(wedge.Fweigh(0, 0, 4), 1.0 / 9, 1e-4);
}
