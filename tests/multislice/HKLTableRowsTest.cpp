// The [h,k,l] table's rows from a computed pattern: which reflections are listed, their d*,
// squared modulus and phase, the nearest indices, the symmetry groups and the two sort orders.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "multislice/THKLTableRows.h"
#include "numeric/TArray.h"
#include "multislice/TDiffractionPattern.h"

namespace {

struct TTableBeam {
  int p, q;
  float re, im;
};

// A square zone plane (a* = b* = 0.25 1/Å) whose cell indices are three times the plane's, as a
// float index matrix gives them: 2.9999998 for 3.
TDiffractionPattern SquarePattern(const std::vector<TTableBeam>& beams) {
  TArray a(16, 16, kComplexArray);
  for (const auto& b : beams) {
    a.GetRealHK(b.p, b.q)[0] = b.re;
    a.GetRealHK(b.p, b.q)[1] = b.im;
  }
  TDPSimulationGeometry g;
  g.aStar = g.bStar = 0.25f;
  g.cosGammaStar = 0;
  g.gMax = 2;
  g.indexMatrix = TMatrix(1);
  for (int i = 0; i < 3; ++i) g.indexMatrix.m[i][i] = 2.9999998f;
  return TDiffractionPattern(a, g, TDPDataObject(), 1.0f);
}

TEST(HKLTableRows, ListsReflectionsAboveUnitModulusWithSquaredModulusAndPhase) {
  const TDiffractionPattern pattern =
      SquarePattern({{0, 0, 100, 0}, {1, 0, 3, 4}, {1, 1, 1.0f, 0.5f}, {2, 0, 1, 0}, {0, 2, 0, -1.5f}});
  const THKLTableRows table = THKLTableRows::FromPattern(pattern, PlaneGroup::kP1);
  ASSERT_EQ(table.mRows.size(), 4u);  // (2 0) of modulus exactly 1 is left out
  // Rising d*: 000, then 100, then 110, then 020.
  const std::vector<float> dStar = {0, 0.25f, 0.25f * std::numbers::sqrt2_v<float>, 0.5f};
  for (std::size_t i = 0; i < dStar.size(); ++i) EXPECT_NEAR(table.mRows[i].dStar, dStar[i], 1e-6) << i;
  const THKLRow& r100 = table.mRows[1];
  EXPECT_EQ(r100.h, 3);  // nearest, not truncated
  EXPECT_EQ(r100.k, 0);
  EXPECT_FLOAT_EQ(r100.amplitude, 25);
  EXPECT_NEAR(r100.phase, std::atan2(4.0, 3.0) * 180 / std::numbers::pi, 1e-4);
  EXPECT_NEAR(table.mRows[3].phase, -90, 1e-4);
  const std::string start =
      "col/row\t[h,k,l]\td-star\tAmplitude\tPhase\n1\t  0   0   0\t0.000\t10000\t0\n2\t  3   0   0\t0.250\t25\t53\n";
  EXPECT_EQ(table.Text().substr(0, start.size()), start);
}

TEST(HKLTableRows, GroupsFollowThePlaneGroupAndSortsKeepThemTogether) {
  // The four 10 reflections of a square plane with different moduli, and one 11.
  const std::vector<TTableBeam> beams = {{1, 0, 2, 0}, {0, 1, 5, 0}, {-1, 0, 3, 0}, {0, -1, 4, 0}, {1, 1, 9, 0}};
  {
    SCOPED_TRACE("p4mm: one group of four");
    THKLTableRows table = THKLTableRows::FromPattern(SquarePattern(beams), PlaneGroup::kP4m);
    ASSERT_EQ(table.mRows.size(), 5u);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(table.mRows[std::size_t(i)].group, 1);
    EXPECT_EQ(table.mRows[4].group, 2);
    table.SortOnAmplitude();
    EXPECT_FLOAT_EQ(table.mRows[0].amplitude, 81);
    EXPECT_EQ(table.mRows[0].group, 1);
    for (std::size_t i = 1; i < 5; ++i) EXPECT_EQ(table.mRows[i].group, 2);
    for (std::size_t i = 1; i + 1 < table.mRows.size(); ++i)
      EXPECT_GE(table.mRows[i].amplitude, table.mRows[i + 1].amplitude);
  }
  {
    SCOPED_TRACE("p1: every reflection its own group, equal d* by falling amplitude");
    const THKLTableRows table = THKLTableRows::FromPattern(SquarePattern(beams), PlaneGroup::kP1);
    const std::vector<float> amplitudes = {25, 16, 9, 4, 81};
    for (std::size_t i = 0; i < amplitudes.size(); ++i) {
      EXPECT_FLOAT_EQ(table.mRows[i].amplitude, amplitudes[i]);
      EXPECT_EQ(table.mRows[i].group, int(i) + 1);
    }
  }
  {
    SCOPED_TRACE("pm: mirror across the vertical axis pairs 10 with -10");
    std::vector<THKLRow> rows(3);
    rows[0].p = 1, rows[1].p = -1, rows[2].p = 2;
    AssignReflectionGroups(rows, PlaneGroup::kPm, 16, 16);
    EXPECT_EQ(rows[0].group, rows[1].group);
    EXPECT_NE(rows[2].group, rows[0].group);
  }
}

}  // namespace

TEST(HKLTableRows, StructureFactorsShowTheModulusAndIndicesFromTheMatrix) {
  TArray F(16, 16, kComplexArray);
  const auto set = [&F](long p, long q, float re, float im) {
    float* f = F.GetRealHK(p, q);
    f[0] = re, f[1] = im;
  };
  set(2, 1, 3, 4);      // |F| 5 (a pattern would show 25)
  set(1, 0, 1, 0);      // modulus exactly 1: left out
  set(-3, 2, 0, 1.5f);  // 1.5: listed
  set(3, 0, -2.5f, 0);  // amplitude 2.5 written as 3, phase 180
  set(-1, -1, 9, 0);    // the lower half plane is not scanned
  TDPSimulationGeometry g;
  g.aStar = 0.5f, g.bStar = 0.25f, g.cosGammaStar = 0;
  // Zone-plane (p, q) to Miller indices (p, 0, q), as for a [010] zone.
  g.indexMatrix = TMatrix(0);
  g.indexMatrix.m[0][0] = 1, g.indexMatrix.m[2][1] = 1;
  const THKLTableRows rows = THKLTableRows::FromStructureFactors(F, g, PlaneGroup::kP1);
  ASSERT_EQ(rows.mRows.size(), 3u);
  const auto find = [&rows](int p, int q) {
    for (const THKLRow& r : rows.mRows)
      if (r.p == p && r.q == q) return r;
    return THKLRow{};
  };
  const THKLRow a = find(2, 1);
  EXPECT_FLOAT_EQ(a.amplitude, 5);
  EXPECT_EQ(a.h, 2);
  EXPECT_EQ(a.k, 0);
  EXPECT_EQ(a.l, 1);
  EXPECT_NEAR(a.dStar, std::sqrt(4 * 0.25 + 1 * 0.0625), 1e-6);
  EXPECT_NEAR(a.phase, std::atan2(4.0, 3.0) * 180 / std::numbers::pi, 1e-4);
  EXPECT_FLOAT_EQ(find(-3, 2).amplitude, 1.5f);
  const std::string text = rows.Text();
  EXPECT_NE(text.find("\t  3   0   0\t1.500\t3\t180\n"), std::string::npos) << text;
}
