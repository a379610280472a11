// The [h,k] table's rows of a crystal image's reflection list: which reflections are listed, their
// d* on the plane group's cell, the groups the plane group forms and the saved text.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "cip/TCrystalDiffractionDataRows.h"
#include "cip/TDiffractionPeaks.h"
#include "peaks/LatticePeaks.h"
#include "peaks/TLattice.h"

namespace {

struct TReflection {
  long h, k;
  float amplitude, phaseDegrees;
};

// A list on a reciprocal cell a* = 0.125, b* = 0.25 (γ* 90°) holding only the given reflections.
TDiffractionPeaks List(const std::vector<TReflection>& reflections) {
  TPeakList spots;
  spots.AppendPeak({0, 0, 1, 6, 6, 0});
  TLattice l;
  l.origin.x = l.origin.y = 128, l.u.x = 12.5f, l.v.y = 25;
  TDiffractionPeaks list(spots, l, 0.01f, false);
  TArray& a = *list.mReflections;
  for (long i = 0; i < 2 * a.mCount; ++i) a.mData[i] = 0;
  for (const TReflection& r : reflections) {
    *a.GetRealHK(r.h, r.k) = r.amplitude;
    *a.GetImagHK(r.h, r.k) = float(r.phaseDegrees * std::numbers::pi / 180);
  }
  return list;
}

TEST(CrystalDiffractionDataRows, ListsOneHalfPlaneWithoutTheOriginOrEmptyReflections) {
  const TDiffractionPeaks list = List({{0, 0, 9, 0},
                                       {1, 0, 35.2f, -12},
                                       {-1, 0, 35.2f, 12},  // k = 0, h ≤ 0
                                       {0, 0, 9, 0},
                                       {2, -1, 4, 0},   // k < 0
                                       {-2, 1, 0, 30},  // amplitude exactly 0
                                       {-1, 2, 3, 90}});
  const long N = list.mReflections->mWidth;
  ASSERT_GE(N, 8);
  const TCrystalDiffractionDataRows t = TCrystalDiffractionDataRows::FromReflections(list, PlaneGroup::kP1);
  ASSERT_EQ(t.mRows.size(), 2u);
  EXPECT_EQ(t.Text(),
            "col/row\t[h,k]\td-star\tAmplitude\tPhase\n"
            "1\t[  1,  0]\t0.125\t35.20\t-12.00\n"
            "2\t[ -1,  2]\t0.515\t3.00\t90.00\n");
}

TEST(CrystalDiffractionDataRows, DStarOnTheCellOfThePlaneGroup) {
  // p1 keeps the measured cell; p4 averages the edges; p3 also takes γ* = 60°, so |(1, 1)| is
  // √3 times the edge of the hexagonal reciprocal cell.
  const TDiffractionPeaks list = List({{1, 1, 2, 0}});
  const struct {
    int group;
    double dStar;
  } cases[] = {{1, std::hypot(0.125, 0.25)}, {10, 0.1875 * std::sqrt(2.0)}, {13, 0.1875 * std::sqrt(3.0)}};
  for (const auto& c : cases) {
    const TCrystalDiffractionDataRows t = TCrystalDiffractionDataRows::FromReflections(list, PlaneGroup(c.group));
    ASSERT_EQ(t.mRows.size(), 1u);
    EXPECT_NEAR(t.mRows[0].dStar, c.dStar, 1e-6) << c.group;
  }
}

TEST(CrystalDiffractionDataRows, PlaneGroupsJoinTheirEquivalentsInOneGroup) {
  // Four reflections of one d* on a square cell; each pair of one group shares an amplitude, so
  // the d* order puts the stronger pair first and the pairs show as groups 1 and 2.
  struct Case {
    int group;
    long strong[2][2], weak[2][2];
  };
  // p4 pairs (−2, 1) with its quarter turn (1, 2); p4mm marks (1, 2) from (−2, 1) but (−1, 2),
  // a new group later in the scan, takes (1, 2) over, leaving (−2, 1) with its mirror (2, 1).
  for (const Case& c : {Case{10, {{-2, 1}, {1, 2}}, {{2, 1}, {-1, 2}}}, Case{11, {{-2, 1}, {2, 1}}, {{-1, 2}, {1, 2}}}}) {
    std::vector<TReflection> reflections;
    for (const auto& p : c.strong) reflections.push_back({p[0], p[1], 5, 0});
    for (const auto& p : c.weak) reflections.push_back({p[0], p[1], 3, 0});
    TDiffractionPeaks list = List(reflections);
    list.mAStar = list.mBStar = 0.2f;
    TCrystalDiffractionDataRows t = TCrystalDiffractionDataRows::FromReflections(list, PlaneGroup(c.group));
    ASSERT_EQ(t.mRows.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) {
      EXPECT_EQ(t.mRows[i].group, i < 2 ? 1 : 2) << c.group << " row " << i;
      EXPECT_EQ(t.mRows[i].amplitude, i < 2 ? 5 : 3) << c.group << " row " << i;
    }
    // Sorting on amplitude keeps the pairs together too.
    t.SortOnAmplitude();
    EXPECT_EQ(t.mSortMode, TCrystalDiffractionDataRows::SortMode::kAmplitude);
    EXPECT_EQ(t.mRows[1].group, 1);
    EXPECT_EQ(t.mRows[2].group, 2);
  }
}

TEST(CrystalDiffractionDataRows, NearlyEqualDStarOrdersByFallingAmplitude) {
  // d* 0.50000 and 0.50005 count as equal: the stronger row comes first.
  TDiffractionPeaks list = List({{1, 0, 2, 0}, {0, 1, 7, 0}});
  list.mAStar = 0.5f, list.mBStar = 0.50005f;
  const TCrystalDiffractionDataRows t = TCrystalDiffractionDataRows::FromReflections(list, PlaneGroup::kP1);
  ASSERT_EQ(t.mRows.size(), 2u);
  EXPECT_EQ(t.mRows[0].k, 1);
  EXPECT_EQ(t.mRows[1].h, 1);
}

}  // namespace
