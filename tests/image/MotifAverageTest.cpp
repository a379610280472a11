// Motif averaging over peaks: a motif tiled on a lattice averages to itself with no spread,
// bilinear sampling reproduces bilinear functions exactly, and no cell near an edge reads outside
// the image (the sanitizers watch the reads).

#include "tests/image/ImageTestSupport.h"

#include "app/UserMessages.h"
#include "image/MotifAverage.h"
#include "image/TImage.h"
#include "numeric/TArray.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using image_test::ImageOf;

// A motif repeating every 10 pixels along x and 7 along y.
float Tiled(long x, long y) {
  const long u = x % 10, v = y % 7;
  return static_cast<float>(u * u) + 3.0f * static_cast<float>(v) + (u == 4 && v == 2 ? 20.0f : 0.0f);
}

const TMotifLattice kRectangular{{0, 0}, {10, 0}, {0, 7}};

std::vector<TMotifPoint> LatticePoints(long nx, long ny) {
  std::vector<TMotifPoint> points;
  for (long j = 0; j * 7 < ny; ++j)
    for (long i = 0; i * 10 < nx; ++i) points.push_back({static_cast<float>(10 * i), static_cast<float>(7 * j)});
  return points;
}

class MotifAverage : public ::testing::Test {
protected:
  qrvs::test_support::CapturedMessages mCaptured;
  std::vector<std::string>& mMessages = mCaptured.messages;
};

TEST_F(MotifAverage, TiledMotifAveragesToItselfWithNoSpread) {
  const TImage image = ImageOf(100, 70, Tiled);
  TMotifOptions options;
  options.width = 8;
  options.height = 6;
  options.makeSigma = true;
  const TMotifAverage t = AverageMotif(image, LatticePoints(100, 70), kRectangular, options);
  ASSERT_TRUE(t.average && t.sigma);
  EXPECT_EQ(t.average->mName, "Average Template");
  // Patches that fit: corner x = 10 i − 4 from 0 with x + 8 < 100, corner y = 7 j − 3 from 0.
  EXPECT_EQ(t.used, 9 * 9);
  for (long y = 0; y < 6; ++y)
    for (long x = 0; x < 8; ++x) {
      EXPECT_FLOAT_EQ(t.average->Pixels()[x + 8 * y], Tiled(x + 6, y + 4));  // the patch about (10, 7)
      EXPECT_NEAR(t.sigma->Pixels()[x + 8 * y], 0.0f, 1e-5f);
    }

  options.mode = TMotifOptions::Mode::kUnitCell;
  options.cellMakeSigma = true;
  options.resampledWidth = 10;
  options.resampledHeight = 7;
  const TMotifAverage c = AverageMotif(image, LatticePoints(100, 70), kRectangular, options);
  ASSERT_TRUE(c.average && c.sigma);
  EXPECT_EQ(c.average->mName, "Resampled Average Unit Cell");
  EXPECT_FLOAT_EQ(c.average->mGamma, 90.0f);
  // The cell about a peak starts half a cell before it: (p.x − 5, p.y − 3.5).
  for (long j = 0; j < 7; ++j)
    for (long i = 0; i < 10; ++i) {
      EXPECT_NEAR(c.average->Pixels()[i + 10 * j], BilinearSample(image.Pixels(), 100, 15.0f + i, 10.5f + j), 1e-4f);
      EXPECT_NEAR(c.sigma->Pixels()[i + 10 * j], 0.0f, 1e-4f);
    }
}

TEST_F(MotifAverage, BilinearSamplesReproduceBilinearFunctions) {
  const auto f = [](double x, double y) { return 2.0 + 0.5 * x - 1.25 * y + 0.125 * x * y; };
  const TImage image = ImageOf(16, 16, [&](long x, long y) { return static_cast<float>(f(double(x), double(y))); });
  for (const auto& [x, y] : {std::pair{3.25f, 4.5f}, {0.0f, 0.0f}, {14.75f, 14.999f}, {7.5f, 2.0f}})
    EXPECT_NEAR(BilinearSample(image.Pixels(), 16, x, y), f(x, y), 1e-4) << x << ", " << y;
  // A peak at (100.5, 100.5) with a 4 × 4 template samples half-way between pixels.
  const TImage big = ImageOf(256, 256, [&](long x, long y) { return static_cast<float>(f(double(x), double(y))); });
  TMotifOptions options;
  options.width = options.height = 4;
  const TMotifAverage t = AverageMotif(big, {{100.5f, 100.5f}}, std::nullopt, options);
  ASSERT_TRUE(t.average);
  EXPECT_NEAR(t.average->Pixels()[0], f(98.5, 98.5), 1e-3);
  EXPECT_NEAR(t.average->Pixels()[3 + 4 * 2], f(101.5, 100.5), 1e-3);
}

// Samples and a one-peak template average of a small image against SciPy's order-1
// map_coordinates (tools/make_motif_fixtures.py).
TEST_F(MotifAverage, BilinearSamplesMatchSciPyMapCoordinates) {
  std::ifstream in(std::string(QRVS_TEST_DATA_DIR) + "/image/motif_bilinear.txt");
  ASSERT_TRUE(in);
  std::string line, word;
  std::getline(in, line);  // the generator's note
  long nx = 0, ny = 0;
  in >> word >> nx >> ny;
  ASSERT_EQ(word, "image");
  std::vector<float> values(static_cast<std::size_t>(nx * ny));
  for (float& v : values) in >> v;
  const TImage image(nx, ny, values.data(), 90.0f, ImageDataType::kFloat32);
  int count = 0;
  in >> word >> count;
  ASSERT_EQ(word, "points");
  for (int k = 0; k < count; ++k) {
    float x = 0, y = 0, expected = 0;
    in >> x >> y >> expected;
    EXPECT_NEAR(BilinearSample(image.Pixels(), nx, x, y), expected, 1e-5f) << x << ", " << y;
  }
  float px = 0, py = 0;
  TMotifOptions options;
  in >> word >> px >> py >> options.width >> options.height;
  ASSERT_EQ(word, "template");
  const TMotifAverage t = AverageMotif(image, {{px, py}}, std::nullopt, options);
  ASSERT_TRUE(t.average);
  ASSERT_EQ(t.used, 1);
  for (long k = 0; k < long{options.width} * options.height; ++k) {
    float expected = 0;
    in >> expected;
    EXPECT_NEAR(t.average->Pixels()[k], expected, 1e-5f) << k;
  }
  EXPECT_TRUE(in);
}

TEST_F(MotifAverage, PeaksOffTheImageOrTheLatticeAreSkipped) {
  const TImage image = ImageOf(512, 512, Tiled);
  TMotifOptions options;
  options.width = options.height = 32;
  // Corner x −6: skipped.
  EXPECT_EQ(AverageMotif(image, {{10, 100}}, std::nullopt, options).used, 0);
  options.latticePointsOnly = true;
  options.width = options.height = 4;
  const TMotifLattice lattice{{100, 100}, {10, 0}, {0, 10}};
  struct Case {
    float a, b;
    int used;
  };
  for (const Case& c : {Case{3.04f, 1.97f, 1}, Case{3.06f, 2.0f, 0}, Case{2.0f, 2.94f, 0}}) {
    const TMotifPoint p{100 + 10 * c.a, 100 + 10 * c.b};
    EXPECT_EQ(AverageMotif(image, {p}, lattice, options).used, c.used) << c.a << ", " << c.b;
  }
}

TEST_F(MotifAverage, BlockOfCellsAndReversedAndHexagonalLattices) {
  const TImage image = ImageOf(200, 200, [](long x, long y) { return static_cast<float>(x % 13 + y % 5); });
  TMotifOptions options;
  options.mode = TMotifOptions::Mode::kUnitCell;
  options.resample = false;
  options.cellsAlongU = 2;
  options.cellsAlongV = 3;
  const std::vector<TMotifPoint> peaks{{50, 50}, {60.3f, 50}, {50, 57}};
  const TMotifAverage block = AverageMotif(image, peaks, TMotifLattice{{50, 50}, {10.3f, 0}, {0, 7}}, options);
  ASSERT_TRUE(block.average);
  EXPECT_EQ(block.average->mName, "2 by 3 Average Unit Cells");
  EXPECT_EQ(block.average->mData->mWidth, 21);
  EXPECT_EQ(block.average->mData->mHeight, 21);

  // U = (−10, 0) and V = (0, −8) are the same lattice as (10, 0), (0, 8).
  options.resample = true;
  options.resampledWidth = 10;
  options.resampledHeight = 8;
  const TMotifAverage forward = AverageMotif(image, peaks, TMotifLattice{{50, 50}, {10, 0}, {0, 8}}, options);
  const TMotifAverage reversed = AverageMotif(image, peaks, TMotifLattice{{50, 50}, {-10, 0}, {0, -8}}, options);
  ASSERT_TRUE(forward.average && reversed.average);
  for (long k = 0; k < 80; ++k) EXPECT_FLOAT_EQ(forward.average->Pixels()[k], reversed.average->Pixels()[k]);

  const TMotifAverage hexagonal =
      AverageMotif(image, peaks, TMotifLattice{{50, 50}, {10, 0}, {-5, 10 * std::sqrt(3.0f) / 2}}, options);
  ASSERT_TRUE(hexagonal.average);
  EXPECT_NEAR(hexagonal.average->mGamma, 120.0f, 1e-3f);
}

TEST_F(MotifAverage, OnePatchGivesNoStandardDeviation) {
  const TImage image = ImageOf(64, 64, Tiled);
  TMotifOptions options;
  options.width = options.height = 8;
  options.makeSigma = true;
  const TMotifAverage t = AverageMotif(image, {{32, 32}}, std::nullopt, options);
  EXPECT_EQ(t.used, 1);
  EXPECT_TRUE(t.average);
  EXPECT_FALSE(t.sigma);
  EXPECT_EQ(mMessages.size(), 1u);
}

TEST_F(MotifAverage, CellsNearTheEdgesStayInsideTheImage) {
  // An oblique lattice and peaks on every pixel near the edges: a cell is used only when all its
  // samples and their neighbours are pixels of the image.
  const long n = 40;
  const TImage image = ImageOf(n, n, [](long x, long y) { return static_cast<float>(x + 2 * y); });
  TMotifOptions options;
  options.mode = TMotifOptions::Mode::kUnitCell;
  options.cellMakeSigma = true;
  options.resampledWidth = options.resampledHeight = 8;
  const TMotifLattice oblique{{0, 0}, {10.9f, 1.7f}, {2.6f, 9.4f}};
  std::vector<TMotifPoint> peaks;
  for (float y = 0; y < n; y += 0.5f)
    for (float x = 0; x < n; x += 0.5f) peaks.push_back({x, y});
  const TMotifAverage c = AverageMotif(image, peaks, oblique, options);
  ASSERT_TRUE(c.average);
  EXPECT_GT(c.used, 0);
  // |U| = 11.03 and |V| = 9.75: the cell is sampled over 12 × 10 points, the last at
  // 11/12 U + 9/10 V from the corner.
  const float spanX = 11.0f / 12 * 10.9f + 9.0f / 10 * 2.6f, spanY = 11.0f / 12 * 1.7f + 9.0f / 10 * 9.4f;
  int expected = 0;
  for (const TMotifPoint& p : peaks) {
    const float cx = p.x - 10.9f / 2 - 2.6f / 2, cy = p.y - 1.7f / 2 - 9.4f / 2;
    if (cx >= 0 && cy >= 0 && cx + spanX < n - 1 && cy + spanY < n - 1) ++expected;
  }
  EXPECT_EQ(c.used, expected);
}

}  // namespace
