// The origin search of a crystal image: motifs made symmetric in a plane group about a known point
// are found there (or at an equivalent origin), and after the phase shift the synthesised image is
// symmetric about its origin; cells that do not suit the group, p1 and blank transforms give (0, 0).

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "app/UserMessages.h"
#include "cip/OriginTrialGrid.h"
#include "cip/PhaseOrigin.h"
#include "SymmetricMotifs.h"
#include "image/TImage.h"
#include "numeric/TArray.h"
#include "app/StopRequests.h"
#include <memory>

namespace {

using namespace symmetric_motifs;

// The largest departure of the synthesised cell from the group's symmetry about its origin,
// relative to the largest value.
double Asymmetry(TArray transform, int group) {
  transform.IFFT(false, true);
  double worst = 0, largest = 0;
  for (long y = 0; y < N; ++y)
    for (long x = 0; x < N; ++x) {
      const float v = transform.mData[y * N + x];
      largest = std::max(largest, double(std::fabs(v)));
      for (const auto& op : Operations(group)) {
        const auto [ox, oy] = op(x, y);
        worst = std::max(worst, double(std::fabs(v - transform.mData[Wrap(oy) * N + Wrap(ox)])));
      }
    }
  return worst / largest;
}

TEST(PhaseOrigin, FindsTheSymmetryCentreOfShiftedMotifs) {
  struct TCase {
    int group;
    long px, py;
    std::set<std::pair<long, long>> origins;  // the group's equivalent origins
  };
  // p2 has four inequivalent 2-fold sets, all valid origins; p4, p4m and p4g have their 4-folds at
  // (0, 0) and (1/2, 1/2).
  const std::vector<TCase> cases = {
      {2, 5, 9, {{5, 9}, {21, 9}, {5, 25}, {21, 25}}},
      {10, 7, 3, {{7, 3}, {23, 19}}},
      {11, 12, 30, {{12, 30}, {28, 14}}},
      {12, 9, 4, {{9, 4}, {25, 20}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.group);
    TArray transform = Motif(c.group, c.px, c.py, unsigned(c.group));
    long x = -1, y = -1;
    FindOrigin(transform, 90, PlaneGroup(c.group), x, y);
    EXPECT_TRUE(c.origins.count({x, y})) << x << ", " << y;
    EXPECT_GT(Asymmetry(transform, c.group), 0.05);
    ShiftPhaseOrigin(transform, x, y);
    EXPECT_LT(Asymmetry(transform, c.group), 1e-4);
  }
}

TEST(PhaseOrigin, ShiftedCentrosymmetricPatternGetsRealPhasesInP2) {
  TArray transform = Motif(2, 5, 9, 7);
  long x = 0, y = 0;
  FindOrigin(transform, 90, PlaneGroup::kP2, x, y);
  ShiftPhaseOrigin(transform, x, y);
  for (long h = -N / 2 + 1; h < N / 2; ++h)
    for (long k = 0; k < N / 2; ++k) {
      const float* p = transform.GetRealHK(h, k);
      if (std::hypot(p[0], p[1]) < 1e-3f) continue;
      EXPECT_NEAR(p[1] / std::hypot(p[0], p[1]), 0, 1e-4) << h << ", " << k;
    }
}

TEST(PhaseOrigin, UnsuitableCellsP1AndBlankTransformsGiveTheOrigin) {
  TArray p4 = Motif(10, 7, 3, 3);
  long x = -1, y = -1;
  FindOrigin(p4, 90, PlaneGroup::kP1, x, y);
  EXPECT_EQ(std::pair(x, y), std::pair(0L, 0L));
  FindOrigin(p4, 91.5, PlaneGroup::kPmm, x, y);  // p2mm needs a right angle within 1°
  EXPECT_EQ(std::pair(x, y), std::pair(0L, 0L));
  FindOrigin(p4, 60, PlaneGroup::kP4, x, y);
  EXPECT_EQ(std::pair(x, y), std::pair(0L, 0L));
  TArray blank(N, N);
  blank.FFT();
  FindOrigin(blank, 90, PlaneGroup::kP2, x, y);
  EXPECT_EQ(std::pair(x, y), std::pair(0L, 0L));

  EXPECT_TRUE(CellSuitsPlaneGroup(64, 64, 90, PlaneGroup::kP4));
  EXPECT_FALSE(CellSuitsPlaneGroup(64, 62, 90, PlaneGroup::kP4));  // 1/62 − 1/64 exceeds 3 % of 1/64
  EXPECT_TRUE(CellSuitsPlaneGroup(64, 62, 90.9, PlaneGroup::kPmm));
  EXPECT_TRUE(CellSuitsPlaneGroup(64, 64, 120.5, PlaneGroup::kP6m));
  EXPECT_TRUE(CellSuitsPlaneGroup(64, 64, 60, PlaneGroup::kP3));
  EXPECT_FALSE(CellSuitsPlaneGroup(64, 64, 90, PlaneGroup::kP3));
  EXPECT_TRUE(CellSuitsPlaneGroup(64, 62, 37, PlaneGroup::kP2));
}

TEST(PhaseOrigin, WholeTurnShiftsLeaveThePhases) {
  const TArray start = Motif(10, 7, 3, 5);
  for (const auto& [sx, sy] : {std::pair{0L, 0L}, std::pair{N, 0L}, std::pair{-N, 2 * N}}) {
    TArray shifted = start;
    ShiftPhaseOrigin(shifted, sx, sy);
    for (long i = 0; i < 2 * N * N; ++i) EXPECT_NEAR(shifted.mData[i], start.mData[i], 2e-3f) << i;
  }
}

TEST(PhaseOrigin, ShiftMovesTheImageBack) {
  // A single bright pixel at (3, 5): the phase shift (3, 5) moves it to the origin.
  TArray a(N, N);
  a.mData[5 * N + 3] = 1;
  a.FFT();
  for (long i = 0; i < N; ++i) {
    float* row = a.GetRealHK(i, N / 2);
    float* column = a.GetRealHK(N / 2, i);
    row[0] = row[1] = column[0] = column[1] = 0;
  }
  ShiftPhaseOrigin(a, 3, 5);
  a.IFFT(false, true);
  long best = 0;
  for (long i = 1; i < N * N; ++i)
    if (a.mData[i] > a.mData[best]) best = i;
  EXPECT_EQ(best, 0);
}

TEST(PhaseOrigin, MotifOriginMovesAnImageOntoItsFourFold) {
  TArray cell = Motif(12, 9, 4, 21);
  cell.IFFT(false, true);
  TImage image(&cell, 90.0f);
  long x = -1, y = -1;
  ASSERT_TRUE(SetMotifOrigin(image, PlaneGroup::kP4g, x, y));
  EXPECT_TRUE((x == 9 && y == 4) || (x == 25 && y == 20)) << x << ", " << y;
  TArray moved(*image.mData);
  moved.FFT();
  EXPECT_LT(Asymmetry(moved, 12), 1e-4);
  EXPECT_EQ(image.mGamma, 90.0f);
  EXPECT_FALSE(image.mData->mIsComplex);
}

}  // namespace

TEST(PhaseOrigin, SearchesGiveTheSameOriginOnOneThreadAndStopCleanly) {
  // Ties included: a p4m motif has two fourfold axes per cell, equally good.
  const TArray transform = symmetric_motifs::Motif(11, 5, 9, 4);
  long x1 = -1, y1 = -1, xn = -1, yn = -1;
  ASSERT_TRUE(FindOrigin(transform, 90, PlaneGroup::kP4m, x1, y1, numeric::ThreadLimit(1)));
  ASSERT_TRUE(FindOrigin(transform, 90, PlaneGroup::kP4m, xn, yn));
  EXPECT_EQ(std::make_pair(x1, y1), std::make_pair(xn, yn));

  // Stopped: (0, 0) and an image left as it was.
  auto stopped = std::make_unique<TStopScope>();  // a run the user has stopped
  RequestStop();
  long x = -1, y = -1;
  EXPECT_FALSE(FindOrigin(transform, 90, PlaneGroup::kP4m, x, y));
  EXPECT_EQ(std::make_pair(x, y), std::make_pair(0L, 0L));
  TArray cell(transform);
  cell.IFFT(false, true);
  TImage image(cell);
  const std::vector<float> before(image.mData->mData, image.mData->mData + image.mData->mCount);
  EXPECT_FALSE(SetMotifOrigin(image, PlaneGroup::kP4m, x, y));
  EXPECT_TRUE(std::equal(before.begin(), before.end(), image.mData->mData));
  stopped.reset();
}

TEST(PhaseOrigin, HexagonalGroupsFindTheRotationAxisOfAShiftedP6mMotif) {
  // A random 30 × 30 cell sampled along hexagonal axes (γ 120°), made symmetric under the twelve
  // operations of p6mm (in the outside library's setting) about pixel (7, 11).
  constexpr long N = 30, px = 7, py = 11;
  const long ops[12][4] = {{1, 0, 0, 1},  {0, -1, 1, -1}, {-1, 1, -1, 0}, {-1, 0, 0, -1}, {0, 1, -1, 1}, {1, -1, 1, 0},
                           {0, -1, -1, 0}, {-1, 1, 0, 1},  {1, 0, 1, -1}, {0, 1, 1, 0},    {1, -1, 0, -1}, {-1, 0, -1, 1}};
  const auto wrap = [](long v) { return ((v % N) + N) % N; };
  std::mt19937 random(5);
  std::uniform_real_distribution<float> uniform(0, 1);
  std::vector<float> r(std::size_t(N * N));
  for (auto& v : r) v = uniform(random);
  TArray image(N, N);
  for (long y = 0; y < N; ++y)
    for (long x = 0; x < N; ++x) {
      float s = 0;
      for (const auto& o : ops) {
        const long ox = o[0] * (x - px) + o[1] * (y - py), oy = o[2] * (x - px) + o[3] * (y - py);
        s += r[std::size_t(wrap(oy) * N + wrap(ox))];
      }
      image.mData[y * N + x] = s;
    }
  // The sixfold axis at (7, 11); the threefold axes of p6mm also at (1/3, 2/3) and (2/3, 1/3) of
  // the cell from it, where the mirrors of p3m1 pass too, those of p31m not.
  const std::set<std::pair<long, long>> threefold = {{7, 11}, {17, 1}, {27, 21}};
  TArray transform(image);
  transform.FFT();
  for (int group = 13; group <= 17; ++group) {
    SCOPED_TRACE(group);
    long x = -1, y = -1;
    ASSERT_TRUE(FindOrigin(transform, 120, PlaneGroup(group), x, y));
    if (group <= 14) {
      EXPECT_TRUE(threefold.count({x, y})) << x << ", " << y;
    } else
      EXPECT_EQ(std::make_pair(x, y), std::make_pair(px, py));
  }
  // A cell of 90° does not suit them.
  long x = -1, y = -1;
  ASSERT_TRUE(FindOrigin(transform, 90, PlaneGroup::kP6m, x, y));
  EXPECT_EQ(std::make_pair(x, y), std::make_pair(0L, 0L));
}
