// The reciprocal-angle search on copper and the hkl calculator on silicon and a cube.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>

#include "crystal/TCrystal.h"
#include "diffraction/AngleSearch.h"
#include "diffraction/TRecipLattice.h"
#include "tests/diffraction/DiffractionTestSupport.h"

namespace {

// Runs the angle search and the hkl calculator on crystals whose plane angles follow from plain
// cubic geometry, so counts, angles and zone axes can be worked out by hand. The search takes a
// crystal, a scattering-factor function and a parameter set; this adapter builds that function
// from a reciprocal lattice. It holds the lattice by reference, so the lattice must outlive every
// search that uses the function. Atom types count from 1 while the lattice's form factor takes
// them from 0, hence the subtraction.
TAtomScatteringFactor SearchFactor(const TRecipLattice& lattice) {
  return [&lattice](float g2, const TAtom& a) {
    return lattice.form(g2, a.atomicNumber, a.debyeWaller, a.type - 1);
  };
}

// The absolute value is needed because in C++ -1 % 2 is -1, which would make negative odd indices
// fail the test.
bool AllOdd(const TVector& v) {
  return int(std::lround(std::fabs(v.x))) % 2 == 1 && int(std::lround(std::fabs(v.y))) % 2 == 1 &&
         int(std::lround(std::fabs(v.z))) % 2 == 1;
}

TEST(AngleSearch, CopperSpacingsAndAngleGiveOnlyOneOneOneAgainstTwoZeroZero) {
  TDiffractionMessages quiet;
  const TDiffractionFixture cu = LoadDiffractionFixture("copper");
  TRecipLattice lattice(cu.crystal.get(), kSADPattern);
  const double a = cu.crystal->mA;
  TAngleSearchParameters s;
  s.method = 2;
  s.spacing1 = float(a / std::sqrt(3.0));
  s.spacing2 = float(a / 2);
  // The angle between (111) and (200) has cosine 1/√3, which gives 54.7356°.
  s.angle = 54.74f;
  s.angleTolerance = 1;
  const TAngleSearchResult r = FindMatchingAngles(*cu.crystal, SearchFactor(lattice), s);
  // Each of the eight {111} with three of the six {200} at 54.74°: 24 pairs, each met from both
  // ends of the double loop.
  ASSERT_EQ(r.matches.size(), 48u);
  // Copper has more than 1000 allowed reflections in the ten shells.
  EXPECT_TRUE(r.candidatesCut);
  EXPECT_EQ(r.Title(), "Matching Angles (first 1000 reflections only)");
  for (const auto& m : r.matches) {
    // The plane with spacing1 comes first in every match, whichever end of the pair the search met
    // first.
    EXPECT_TRUE(AllOdd(m.first)) << AngleMatchLabel(m);
    EXPECT_NEAR(m.d1, s.spacing1, 1e-3);
    EXPECT_NEAR(m.d2, s.spacing2, 1e-3);
    EXPECT_NEAR(m.angle, 54.7356, 0.01);
    // The zone is of the <011> family.
    float c[3] = {std::fabs(m.zoneAxis.x), std::fabs(m.zoneAxis.y), std::fabs(m.zoneAxis.z)};
    // Sorting the absolute values brings every member of the family to 0, 1, 1. For example (111)
    // × (200) = (0, 2, -2), reduced to (0, 1, -1).
    std::sort(c, c + 3);
    EXPECT_EQ(c[0], 0);
    EXPECT_EQ(c[1], 1);
    EXPECT_EQ(c[2], 1);
  }
  // Method 1 with the ratio of the same spacings finds the same pairs and more of that ratio.
  s.method = 1;
  // (a/√3) / (a/2) = 2/√3, about 1.155; the cell length cancels, so other pairs of planes can
  // share the ratio.
  s.ratio = float(2 / std::sqrt(3.0));
  const TAngleSearchResult byRatio = FindMatchingAngles(*cu.crystal, SearchFactor(lattice), s);
  ASSERT_FALSE(byRatio.matches.empty());
  for (const auto& m : byRatio.matches) EXPECT_NEAR(m.d1 / m.d2, s.ratio, 0.05 * s.ratio);
}

TEST(AngleSearch, LongListsSayTheyWereCutAndTheTextHasSixFields) {
  TDiffractionMessages quiet;
  const TDiffractionFixture cu = LoadDiffractionFixture("copper");
  TRecipLattice lattice(cu.crystal.get(), kSADPattern);
  const TAngleSearchResult r =
      FindMatchingAngles(*cu.crystal, SearchFactor(lattice), TAngleSearchParameters());
  EXPECT_EQ(r.matches.size(), 64u);
  EXPECT_TRUE(r.matchesCut);
  EXPECT_NE(r.Title().find("64"), std::string::npos);
  std::istringstream text(AngleSearchTableText(r));
  std::string line;
  int lines = 0;
  while (std::getline(text, line)) {
    EXPECT_EQ(std::count(line.begin(), line.end(), '\t'), 5) << line;
    ++lines;
  }
  // One line more than the 64 matches kept.
  EXPECT_EQ(lines, 65);
}

TEST(HKLCalculator, SiliconAnglesCubeStartAndParallelPairs) {
  TDiffractionMessages quiet;
  const TDiffractionFixture si = LoadDiffractionFixture("silicon");
  std::string problem;
  const auto records =
      CalculateHKLAngles(*si.crystal, TVector(1, 1, 1, 0), TVector(1, -1, 1, 0), &problem);
  // Each of the 8 variants drops itself and its opposite, 8 × 2 = 16 pairs, leaving 48.
  ASSERT_EQ(records.size(), 64u - 16u);  // 8 × 8 variants less the parallel and antiparallel
  bool acute = false, obtuse = false;
  for (const auto& r : records) {
    // The cosine between two {111} normals that are not parallel is 1/3 or -1/3, so both angles
    // have to turn up.
    acute |= std::fabs(r.angle - 70.5288) < 0.01;
    obtuse |= std::fabs(r.angle - 109.4712) < 0.01;
  }
  EXPECT_TRUE(acute && obtuse);
  auto cube = MakeDiffractionCrystal(4, 4, 4, 90, 90, 90, {{29, 0, 0, 0}});
  const auto start = CalculateHKLAngles(*cube, TVector(1, 0, 0, 0), TVector(0, 1, 0, 0), &problem);
  // Only ±(100) with ±(010) are combined here; six equivalent cube faces would give 36 - 12 = 24
  // pairs.
  ASSERT_EQ(start.size(), 4u);
  TAngleSearchParameters all;
  all.excludeForbidden = false;
  all.angle = 0;
  all.angleTolerance = 0.5f;
  // Forbidden reflections are kept in this search, and it runs without a scattering-factor
  // function.
  const TAngleSearchResult selfPairs = FindMatchingAngles(*cube, nullptr, all);
  ASSERT_FALSE(selfPairs.matches.empty());
  EXPECT_EQ(selfPairs.matches[0].first, selfPairs.matches[0].second);
  // Parallel planes share no single zone, so their cross product, and with it the axis, is zero.
  EXPECT_EQ(selfPairs.matches[0].zoneAxis, TVector(0, 0, 0, 0));
  for (const auto& r : start) {
    EXPECT_FLOAT_EQ(r.angle, 90.0f);
    EXPECT_EQ(std::fabs(r.zoneAxis.z), 1.0f);
  }
  EXPECT_TRUE(CalculateHKLAngles(*cube, TVector(1, 0, 0, 0), TVector(2, 0, 0, 0), &problem).empty());
  // Emptied first, so that the text checked below can only come from the next call.
  problem.clear();
  EXPECT_TRUE(CalculateHKLAngles(*cube, TVector(0, 0, 0, 0), TVector(1, 0, 0, 0), &problem).empty());
  EXPECT_FALSE(problem.empty());
  // A cell without length or volume must give an empty list and a reason, just as zero indices do.
  cube->mA = 0;
  cube->mVolume = 0;
  problem.clear();
  EXPECT_TRUE(CalculateHKLAngles(*cube, TVector(1, 0, 0, 0), TVector(0, 1, 0, 0), &problem).empty());
  EXPECT_FALSE(problem.empty());
}

}  // namespace
