// The factor arrays of the Fourier masks: against reference arrays built by scanning pixels
// (tools/make_fourier_mask_fixtures.py), the masks' defining cases on a 512 × 512 transform, and
// the invariants every mask keeps (values in [0, 1], Friedel symmetry in FFT order, a real
// image's spectrum under a symmetric mask transforms back to a real image).

#include "ImageTestSupport.h"

#include "image/FourierMaskArrays.h"
#include "image/TImage.h"

#include <cmath>
#include <fstream>
#include <functional>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

using namespace image_test;

namespace {

struct MaskFixture {
  std::string kind;
  int edge = 0;
  MaskGrid grid;
  std::vector<float> pass;
};

std::vector<MaskFixture> ReadMaskFixtures() {
  std::ifstream in(std::string(QRVS_TEST_DATA_DIR) + "/image/fourier_mask_fixtures.txt");
  std::vector<MaskFixture> fixtures;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    MaskFixture f;
    int fft = 0;
    std::istringstream head(line);
    head >> f.kind >> f.edge >> f.grid.width >> f.grid.height >> fft;
    f.grid.fftOrder = fft != 0;
    std::getline(in, line);
    std::istringstream values(line);
    std::string token;
    while (values >> token) {
      const auto star = token.find('*');
      const float v = std::stof(token.substr(0, star));
      const long n = star == std::string::npos ? 1 : std::stol(token.substr(star + 1));
      f.pass.insert(f.pass.end(), static_cast<std::size_t>(n), v);
    }
    fixtures.push_back(std::move(f));
  }
  return fixtures;
}

// The program's array for a fixture's parameters.
TArray MakeMaskOf(const std::string& kind, const MaskGrid& grid, int type, int edge) {
  if (kind == "spot") return SpotMaskArray(grid, type, edge, {5, -7}, 4.6f, false);
  if (kind == "circle") return CircleMaskArray(grid, type, edge, 6, 14);
  if (kind == "lattice") return LatticeMaskArray(grid, type, edge, {13, 2}, {-3, 11}, 2.5f);
  if (kind == "line") return LineMaskArray(grid, type, {16, -8}, {-3.1f, -6.3f}, 1, 2.5f);
  return WedgeMaskArray(grid, type, {16, -8}, {8, -16});
}

float MaskAt(const TArray& a, long i, long j) { return a.mData[i + j * a.mWidth]; }

}  // namespace

TEST(FourierMaskArrays, MatchTheReferenceArraysInBothOrdersAndSizes) {
  const std::vector<MaskFixture> fixtures = ReadMaskFixtures();
  ASSERT_EQ(fixtures.size(), 32u);
  for (const MaskFixture& f : fixtures) {
    SCOPED_TRACE(f.kind + " edge " + std::to_string(f.edge) + " " + std::to_string(f.grid.width) + "x" +
                 std::to_string(f.grid.height) + (f.grid.fftOrder ? " fft" : " centred"));
    ASSERT_EQ(static_cast<long>(f.pass.size()), f.grid.width * f.grid.height);
    const TArray pass = MakeMaskOf(f.kind, f.grid, kPassMask, f.edge);
    const TArray stop = MakeMaskOf(f.kind, f.grid, kStopMask, f.edge);
    const TArray other = MakeMaskOf(f.kind, f.grid, 2, f.edge);
    long wrong = 0;
    for (long n = 0; n < pass.mCount; ++n) {
      const float want = f.pass[static_cast<std::size_t>(n)];
      if (std::abs(pass.mData[n] - want) > 1e-6f || std::abs(stop.mData[n] - (1 - want)) > 1e-6f) {
        if (++wrong <= 3)
          ADD_FAILURE() << "element " << n % pass.mWidth << "," << n / pass.mWidth << ": " << pass.mData[n] << " / "
                        << stop.mData[n] << ", want " << want;
      }
      if (other.mData[n] != 0) ++wrong;
    }
    EXPECT_EQ(wrong, 0);
  }
}

// Every kind, size and order: values in [0, 1]; in FFT order m(h, k) = m(−h, −k) (all but the
// one-sided spot, which marks only its own disc).
TEST(FourierMaskArrays, StayInRangeAndKeepFriedelSymmetry) {
  using Maker = std::function<TArray(const MaskGrid&, int)>;
  const std::vector<std::pair<std::string, Maker>> kinds = {
      {"spot", [](const MaskGrid& g, int t) { return SpotMaskArray(g, t, 4, {9.6f, -20.2f}, 8.6f, false); }},
      {"spot near origin", [](const MaskGrid& g, int t) { return SpotMaskArray(g, t, 3, {2, 1}, 5, false); }},
      {"spot at edge", [](const MaskGrid& g, int t) { return SpotMaskArray(g, t, 2, {30, 31}, 6, false); }},
      {"circle", [](const MaskGrid& g, int t) { return CircleMaskArray(g, t, 5, 10, 24); }},
      {"lattice", [](const MaskGrid& g, int t) { return LatticeMaskArray(g, t, 6, {11.5f, 3}, {-2, 9.25f}, 3.4f); }},
      {"lines", [](const MaskGrid& g, int t) { return LineMaskArray(g, t, {7, 3}, {-4.5f, 10.5f}, 2, 1.7f); }},
      {"vertical lines", [](const MaskGrid& g, int t) { return LineMaskArray(g, t, {0, 9}, {7.5f, 0}, 1, 1); }},
      {"wedge", [](const MaskGrid& g, int t) { return WedgeMaskArray(g, t, {16, -8}, {-3, -16}); }},
  };
  for (const auto& [width, height] : {std::pair{64L, 64L}, std::pair{63L, 65L}, std::pair{64L, 63L}})
    for (const bool fft : {false, true})
      for (const auto& [name, make] : kinds)
        for (const int type : {kPassMask, kStopMask}) {
          SCOPED_TRACE(name + " " + std::to_string(width) + "x" + std::to_string(height) + (fft ? " fft" : ""));
          const MaskGrid grid{width, height, fft};
          const TArray m = make(grid, type);
          for (long n = 0; n < m.mCount; ++n) ASSERT_TRUE(m.mData[n] >= 0 && m.mData[n] <= 1) << n;
          if (!fft) continue;
          long asymmetric = 0;
          for (long j = 0; j < height; ++j)
            for (long i = 0; i < width; ++i)
              if (MaskAt(m, i, j) != MaskAt(m, (width - i) % width, (height - j) % height)) ++asymmetric;
          EXPECT_EQ(asymmetric, 0);
        }
}

TEST(FourierMaskArrays, OneSidedSpotMarksOnlyItsOwnDisc) {
  const MaskGrid grid{64, 64, true};
  const TArray m = SpotMaskArray(grid, kPassMask, 0, {5, -7}, 3, true);
  EXPECT_EQ(MaskAt(m, 5, 64 - 7), 1.0f);
  EXPECT_EQ(MaskAt(m, 64 - 5, 7), 0.0f);
}

// A real image's spectrum filtered by a symmetric pass mask transforms back to a real image; by
// a one-sided spot to a complex one.
TEST(FourierMaskArrays, SymmetricMasksKeepTheInverseOfARealImageReal) {
  for (const auto& [width, height] : {std::pair{64L, 64L}, std::pair{63L, 65L}}) {
    const TImage image = ImageOf(width, height, [](long x, long y) {
      return static_cast<float>(std::sin(0.7 * x + 0.3 * y) + std::cos(0.21 * x * y) + 0.01 * x);
    });
    std::unique_ptr<TImage> spectrum = image.FourierTransform();
    ASSERT_TRUE(spectrum);
    const MaskGrid grid = MaskGridOf(*spectrum);
    ASSERT_TRUE(grid.fftOrder);
    const auto imaginaryShare = [&](const TArray& mask) {
      TImage filtered(*spectrum);
      *filtered.mData *= mask;
      filtered.mInverseIsReal = false;  // keep whatever imaginary parts arise
      std::unique_ptr<TImage> back = filtered.InverseFourierTransform();
      double re = 0, im = 0;
      for (long n = 0; n < back->mData->mCount; ++n) {
        re = std::max(re, static_cast<double>(std::abs(back->mData->mData[2 * n])));
        im = std::max(im, static_cast<double>(std::abs(back->mData->mData[2 * n + 1])));
      }
      return im / re;
    };
    SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
    EXPECT_LT(imaginaryShare(SpotMaskArray(grid, kPassMask, 3, {5, -7}, 4.6f, false)), 1e-5);
    EXPECT_LT(imaginaryShare(CircleMaskArray(grid, kPassMask, 3, 6, 14)), 1e-5);
    EXPECT_LT(imaginaryShare(LatticeMaskArray(grid, kPassMask, 3, {13, 2}, {-3, 11}, 2.5f)), 1e-5);
    EXPECT_LT(imaginaryShare(LineMaskArray(grid, kPassMask, {16, -8}, {-3.1f, -6.3f}, 1, 2.5f)), 1e-5);
    EXPECT_LT(imaginaryShare(WedgeMaskArray(grid, kStopMask, {16, -8}, {8, -16})), 1e-5);
    EXPECT_GT(imaginaryShare(SpotMaskArray(grid, kPassMask, 3, {5, -7}, 4.6f, true)), 0.1);
  }
}

// The defaults of each mask on a 512 × 512 transform.
TEST(FourierMaskArrays, DefaultMasksOnA512Transform) {
  const MaskGrid centred{512, 512, false}, fft{512, 512, true};
  // Spot at (272, 240) and mate at (240, 272), radius 8.
  const TArray spot = SpotMaskArray(centred, kPassMask, 0, {16, -16}, 8, false);
  EXPECT_EQ(MaskAt(spot, 272, 240), 1.0f);
  EXPECT_EQ(MaskAt(spot, 240, 272), 1.0f);
  EXPECT_EQ(MaskAt(spot, 280, 240), 1.0f);  // d = 8 on the rim
  EXPECT_EQ(MaskAt(spot, 281, 240), 0.0f);
  EXPECT_EQ(MaskAt(spot, 256, 256), 0.0f);
  // Band 10 … 40 with edge 5: cos² over 5 < d < 10 and 40 < d < 45.
  const TArray band = CircleMaskArray(fft, kPassMask, 5, 10, 40);
  const double g = std::numbers::pi / 10;
  EXPECT_EQ(MaskAt(band, 0, 0), 0.0f);
  EXPECT_NEAR(MaskAt(band, 7, 0), std::pow(std::cos(g * 3), 2), 1e-6);
  EXPECT_EQ(MaskAt(band, 10, 0), 1.0f);
  EXPECT_EQ(MaskAt(band, 0, 512 - 40), 1.0f);
  EXPECT_NEAR(MaskAt(band, 512 - 42, 0), std::pow(std::cos(g * 2), 2), 1e-6);
  EXPECT_EQ(MaskAt(band, 45, 0), 0.0f);
  EXPECT_EQ(MaskAt(band, 5, 0), 0.0f);
  const TArray bandStop = CircleMaskArray(fft, kStopMask, 5, 10, 40);
  EXPECT_NEAR(MaskAt(bandStop, 7, 0), 1 - std::pow(std::cos(g * 3), 2), 1e-6);
  // An inner radius below 3 makes a disc, the centre included.
  EXPECT_EQ(MaskAt(CircleMaskArray(fft, kPassMask, 0, 2.5f, 20), 0, 0), 1.0f);
  // Lattice: discs at the 9 points (256 + 128 i, 256 − 128 j), |i|, |j| ≤ 1.
  const std::vector<MaskVector> points = LatticeMaskPoints(centred, {128, 0}, {0, -128}, 5);
  EXPECT_EQ(points.size(), 9u);
  for (const MaskVector& p : points) {
    EXPECT_TRUE(p.x == 128 || p.x == 256 || p.x == 384) << p.x;
    EXPECT_TRUE(p.y == 128 || p.y == 256 || p.y == 384) << p.y;
  }
  const TArray lattice = LatticeMaskArray(fft, kPassMask, 0, {128, 0}, {0, -128}, 5);
  EXPECT_EQ(MaskAt(lattice, 0, 0), 1.0f);
  EXPECT_EQ(MaskAt(lattice, 128, 512 - 128), 1.0f);
  EXPECT_EQ(MaskAt(lattice, 256, 0), 0.0f);  // on the border: left out
  // Lines: direction (128, −64), spacing 51.2 perpendicular, 17 lines (N = 8).
  const MaskVector d{128, -64};
  const float m = -0.5f, q = std::sqrt(m * m + 1);
  const MaskVector s{m * 51.2f / q, -51.2f / q};
  EXPECT_EQ(LineMaskLineIndexLimit(centred, d, s, 1, 1), 8);
  // Wedge of 36.87°: (100, −100) and its mate pass, (100, 0) does not.
  const TArray wedge = WedgeMaskArray(fft, kPassMask, {128, -64}, {64, -128});
  EXPECT_EQ(MaskAt(wedge, 100, 512 - 100), 1.0f);
  EXPECT_EQ(MaskAt(wedge, 512 - 100, 100), 1.0f);
  EXPECT_EQ(MaskAt(wedge, 100, 0), 0.0f);
  EXPECT_EQ(MaskAt(wedge, 0, 0), 0.0f);
  EXPECT_EQ(MaskAt(WedgeMaskArray(fft, kStopMask, {128, -64}, {64, -128}), 0, 0), 1.0f);
}

// Soft edges end at R + w: with R = 8.6 and w = 3 no pixel takes a negative value, and nothing
// past the array's edge is folded back into it.
TEST(FourierMaskArrays, SoftEdgesEndAtTheirWidthAndStayInTheArray) {
  const MaskGrid grid{64, 64, true};
  const TArray spot = SpotMaskArray(grid, kPassMask, 3, {0, 0}, 8.6f, true);
  EXPECT_EQ(MaskAt(spot, 12, 0), 0.0f);  // d = 12 > 11.6
  EXPECT_NEAR(MaskAt(spot, 10, 0), std::cos(std::numbers::pi / 6 * 1.4), 1e-6);
  // A spot beyond the Nyquist edge writes nothing at the opposite side.
  const TArray edge = SpotMaskArray(grid, kPassMask, 0, {34, 0}, 3, true);
  for (long n = 0; n < edge.mCount; ++n)
    if (edge.mData[n] != 0) {
      EXPECT_LE(n % 64, 32) << n;
    }
}

// Line families against their definition, element by element: an element is on when one of the
// offsets it stands for lies within half the width of one of the lines m · step, |m| ≤ the line
// index limit, along the normal (the one line through the origin when the limit is 0). Slanted,
// steep, along the rows and the columns, wide and overlapping, dense, with the last line inside
// the image; even and odd sizes, both orders, pass and stop masks.
TEST(FourierMaskArrays, LineFamiliesMarkTheElementsWithinHalfTheirWidth) {
  struct Family {
    MaskVector direction, spacing;
    int count;
    float width;
  };
  const Family families[] = {{{16, -8}, {-3.1f, -6.3f}, 1, 2.5f}, {{1024, -512}, {-9.16f, -18.32f}, 4, 3},
                             {{1, 40}, {12.3f, -0.4f}, 2, 1.2f},  {{40, 1}, {0.4f, 12.3f}, 2, 1.2f},
                             {{0, 9}, {7.5f, 0}, 1, 1},           {{10, 0}, {0, 6.5f}, 1, 2},
                             {{3, 7}, {-14, 6}, 1, 19.5f},        {{5, 2}, {-0.2f, 0.5f}, 1, 0.3f},
                             {{7, 3}, {-45, 105}, 2, 1.7f},       {{7, 3}, {0, 0}, 1, 2.2f}};
  for (const auto& [width, height] : {std::pair{96L, 80L}, std::pair{97L, 81L}})
    for (const bool fft : {false, true})
      for (const Family& family : families) {
        SCOPED_TRACE(testing::Message() << width << "x" << height << (fft ? " fft " : " centred ") << family.direction.x
                                        << "," << family.direction.y << " spacing " << family.spacing.x << ","
                                        << family.spacing.y << " / " << family.count << " width " << family.width);
        const MaskGrid grid{width, height, fft};
        const long limit = LineMaskLineIndexLimit(grid, family.direction, family.spacing, family.count, family.width);
        const double len = std::hypot(family.direction.x, family.direction.y);
        const double nx = -family.direction.y / len, ny = family.direction.x / len;
        const double step = (family.spacing.x * nx + family.spacing.y * ny) / family.count;
        const auto offsets = [](long i, long n, bool inFftOrder) {
          std::vector<long> out;
          if (!inFftOrder) return std::vector<long>{i - n / 2};
          if (i <= n / 2) out.push_back(i);
          if (i - n >= -(n / 2) && i - n != i) out.push_back(i - n);
          return out;
        };
        const TArray pass =
            LineMaskArray(grid, kPassMask, family.direction, family.spacing, family.count, family.width);
        const TArray stop =
            LineMaskArray(grid, kStopMask, family.direction, family.spacing, family.count, family.width);
        long wrong = 0, marked = 0;
        for (long j = 0; j < height; ++j)
          for (long i = 0; i < width; ++i) {
            bool onLine = false;
            for (const long dh : offsets(i, width, fft))
              for (const long dk : offsets(j, height, fft)) {
                const double t = double(dh) * nx + double(dk) * ny;
                for (long m = -limit; m <= limit; ++m) {
                  const double d = t - double(m) * step;
                  onLine = onLine || d * d <= double(family.width) * family.width / 4;
                }
              }
            marked += onLine ? 1 : 0;
            if (MaskAt(pass, i, j) != (onLine ? 1.0f : 0.0f) || MaskAt(stop, i, j) != (onLine ? 0.0f : 1.0f))
              if (++wrong <= 3) ADD_FAILURE() << "element " << i << "," << j << " on a line: " << onLine;
          }
        EXPECT_EQ(wrong, 0);
        EXPECT_GT(marked, 0);
      }
}

// Degenerate lattices and line families neither hang nor divide by zero.
TEST(FourierMaskArrays, DegenerateGeometriesMarkSafely) {
  const MaskGrid grid{64, 64, false};
  EXPECT_FALSE(LatticeCellsUsable({10, 5}, {20, 10}));
  EXPECT_FALSE(LatticeCellsUsable({0, 0}, {0, 10}));
  EXPECT_FALSE(LatticeCellsUsable({0.5f, 0}, {0, 0.5f}));
  const TArray flat = LatticeMaskArray(grid, kPassMask, 0, {10, 5}, {20, 10}, 2);
  for (long n = 0; n < flat.mCount; ++n) ASSERT_EQ(flat.mData[n], 0.0f);
  // A zero spacing vector: only the central line.
  const TArray one = LineMaskArray(grid, kPassMask, {10, 0}, {0, 0}, 1, 1);
  EXPECT_EQ(LineMaskLineIndexLimit(grid, {10, 0}, {0, 0}, 1, 1), 0);
  for (long j = 0; j < 64; ++j) EXPECT_EQ(MaskAt(one, 5, j), j == 32 ? 1.0f : 0.0f) << j;
  // Spacings far below a pixel cap the line index at the lines that cross the image.
  const long n = LineMaskLineIndexLimit(grid, {10, 0}, {0, 0.001f}, 1, 1);
  EXPECT_GT(n, 32000);
  EXPECT_LT(n, 50000);
  const TArray dense = LineMaskArray(grid, kPassMask, {10, 0}, {0, 0.001f}, 1, 1);
  EXPECT_EQ(MaskAt(dense, 3, 3), 1.0f);
  // Opposite wedge arms mark everything but the origin; a zero arm nothing.
  const TArray all = WedgeMaskArray(grid, kPassMask, {1, 1}, {-2, -2});
  EXPECT_EQ(MaskAt(all, 32, 32), 0.0f);
  EXPECT_EQ(MaskAt(all, 0, 40), 1.0f);
  const TArray none = WedgeMaskArray(grid, kPassMask, {0, 0}, {-2, -2});
  for (long k = 0; k < none.mCount; ++k) ASSERT_EQ(none.mData[k], 0.0f);
}
