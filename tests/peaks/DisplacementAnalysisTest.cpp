// Displacements of peaks from an ideal lattice: a known displacement field laid on an oblique
// lattice must come back exactly (to float precision) per peak, per row mean and per row
// difference, and as arrows and table lines built from those numbers.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "peaks/DisplacementAnalysis.h"

namespace {

const Lattice2D kOblique{20, 3, -4, 18, 100, 90};

// The field: peak (n, m) sits at its lattice point moved by (0.1 n, 0.2 − 0.05 m) [pixels].
double FieldX(int n, int) { return 0.1 * n; }
double FieldY(int, int m) { return 0.2 - 0.05 * m; }

LatticePeak PeakAt(const Lattice2D& l, int n, int m) {
  return {l.ox + n * l.ux + m * l.vx + FieldX(n, m), l.oy + n * l.uy + m * l.vy + FieldY(n, m), 0, 0};
}

class Displacements : public ::testing::Test {
protected:
  // The analysis's options, passed to every call, and what the last matching found.
  TDisplacementOptions mOptions;
  TDisplacementRanges mRanges;
};

// Peaks of n = −2 … 3, m = −1 … 2, given in a scrambled order, with two strays between lattice
// points.
std::vector<LatticePeak> FieldPeaks() {
  std::vector<LatticePeak> peaks;
  for (int n = 3; n >= -2; --n)
    for (int m : {1, -1, 2, 0}) peaks.push_back(PeakAt(kOblique, n, m));
  const Lattice2D& l = kOblique;
  peaks.insert(peaks.begin() + 5, LatticePeak{l.ox + 0.5 * l.ux + 0.5 * l.vx, l.oy + 0.5 * l.uy + 0.5 * l.vy, 0, 0});
  peaks.push_back(LatticePeak{l.ox + 1.4 * l.ux, l.oy + 1.4 * l.uy, 0, 0});
  return peaks;
}

TEST_F(Displacements, KnownFieldComesBackPerPeakSortedByRow) {
  std::vector<LatticePeak> ideal, matched;
  mRanges = CreateDisplacementList(FieldPeaks(), ideal, matched, kOblique, mOptions);
  ASSERT_EQ(matched.size(), 24u);  // the two strays lie 0.4 and 0.5 index from any point
  ASSERT_EQ(ideal.size(), 24u);
  EXPECT_EQ(mRanges.minN, -2);
  EXPECT_EQ(mRanges.maxN, 3);
  EXPECT_EQ(mRanges.minM, -1);
  EXPECT_EQ(mRanges.maxM, 2);
  SortDisplacements(matched, ideal);
  int k = 0;
  for (int m = -1; m <= 2; ++m)
    for (int n = -2; n <= 3; ++n, ++k) {
      SCOPED_TRACE(std::to_string(n) + ", " + std::to_string(m));
      const LatticePeak& p = matched[static_cast<std::size_t>(k)];
      const LatticePeak& q = ideal[static_cast<std::size_t>(k)];
      ASSERT_EQ(p.n, n);
      ASSERT_EQ(p.m, m);
      EXPECT_EQ(q.n, n);
      EXPECT_EQ(q.m, m);
      EXPECT_DOUBLE_EQ(q.x, 100 + 20.0 * n - 4.0 * m);
      EXPECT_DOUBLE_EQ(q.y, 90 + 3.0 * n + 18.0 * m);
      EXPECT_NEAR(p.x - q.x, FieldX(n, m), 1e-9);
      EXPECT_NEAR(p.y - q.y, FieldY(n, m), 1e-9);
    }
  // Shortest and longest: |(0, 0.2 − 0.05 m)| is smallest at n = 0, m = 2; longest at n = 3, m = −1.
  EXPECT_NEAR(mRanges.displacementMin, 0.1, 1e-6);
  EXPECT_NEAR(mRanges.displacementMax, std::hypot(0.3, 0.25), 1e-6);
}

TEST_F(Displacements, NearestPointRoundsHalvesAwayFromZeroAndToleranceDecides) {
  const Lattice2D square{10, 0, 0, 10, 0, 0};
  struct Case {
    double x;
    float tolerance;
    bool kept;
    int n;
  };
  for (const Case& c : {Case{25, 0.3f, false, 0}, Case{25, 0.6f, true, 3}, Case{-15, 0.6f, true, -2},
                        Case{32.9, 0.3f, true, 3}, Case{33.1, 0.3f, false, 0}}) {
    SCOPED_TRACE(c.x);
    mOptions.toleranse = c.tolerance;
    std::vector<LatticePeak> ideal, matched;
    mRanges = CreateDisplacementList({{c.x, 0, 0, 0}}, ideal, matched, square, mOptions);
    ASSERT_EQ(matched.size(), c.kept ? 1u : 0u);
    if (c.kept) {
      EXPECT_EQ(matched[0].n, c.n);
    }
  }
  std::vector<LatticePeak> ideal, matched;
  mRanges = CreateDisplacementList({}, ideal, matched, square, mOptions);
  EXPECT_EQ(mRanges.displacementMin, 10000.0f);
  EXPECT_EQ(mRanges.displacementMax, -1.0f);
  // Parallel vectors give no lattice.
  mRanges = CreateDisplacementList({{10, 0, 0, 0}}, ideal, matched, Lattice2D{10, 0, 20, 0, 0, 0}, mOptions);
  EXPECT_TRUE(matched.empty());
}

TEST_F(Displacements, RowMeansAndDifferencesOfTheField) {
  std::vector<LatticePeak> ideal, matched;
  mRanges = CreateDisplacementList(FieldPeaks(), ideal, matched, kOblique, mOptions);
  SortDisplacements(matched, ideal);
  mOptions.calculateDerivatives = 1;
  // Rows of equal m: the mean over n = −2 … 3 of 0.1 n is 0.05; dy is 0.2 − 0.05 m.
  mOptions.averagePlane = 0;
  mOptions.averageXDirection = 1;
  mOptions.averageYDirection = 1;
  std::vector<AverageList> rows = CreateAverageDisplacementList(ideal, matched, mOptions, mRanges);
  ASSERT_EQ(rows.size(), 4u);
  for (int r = 0; r < 4; ++r) {
    const int m = r - 1;
    SCOPED_TRACE(m);
    EXPECT_EQ(rows[static_cast<std::size_t>(r)].count, 6);
    EXPECT_NEAR(rows[static_cast<std::size_t>(r)].dx, 0.05, 1e-6);
    EXPECT_NEAR(rows[static_cast<std::size_t>(r)].dy, FieldY(0, m), 1e-6);
    EXPECT_NEAR(rows[static_cast<std::size_t>(r)].ddy, r == 3 ? 0.0 : -0.05, 1e-6);
  }
  // Rows of equal n, x only: dx is 0.1 n, dy stays 0.
  mOptions.averagePlane = 1;
  mOptions.averageYDirection = 0;
  rows = CreateAverageDisplacementList(ideal, matched, mOptions, mRanges);
  ASSERT_EQ(rows.size(), 6u);
  for (int r = 0; r < 6; ++r) {
    EXPECT_NEAR(rows[static_cast<std::size_t>(r)].dx, 0.1 * (r - 2), 1e-6);
    EXPECT_EQ(rows[static_cast<std::size_t>(r)].dy, 0.0f);
    EXPECT_NEAR(rows[static_cast<std::size_t>(r)].ddx, r == 5 ? 0.0 : 0.1, 1e-6);
  }
}

TEST_F(Displacements, RowsSpreadWiderThanThePeakCountAllGetAnEntry) {
  // Two peaks in rows m = 0 and m = 7: eight row entries, the empty ones with mean 0.
  const Lattice2D square{10, 0, 0, 10, 0, 0};
  std::vector<LatticePeak> ideal, matched;
  mRanges = CreateDisplacementList({{0.5, 0.25, 0, 0}, {10, 70.5, 0, 0}}, ideal, matched, square, mOptions);
  mOptions.averagePlane = 0;
  mOptions.averageXDirection = mOptions.averageYDirection = 1;
  mOptions.calculateDerivatives = 1;
  const std::vector<AverageList> rows = CreateAverageDisplacementList(ideal, matched, mOptions, mRanges);
  ASSERT_EQ(rows.size(), 8u);
  EXPECT_NEAR(rows[0].dx, 0.5, 1e-6);
  EXPECT_NEAR(rows[0].dy, 0.25, 1e-6);
  EXPECT_NEAR(rows[0].ddy, -0.25, 1e-6);  // the next row is empty: mean 0
  EXPECT_NEAR(rows[7].dy, 0.5, 1e-6);
  EXPECT_EQ(rows[3].count, 0);
}

TEST_F(Displacements, ArrowsStartAtLatticePointsAndScaleTheDisplacement) {
  std::vector<LatticePeak> ideal, matched;
  mRanges = CreateDisplacementList(FieldPeaks(), ideal, matched, kOblique, mOptions);
  SortDisplacements(matched, ideal);
  mOptions.displacementScale = 10;
  mOptions.displacementLowerLimit = 0;
  mOptions.displacementUpperLimit = 10;
  std::vector<TDisplacementArrow> arrows = CreateDisplacementVectors(matched, ideal, mOptions);
  ASSERT_EQ(arrows.size(), 24u);
  // The first peak after sorting is (n, m) = (−2, −1): lattice point (64, 66), displacement
  // (−0.2, 0.25) → end (62, 68.5 → 69).
  EXPECT_EQ(arrows[0].x1, 64);
  EXPECT_EQ(arrows[0].y1, 66);
  EXPECT_EQ(arrows[0].x2, 62);
  EXPECT_EQ(arrows[0].y2, 69);
  // Limits keep displacements of length 0.15 to 0.2 only: (0, 0.15) and (0.1, ±0.15), (0, 0.2)...
  mOptions.displacementLowerLimit = 0.15f;
  mOptions.displacementUpperLimit = 0.2f;
  arrows = CreateDisplacementVectors(matched, ideal, mOptions);
  std::size_t expected = 0;
  for (std::size_t i = 0; i < matched.size(); ++i) {
    const auto dx = static_cast<float>(matched[i].x - ideal[i].x), dy = static_cast<float>(matched[i].y - ideal[i].y);
    const float r2 = dx * dx + dy * dy;
    if (0.15f * 0.15f <= r2 && r2 <= 0.2f * 0.2f) ++expected;
  }
  EXPECT_GT(expected, 0u);
  EXPECT_EQ(arrows.size(), expected);

  // Row arrows: every peak of a row carries the row's mean (type 1) or difference (type 2).
  mOptions.displacementLowerLimit = 0;
  mOptions.displacementUpperLimit = 10;
  mOptions.displacementScale = 100;
  mOptions.averagePlane = 0;
  mOptions.averageXDirection = 0;
  mOptions.averageYDirection = 1;
  mOptions.displacementPlotType = 1;
  std::vector<AverageList> rows = CreateAverageDisplacementList(ideal, matched, mOptions, mRanges);
  arrows = CreateAverageDisplacementVectors(rows, ideal, mOptions, mRanges);
  ASSERT_EQ(arrows.size(), 24u);
  for (std::size_t i = 0; i < arrows.size(); ++i) {
    EXPECT_EQ(arrows[i].x2, arrows[i].x1);
    EXPECT_EQ(arrows[i].y2 - arrows[i].y1, std::lround(100 * FieldY(0, ideal[i].m)));
  }
  mOptions.displacementPlotType = 2;
  rows = CreateAverageDisplacementList(ideal, matched, mOptions, mRanges);
  arrows = CreateAverageDisplacementVectors(rows, ideal, mOptions, mRanges);
  for (std::size_t i = 0; i < arrows.size(); ++i) EXPECT_EQ(arrows[i].y2 - arrows[i].y1, ideal[i].m == 2 ? 0 : -5);
  // Without row averages there is nothing to draw.
  EXPECT_TRUE(CreateAverageDisplacementVectors({}, ideal, mOptions, mRanges).empty());
}

TEST_F(Displacements, TableColumnsFollowTheSettings) {
  const Lattice2D square{10, 0, 0, 10, 0, 0};
  std::vector<LatticePeak> ideal, matched;
  mRanges = CreateDisplacementList({{20.5, 10.25, 0, 0}, {31, 9.5, 0, 0}}, ideal, matched, square, mOptions);
  SortDisplacements(matched, ideal);
  const auto columns = [](const std::string& line) { return std::count(line.begin(), line.end(), '\t') + 1; };
  const auto lines = [](const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
  };
  mOptions.doAveragePlanes = false;
  std::vector<std::string> t = lines(DisplacementTableText(matched, ideal, {}, 64, mOptions, mRanges));
  ASSERT_EQ(t.size(), 3u);
  EXPECT_EQ(t[0], "Lattice(x)\tLattice(y)\tPeak(x)\tPeak(y)\tdx\tdy\tdr\tn\tm");
  EXPECT_EQ(t[1], "20.000000\t10.000000\t20.500000\t10.250000\t0.500000\t0.250000\t0.559017\t2\t1");

  mOptions.doAveragePlanes = true;
  mOptions.averagePlane = 0;
  mOptions.averageXDirection = mOptions.averageYDirection = 1;
  mOptions.calculateDerivatives = 0;
  mOptions.displacementPlotType = 2;  // differences made for arrows, not written
  std::vector<AverageList> rows = CreateAverageDisplacementList(ideal, matched, mOptions, mRanges);
  t = lines(DisplacementTableText(matched, ideal, rows, 64, mOptions, mRanges));
  EXPECT_EQ(t[0].substr(t[0].find("\tm\t")), "\tm\t<dx>along a,n\t<dy>along a,n");
  EXPECT_EQ(columns(t[1]), 11);
  mOptions.calculateDerivatives = 1;
  rows = CreateAverageDisplacementList(ideal, matched, mOptions, mRanges);
  t = lines(DisplacementTableText(matched, ideal, rows, 64, mOptions, mRanges));
  EXPECT_EQ(columns(t[0]), 13);
  EXPECT_EQ(columns(t[2]), 13);

  // y pointing up: positions H − 1 − y, dy negated, dr unchanged.
  mOptions.doAveragePlanes = false;
  mOptions.invertYCoordinate = true;
  t = lines(DisplacementTableText(matched, ideal, {}, 64, mOptions, mRanges));
  EXPECT_EQ(t[1], "20.000000\t53.000000\t20.500000\t52.750000\t0.500000\t-0.250000\t0.559017\t2\t1");
}

}  // namespace
