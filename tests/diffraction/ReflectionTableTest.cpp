// The reflection tables against gemmi's reflections: a row per distinct (g, |F|), extinction
// distances against the published value, angles against an independent metric, the sorts and
// the saved text.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <sstream>

#include "crystal/TCrystal.h"
#include "diffraction/ReflectionTables.h"
#include "diffraction/TRecipLattice.h"
#include "tests/diffraction/DiffractionTestSupport.h"

namespace {

// Checks the reflection tables against values worked out separately: the fixture's reflections, a
// hand-built reciprocal metric and closed formulas. The lattice supplies the atomic scattering
// factors through LatticeFactor, the row maker turns them into g, |F| and extinction distance, and
// the tests compare those rows, their order and the tab-separated text written from them. This
// constant turns the reference's amplitudes into |F|: an amplitude of 10 in a cell volume of 160
// gives 10·160/47.874 = 33.4.
constexpr double kVoltsPerF = 47.874;  // |V_g| = 47.874/V·|F|

// The returned function keeps a reference to the lattice, so the lattice must outlive it. It
// passes the atom's type less one, which turns a type counted from 1 into an index from 0.
TAtomScatteringFactor LatticeFactor(const TRecipLattice& lattice) {
  return [&lattice](float g2, const TAtom& a) {
    return lattice.form(g2, a.atomicNumber, a.debyeWaller, a.type - 1);
  };
}

// Fields are the tabs plus one, so an empty line counts as one field and a trailing tab adds an
// empty one.
int CountFields(const std::string& line) {
  return static_cast<int>(std::count(line.begin(), line.end(), '\t')) + 1;
}

TEST(ReflectionTables, OneRowPerDistinctSpacingAndStructureFactor) {
  for (const char* name : {"silicon", "copper", "rutile"}) {
    TDiffractionMessages quiet;
    const TDiffractionFixture f = LoadDiffractionFixture(name);
    TRecipLattice lattice(f.crystal.get(), kSADPattern);
    ASSERT_TRUE(lattice.mValid);
    const float gMax = 1.6f;
    const auto rows = MakeReciprocalSpaceRows(*f.crystal, LatticeFactor(lattice), 200, gMax);
    // The distinct (g, |F|) of the reference, 000 included.
    struct Group {
      double g, F;
    };
    std::vector<Group> groups;
    double strongest = 0;
    // Taken over the whole reference, before the cut at gMax, so the tolerances below scale with
    // the strongest reflection of the crystal and not of the sphere.
    for (const auto& r : f.reflections) strongest = std::max(strongest, r.amplitude);
    const double V = f.crystal->mVolume;
    for (const auto& r : f.reflections) {
      const double F = r.amplitude * V / kVoltsPerF;
      if (r.g > gMax || F <= 0.001) continue;
      // Both values must agree for a reflection to join a group. Equal spacing with a different
      // |F| starts a new group, as it must give a row of its own.
      const bool known = std::any_of(groups.begin(), groups.end(), [&](const Group& q) {
        return std::fabs(q.g - r.g) < 1e-4 && std::fabs(q.F - F) < 1e-3 * strongest * V / kVoltsPerF;
      });
      if (!known) groups.push_back({r.g, F});
    }
    // Equal counts complete the loop below, which only asks that each row has a group and not that
    // each group has a row.
    ASSERT_EQ(rows.size(), groups.size()) << name;
    for (const auto& row : rows) {
      const bool matched = std::any_of(groups.begin(), groups.end(), [&](const Group& q) {
        return std::fabs(q.g - row.g) < 1e-4 &&
               std::fabs(q.F - row.structureFactor) < 2e-4 * strongest * V / kVoltsPerF;
      });
      EXPECT_TRUE(matched) << name << " " << ReflectionLabel(row.hkl);
    }
    // 000 has the smallest g, so it leads the table; its extinction distance is stored as 0.
    EXPECT_EQ(rows.front().g, 0.0f);
    EXPECT_EQ(rows.front().extinctionDistance, 0.0f);
    for (std::size_t i = 1; i < rows.size(); ++i) EXPECT_LE(rows[i - 1].g, rows[i].g);
  }
}

TEST(ReflectionTables, ForbiddenReflectionsHaveNoRow) {
  TDiffractionMessages quiet;
  for (const char* name : {"copper", "silicon"}) {
    const TDiffractionFixture f = LoadDiffractionFixture(name);
    TRecipLattice lattice(f.crystal.get(), kSADPattern);
    const auto rows = MakeReciprocalSpaceRows(*f.crystal, LatticeFactor(lattice), 200, 1.0f);
    const double a = f.crystal->mA;
    for (const auto& row : rows) {
      EXPECT_GT(std::fabs(row.g - 1 / a), 1e-3) << name;                  // {100}
      // The name becomes a std::string because comparing two char pointers would compare
      // addresses. {200} is checked for silicon alone: the face-centred lattice of copper allows
      // it, while the diamond structure extinguishes it.
      if (std::string(name) == "silicon") {
        EXPECT_GT(std::fabs(row.g - 2 / a), 1e-3);
      }  // {200}
    }
  }
  // Silicon: |F(220)|/|F(111)| as the kinematical sums give it, 8f(220) against 4√2 f(111).
  const TDiffractionFixture si = LoadDiffractionFixture("silicon");
  TRecipLattice lattice(si.crystal.get(), kSADPattern);
  const auto factor = LatticeFactor(lattice);
  // For (111) the two atoms of the diamond basis scatter a quarter period apart, giving √2 for
  // each of the four lattice points; for (220) all eight atoms are in phase.
  const float f111 = StructureFactorModulus(*si.crystal, TVector(1, 1, 1, 0), factor);
  const float f220 = StructureFactorModulus(*si.crystal, TVector(2, 2, 0, 0), factor);
  const double a = si.crystal->mA;
  // In a cubic cell |g| = √(h²+k²+l²)/a, so (111) gives √3/a and (220) gives √8/a. The factor
  // function takes g squared, hence the products below.
  const double g111 = std::sqrt(3.0) / a, g220 = std::sqrt(8.0) / a;
  const TAtom& atom = si.crystal->mGeneratedAtoms[0];
  EXPECT_NEAR(f111, 4 * std::sqrt(2.0) * factor(float(g111 * g111), atom), 1e-3);
  EXPECT_NEAR(f220, 8 * factor(float(g220 * g220), atom), 1e-3);
}

// An index range that is too short would lose rows here. Since h = g·a, |h| can reach gMax·|a|,
// for example 0.5·4.1 = 2.05, so 2. Dividing gMax by |a*| gives a smaller bound on an oblique
// cell, where |a*| exceeds 1/a.
TEST(ReflectionTables, BoundsCoverTheSphereOfAnObliqueCell) {
  TDiffractionMessages quiet;
  const TDiffractionFixture f = LoadDiffractionFixture("triclinic");
  TRecipLattice lattice(f.crystal.get(), kSADPattern);
  const float gMax = 0.5f;
  const auto rows = MakeReciprocalSpaceRows(*f.crystal, LatticeFactor(lattice), 200, gMax);
  // In P1 each Friedel pair is one (g, |F|); the reference lists one of each pair.
  std::size_t expected = 1;  // 000
  // The test g > 0 keeps 000 from being counted twice, as the starting value of 1 already stands
  // for it.
  for (const auto& r : f.reflections)
    if (r.g > 0 && r.g <= gMax - 1e-4 && r.amplitude > 1e-3) ++expected;
  EXPECT_EQ(rows.size(), expected);
}

TEST(ReflectionTables, AluminiumExtinctionDistanceMatchesThePublishedValue) {
  TDiffractionMessages quiet;
  auto al = MakeDiffractionCrystal(4.0495f, 4.0495f, 4.0495f, 90, 90, 90,
                                   {{13, 0, 0, 0}, {13, 0, 0.5f, 0.5f}, {13, 0.5f, 0, 0.5f},
                                    {13, 0.5f, 0.5f, 0}});
  // Clears the thermal damping before the rows are made, because the factor function reads each
  // atom's Debye-Waller value when it is called.
  for (auto& a : al->mGeneratedAtoms) a.debyeWaller = 0;
  TRecipLattice lattice(al.get(), kSADPattern);
  // With a = 4.0495 Å, {111} lies at 0.428 and {200} at 0.494 1/Å, both inside 0.5, so row 1,
  // after 000, is {111}.
  const auto rows = MakeReciprocalSpaceRows(*al, LatticeFactor(lattice), 100, 0.5f);
  ASSERT_GE(rows.size(), 2u);
  // The first 1 must stand at index 2 of the label. A label without any 1, such as one for {200},
  // fails because find then returns npos.
  EXPECT_EQ(ReflectionLabel(rows[1].hkl).find("1"), 2u);
  // The 2 % tolerance accepts about 545 to 567 Å.
  EXPECT_NEAR(rows[1].extinctionDistance, 556, 0.02 * 556);
}

TEST(ReflectionTables, AnglesFollowTheMetric) {
  TDiffractionMessages quiet;
  const TDiffractionFixture si = LoadDiffractionFixture("silicon");
  // The dot product is 1−1+1 = 1 and both squared lengths are 3, so the angle is acos(1/3) =
  // 70.53°.
  EXPECT_NEAR(ReflectionAngleDegrees(*si.crystal, TVector(1, 1, 1, 0), TVector(1, -1, 1, 0)),
              70.5288, 0.01);
  // Opposite directions of different length must give exactly 180. A cosine rounded to just below
  // −1 would make acos return NaN and fail this.
  EXPECT_EQ(ReflectionAngleDegrees(*si.crystal, TVector(1, 0, 0, 0), TVector(-2, 0, 0, 0)), 180);
  // Triclinic: against the reciprocal metric from the real one, in double precision.
  const TDiffractionFixture t = LoadDiffractionFixture("triclinic");
  const double deg = std::numbers::pi / 180;
  // These must be the cell constants of the triclinic fixture, or the reference metric describes
  // another crystal.
  const double a = 4.1, b = 5.3, c = 6.2, al = 78 * deg, be = 95.5 * deg, ga = 104.2 * deg;
  const double G[3][3] = {{a * a, a * b * std::cos(ga), a * c * std::cos(be)},
                          {a * b * std::cos(ga), b * b, b * c * std::cos(al)},
                          {a * c * std::cos(be), b * c * std::cos(al), c * c}};
  const double det = G[0][0] * (G[1][1] * G[2][2] - G[1][2] * G[2][1]) -
                     G[0][1] * (G[1][0] * G[2][2] - G[1][2] * G[2][0]) +
                     G[0][2] * (G[1][0] * G[2][1] - G[1][1] * G[2][0]);
  double R[3][3];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      // Inverts G by cofactors. The cyclic indices carry the signs: for i = 0, j = 1 the entry is
      // G21·G02 − G22·G01, already the signed cofactor.
      const int i1 = (j + 1) % 3, i2 = (j + 2) % 3, j1 = (i + 1) % 3, j2 = (i + 2) % 3;
      R[i][j] = (G[i1][j1] * G[i2][j2] - G[i1][j2] * G[i2][j1]) / det;
    }
  const auto dot = [&](const double* u, const double* v) {
    double s = 0;
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) s += u[i] * R[i][j] * v[j];
    return s;
  };
  // Each row holds two reflections: p points at the first h k l and p + 3 at the second.
  const double pairs[][6] = {{1, 0, 0, 0, 1, 0}, {1, 2, -1, 0, 1, 3}, {2, -1, 1, -1, 1, 2}};
  for (const auto& p : pairs) {
    const double expected =
        std::acos(dot(p, p + 3) / std::sqrt(dot(p, p) * dot(p + 3, p + 3))) / deg;
    EXPECT_NEAR(ReflectionAngleDegrees(*t.crystal, TVector(p[0], p[1], p[2], 0),
                                       TVector(p[3], p[4], p[5], 0)),
                expected, 0.01);
  }
}

TEST(ReflectionTables, SortsAndSavedText) {
  TDiffractionMessages quiet;
  const TDiffractionFixture f = LoadDiffractionFixture("rutile");
  TRecipLattice lattice(f.crystal.get(), kSADPattern);
  auto rows = MakeReciprocalSpaceRows(*f.crystal, LatticeFactor(lattice), 200, 1.2f);
  // Structure factors sort strongest first, while extinction distances sort shortest first; equal
  // neighbours are allowed in both.
  SortReciprocalSpaceRows(rows, TReciprocalSortKey::kStructureFactor);
  for (std::size_t i = 1; i < rows.size(); ++i)
    EXPECT_GE(rows[i - 1].structureFactor, rows[i].structureFactor);
  SortReciprocalSpaceRows(rows, TReciprocalSortKey::kExtinctionDistance);
  for (std::size_t i = 1; i < rows.size(); ++i)
    EXPECT_LE(rows[i - 1].extinctionDistance, rows[i].extinctionDistance);
  std::istringstream text(ReciprocalSpaceTableText(rows));
  std::string line;
  std::getline(text, line);
  EXPECT_EQ(line, "Reflection\td[\u00C5]\tg[1/\u00C5]\tS.F.\tEx.[\u00C5]");
  // The heading was read above, so only the data lines are counted, one for each row.
  int lines = 0;
  while (std::getline(text, line)) {
    EXPECT_EQ(CountFields(line), 5);
    ++lines;
  }
  EXPECT_EQ(lines, static_cast<int>(rows.size()));

  const TAngleTable angles = MakeAngleTable(*f.crystal, LatticeFactor(lattice));
  EXPECT_EQ(angles.reflections.size(), 64u);
  for (std::size_t i = 1; i < angles.g.size(); ++i) EXPECT_LE(angles.g[i - 1], angles.g[i]);
  // The diagonal holds the angle of a reflection with itself.
  EXPECT_EQ(angles.cells[3][3], "0");
  std::istringstream saved(AngleTableText(angles));
  int count = 0;
  while (std::getline(saved, line)) {
    // Here the heading line is counted too: 64 reflections plus a heading make 65 lines of 65
    // fields.
    EXPECT_EQ(CountFields(line), 65);
    ++count;
  }
  EXPECT_EQ(count, 65);
}

}  // namespace
