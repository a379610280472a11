// Bond-valence sums: rutile against its six Ti–O distances, oblique cells against a sum over
// lattice translations, the marking rules, occupancies, the bond cap and the slab's image.

#include <gtest/gtest.h>

#include <cmath>
#include <array>
#include <numbers>
#include <vector>
#include <string>
#include <random>
#include <set>

#include "builder/BondStrengths.h"
#include "builder/CrossSections.h"
#include "builder/CrystalView.h"
#include "builder/StructureReading.h"
#include "tests/builder/BuilderTestSupport.h"

namespace qrvs::builder::test {
namespace {

BondStrengthRec Rule(int central, int neighbour, float lo, float hi, float r0, float b, float expected = 4,
                     float tolerance = 0.1f) {
  BondStrengthRec r;
  r.configured = r.enabled = true;
  r.centralElement = static_cast<std::int16_t>(central - 1);
  r.neighbourElement = static_cast<std::int16_t>(neighbour - 1);
  r.minLength = lo, r.maxLength = hi, r.r0 = r0, r.bParameter = b;
  r.expectedSum = expected, r.tolerance = tolerance;
  return r;
}

// Crystal A's n x n x n block on screen in the block view.
void ShowBlock(TCapturedState& s, Xtal cell, std::vector<AtomRec> atoms, int n) {
  Xtal& x = s.state.Slot(TCrystalId::A).xtal;
  x = cell;
  x.atoms = std::move(atoms);
  x.nx = x.ny = x.nz = static_cast<std::int16_t>(n);
  ASSERT_TRUE(s.state.SetCellMatrices(TCrystalId::A));
  s.state.view.currentView = TViewKind::kCrystal, s.state.view.xtalView = TXtalViewKind::kUnitCellBlock;
  s.state.geometry.xRes = s.state.geometry.yRes = 400;
  OrientAlongZone(s.state, x, V(1, 2, 3));
  FitMagnification(s.state, x);
  RebuildScreenMatrix(s.state, x);
  ASSERT_TRUE(EnumerateBlock(s.state, x));
}

// The bond-valence sum of unit-cell atom c over every atom of the infinite crystal of element
// zn within [lo, hi], by Cartesian distances over lattice translations.
double CrystalSum(const TMatrix& t, const std::vector<AtomRec>& atoms, std::size_t c, int zn, double lo, double hi,
                  double r0, double b) {
  double sum = 0;
  for (const AtomRec& a : atoms) {
    if (a.atomicNumber != zn) continue;
    for (int i = -3; i <= 3; ++i)
      for (int j = -3; j <= 3; ++j)
        for (int k = -3; k <= 3; ++k) {
          const double f[3] = {a.x + i - atoms[c].x, a.y + j - atoms[c].y, a.z + k - atoms[c].z};
          double d2 = 0;
          for (int m = 0; m < 3; ++m) {
            const double v = f[0] * t.m[0][m] + f[1] * t.m[1][m] + f[2] * t.m[2][m];
            d2 += v * v;
          }
          const double d = std::sqrt(d2);
          if (d >= lo && d <= hi) sum += std::exp((r0 - d) / b);
        }
  }
  return sum;
}

TEST(BuilderBondStrengths, RutileTitanium) {
  const double a = 4.594, c = 2.959, u = 0.3048;
  // Two apical O at √2·u·a, four equatorial at √(2((½ − u)a)² + (c/2)²).
  const double apical = std::sqrt(2.0) * u * a;
  const double equatorial = std::sqrt(2 * std::pow((0.5 - u) * a, 2) + std::pow(c / 2, 2));
  const double expected = 2 * std::exp((1.815 - apical) / 0.37) + 4 * std::exp((1.815 - equatorial) / 0.37);
  EXPECT_NEAR(expected, 4.07, 0.01);
  TCapturedState s;
  const float uf = static_cast<float>(u);
  ShowBlock(s, Cell(4.594f, 4.594f, 2.959f, 90, 90, 90),
            {Atom(22, 0, 0, 0), Atom(22, 0.5f, 0.5f, 0.5f), Atom(8, uf, uf, 0), Atom(8, 1 - uf, 1 - uf, 0),
             Atom(8, 0.5f + uf, 0.5f - uf, 0.5f), Atom(8, 0.5f - uf, 0.5f + uf, 0.5f)},
            6);  // about 1,500 screen atoms: two blocks of central atoms
  s.state.bondStrengthData[0] = Rule(22, 8, 1.5f, 2.2f, 1.815f, 0.37f);
  const auto results = EvaluateBondStrengths(s.state, TBondStrengthCandidates::kAll);
  int titanium = 0;
  for (const auto& a2 : s.state.screenAtoms) titanium += s.state.CurrentXtal().atoms[static_cast<std::size_t>(a2.atomicNumber)].atomicNumber == 22;
  ASSERT_EQ(static_cast<int>(results.size()), titanium);  // every Ti, face copies included
  ASSERT_GT(s.state.screenAtoms.size(), 1024u);
  for (std::size_t k = 1; k < results.size(); ++k) EXPECT_LT(results[k - 1].atom, results[k].atom);
  for (const auto& r : results) {
    ASSERT_EQ(r.rules.size(), 1u);
    EXPECT_EQ(r.rules[0].bonds.size(), 6u);  // no O counted twice through the faces
    EXPECT_NEAR(r.rules[0].sum, expected, 1e-4);
    EXPECT_FALSE(r.rules[0].marked);
  }
  EXPECT_TRUE(s.state.bondStrengthsVisible);
}

// Oblique cells: every central atom of the periodic block has the sum of the infinite crystal.
TEST(BuilderBondStrengths, ObliqueCellsMatchTheCrystalSum) {
  struct Case {
    const char* name;
    std::array<float, 6> cell;
    std::vector<AtomRec> atoms;
    int central, neighbour;
    float lo, hi, r0;
  };
  const float uz = 0.3819f;
  const std::vector<Case> cases = {
      {"wurtzite ZnO", {3.2496f, 3.2496f, 5.2042f, 90, 90, 120},
       {Atom(30, 1.f / 3, 2.f / 3, 0), Atom(30, 2.f / 3, 1.f / 3, 0.5f), Atom(8, 1.f / 3, 2.f / 3, uz),
        Atom(8, 2.f / 3, 1.f / 3, 0.5f + uz)},
       30, 8, 1.5f, 2.2f, 1.704f},
      {"monoclinic", {5.1f, 6.3f, 5.9f, 90, 112.5f, 90},
       {Atom(22, 0.1f, 0.2f, 0.3f), Atom(22, 0.6f, 0.7f, 0.1f), Atom(8, 0.35f, 0.25f, 0.55f),
        Atom(8, 0.8f, 0.45f, 0.9f), Atom(8, 0.05f, 0.6f, 0.75f)},
       22, 8, 1.0f, 3.2f, 1.815f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TCapturedState s;
    const auto& k = c.cell;
    ShowBlock(s, Cell(k[0], k[1], k[2], k[3], k[4], k[5]), c.atoms, 3);
    s.state.bondStrengthData[2] = Rule(c.central, c.neighbour, c.lo, c.hi, c.r0, 0.37f);
    const auto results = EvaluateBondStrengths(s.state, TBondStrengthCandidates::kAll);
    ASSERT_FALSE(results.empty());
    const TMatrix& t = s.state.Slot(TCrystalId::A).T;
    for (const auto& r : results) {
      const auto cellAtom = static_cast<std::size_t>(s.state.screenAtoms[static_cast<std::size_t>(r.atom)].atomicNumber);
      EXPECT_NEAR(r.rules[0].sum, CrystalSum(t, c.atoms, cellAtom, c.neighbour, c.lo, c.hi, c.r0, 0.37), 1e-4)
          << "screen atom " << r.atom;
    }
  }
}

// 2,000 atoms at random in one 30 Å cell shown as a periodic 1 × 1 × 1 block, about 19 oxygens
// in range of each titanium: the grid keeps, in order and up to the cap of 12, exactly the bonds
// of a direct loop over every screen atom and all 27 periodic images.
TEST(BuilderBondStrengths, GridKeepsTheDirectLoopsBonds) {
  TCapturedState s;
  std::vector<std::string> reports;
  s.state.hooks.report = [&](std::string_view t) { reports.emplace_back(t); };
  std::mt19937 random(2000);
  std::uniform_real_distribution<float> inside(0.01f, 0.99f);  // no atom on a face
  std::vector<AtomRec> atoms;
  for (int i = 0; i < 2000; ++i) atoms.push_back(Atom(i % 3 == 0 ? 22 : 8, inside(random), inside(random), inside(random)));
  ShowBlock(s, Cell(30, 30, 30, 90, 90, 90), atoms, 1);
  const BondStrengthRec rule = Rule(22, 8, 0.5f, 4.5f, 1.815f, 0.37f);
  s.state.bondStrengthData[0] = rule;
  const auto results = EvaluateBondStrengths(s.state, TBondStrengthCandidates::kAll);

  const auto& screen = s.state.screenAtoms;
  const TMatrix& t = s.state.Slot(TCrystalId::A).T;
  auto position = [&](const ScreenAtomRec& a) {
    std::array<double, 3> p{};
    for (std::size_t c = 0; c < 3; ++c) p[c] = a.fx * t.m[0][c] + a.fy * t.m[1][c] + a.fz * t.m[2][c];
    return p;
  };
  auto element = [&](const ScreenAtomRec& a) { return atoms[static_cast<std::size_t>(a.atomicNumber)].atomicNumber; };
  const double lo2 = static_cast<double>(rule.minLength) * rule.minLength;
  const double hi2 = static_cast<double>(rule.maxLength) * rule.maxLength;
  std::size_t next = 0, capped = 0;
  for (std::size_t i = 0; i < screen.size(); ++i) {
    if (element(screen[i]) != 22) continue;
    const auto p = position(screen[i]);
    std::vector<std::pair<std::size_t, float>> bonds;
    bool full = false;
    for (std::size_t j = 0; j < screen.size(); ++j) {
      if (j == i || element(screen[j]) != 8) continue;
      const auto q = position(screen[j]);
      for (int iz = -1; iz <= 1; ++iz)
        for (int iy = -1; iy <= 1; ++iy)
          for (int ix = -1; ix <= 1; ++ix) {
            std::array<double, 3> d{};
            for (std::size_t c = 0; c < 3; ++c) d[c] = q[c] + ix * t.m[0][c] + iy * t.m[1][c] + iz * t.m[2][c] - p[c];
            const double d2 = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
            if (d2 < lo2 || d2 > hi2) continue;
            if (bonds.size() == 12) {
              full = true;
              continue;
            }
            bonds.emplace_back(j, static_cast<float>(std::sqrt(d2)));
          }
    }
    capped += full ? 1 : 0;
    if (bonds.empty()) continue;
    ASSERT_LT(next, results.size());
    const TCentralAtomValence& r = results[next++];
    ASSERT_EQ(r.atom, static_cast<std::int32_t>(i));
    ASSERT_EQ(r.rules[0].bonds.size(), bonds.size()) << "screen atom " << i;
    for (std::size_t b = 0; b < bonds.size(); ++b) {
      EXPECT_EQ(r.rules[0].bonds[b].neighbour, static_cast<std::int32_t>(bonds[b].first));
      EXPECT_EQ(r.rules[0].bonds[b].length, bonds[b].second);
    }
  }
  EXPECT_EQ(next, results.size());
  EXPECT_GT(capped, 100u);  // the cap decided which bonds count
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_NE(reports[0].find(std::to_string(capped) + " atoms"), std::string::npos);
}

// A cross-section: rx, ry, rz are the positions, atomicNumber the element.
void AddSectionAtom(TBuilderState& state, int z, float x, float y, float depth, float occupancy = 1) {
  ScreenAtomRec a;
  a.atomicNumber = z;
  a.rx = x, a.ry = y, a.rz = depth;
  a.occupancy = occupancy;
  state.screenAtoms.push_back(a);
}

TCapturedState Section() {
  TCapturedState s;
  s.state.view.currentView = TViewKind::kCrystal, s.state.view.xtalView = TXtalViewKind::kSection;
  s.state.view.fieldOfViewX = 20, s.state.view.fieldOfViewY = 20, s.state.view.fieldOfViewZ = 10;
  return s;
}

TEST(BuilderBondStrengths, MarkingAndWritingTheSum) {
  struct Case {
    float expected, tolerance;
    bool onlyDeviations, marked, written;
  };
  // One bond at R0: S = 1.
  const std::vector<Case> cases = {
      {4, 0, false, false, true}, {4, 0, true, false, true},     {4, 0.5f, false, true, true},
      {4, 0.5f, true, true, true}, {1.2f, 0.5f, true, false, false}, {1.2f, 0.5f, false, false, true},
  };
  for (const Case& c : cases) {
    TCapturedState s = Section();
    AddSectionAtom(s.state, 22, 10, 0, 5);
    AddSectionAtom(s.state, 8, 11.815f, 0, 5);
    s.state.bondStrengthData[0] = Rule(22, 8, 1, 2.5f, 1.815f, 0.37f, c.expected, c.tolerance);
    s.state.bondStrengthData[0].onlyDeviations = c.onlyDeviations;
    const auto results = EvaluateBondStrengths(s.state, TBondStrengthCandidates::kAll);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_NEAR(results[0].rules[0].sum, 1, 1e-5);
    EXPECT_EQ(results[0].rules[0].marked, c.marked) << c.expected << " " << c.tolerance;
    EXPECT_EQ(results[0].rules[0].writeSum, c.written) << c.expected << " " << c.tolerance;
    EXPECT_EQ(s.state.screenAtoms[0].state, c.marked ? 2 : 0);
  }
}

TEST(BuilderBondStrengths, OccupanciesEdgesAndNoRule) {
  TCapturedState s = Section();
  AddSectionAtom(s.state, 22, 10, 0, 5, 0);     // evaluated
  AddSectionAtom(s.state, 22, 10, 5, 5, -1);    // not evaluated
  AddSectionAtom(s.state, 22, 1, -5, 5);        // within the reach of the left edge
  AddSectionAtom(s.state, 8, 12, 0, 5);
  AddSectionAtom(s.state, 8, 10, 3, 5, 0);      // empty site: no neighbour
  AddSectionAtom(s.state, 8, 10, 7, 5);
  AddSectionAtom(s.state, 8, 3, -5, 5);
  EXPECT_TRUE(EvaluateBondStrengths(s.state, TBondStrengthCandidates::kAll).empty());  // no rule in use
  s.state.bondStrengthData[1] = Rule(22, 8, 1, 2.5f, 1.815f, 0.37f);
  const auto results = EvaluateBondStrengths(s.state, TBondStrengthCandidates::kAll);
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0].atom, 0);
  ASSERT_EQ(results[0].rules[0].bonds.size(), 1u);
  EXPECT_EQ(results[0].rules[0].bonds[0].neighbour, 3);
  EXPECT_EQ(results[0].rules[0].rule, 1);
}

TEST(BuilderBondStrengths, TwelveBondsAtMostAndOneReportLine) {
  TCapturedState s = Section();
  std::vector<std::string> reports;
  s.state.hooks.report = [&](std::string_view t) { reports.emplace_back(t); };
  AddSectionAtom(s.state, 22, 10, 0, 5);
  for (int k = 0; k < 13; ++k) {
    const float angle = 2 * std::numbers::pi_v<float> * static_cast<float>(k) / 13;
    AddSectionAtom(s.state, 8, 10 + 2 * std::cos(angle), 2 * std::sin(angle), 5);
  }
  s.state.bondStrengthData[0] = Rule(22, 8, 1, 2.5f, 2, 0.37f);
  const auto results = EvaluateBondStrengths(s.state, TBondStrengthCandidates::kAll);
  ASSERT_EQ(results.size(), 1u);
  ASSERT_EQ(results[0].rules[0].bonds.size(), 12u);
  for (int k = 0; k < 12; ++k) EXPECT_EQ(results[0].rules[0].bonds[static_cast<std::size_t>(k)].neighbour, k + 1);
  EXPECT_NEAR(results[0].rules[0].sum, 12, 1e-4);  // d = R0: s = 1 each
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_NE(reports[0].find("12"), std::string::npos);
}

TEST(BuilderBondStrengths, SlabImageAlongTheViewCountsButIsNotDrawn) {
  TCapturedState s = Section();
  AddSectionAtom(s.state, 22, 10, 0, 0.5f);
  AddSectionAtom(s.state, 8, 10, 0, 9.5f);    // 1 Å away through the back face
  AddSectionAtom(s.state, 8, 11.5f, 0, 0.5f);  // in range directly and 10.1 Å through the image
  s.state.bondStrengthData[0] = Rule(22, 8, 0.5f, 2.5f, 1.815f, 0.37f);
  const auto results = EvaluateBondStrengths(s.state, TBondStrengthCandidates::kAll);
  ASSERT_EQ(results.size(), 1u);
  const auto& bonds = results[0].rules[0].bonds;
  ASSERT_EQ(bonds.size(), 2u);
  EXPECT_FLOAT_EQ(bonds[0].length, 1);
  EXPECT_FALSE(bonds[0].inside);
  EXPECT_FLOAT_EQ(bonds[1].length, 1.5f);
  EXPECT_TRUE(bonds[1].inside);
  // Only the one selected atom when asked for the selection.
  s.state.screenAtoms[0].state = 0;
  EXPECT_TRUE(EvaluateBondStrengths(s.state, TBondStrengthCandidates::kSelected).empty());
  EXPECT_EQ(EvaluateBondStrengths(s.state, TBondStrengthCandidates::kOne, 0).size(), 1u);
}

// Silicon down [1 1 0]: every atom of the section with its whole neighbourhood on screen has the
// four bonds of bulk silicon, 4 × exp((1.815 − a√3/4)/0.37) = 0.938 with a = 5.431 Å, however the
// slab's faces cut the dumbbells; each site of the slab is summed once.
TEST(BuilderBondStrengths, SiliconSectionSumsEqualBulkSilicon) {
  TCapturedState s;
  s.state.geometry.xRes = s.state.geometry.yRes = 400;
  ASSERT_EQ(OpenStructFile(s.state, TCrystalId::A, DataFile("files/Si.at")), TOpenResult::kOpened);
  s.state.current = TCrystalId::A;
  s.state.view.fieldOfViewX = 30;
  s.state.view.fieldOfViewY = 20;
  ASSERT_EQ(ViewXtalXSection(s.state, {1, 1, 0}), TSectionResult::kBuilt);
  const double depth = s.state.view.fieldOfViewZ;
  ASSERT_NEAR(depth, 5.431 * std::sqrt(2.0), 1e-3);  // [1 1 0] of the cubic cell
  s.state.bondStrengthData[0] = Rule(14, 14, 2.0f, 2.6f, 1.815f, 0.37f, 4, 0.5f);
  const auto results = EvaluateBondStrengths(s.state, TBondStrengthCandidates::kAll);
  const double bond = 5.431 * std::sqrt(3.0) / 4;  // Si–Si [Å]
  const double bulk = 4 * std::exp((1.815 - bond) / 0.37);
  EXPECT_NEAR(bulk, 0.9378, 1e-4);  // 0.937 with the bond rounded to 2.352 Å
  ASSERT_FALSE(results.empty());
  // The site of a screen atom: its place in the slab, its depth taken modulo the repeat.
  auto site = [&](const ScreenAtomRec& a) {
    const double z = std::fmod(std::fmod(a.rz, depth) + depth, depth);
    return std::array<long, 3>{std::lround(a.rx * 1000), std::lround(a.ry * 1000),
                               std::lround(z * 1000) % std::lround(depth * 1000)};
  };
  std::set<std::array<long, 3>> summed;
  for (const TCentralAtomValence& r : results) {
    ASSERT_EQ(r.rules.size(), 1u);
    EXPECT_EQ(r.rules[0].bonds.size(), 4u) << "screen atom " << r.atom;
    EXPECT_NEAR(r.rules[0].sum, bulk, 1e-3) << "screen atom " << r.atom;
    EXPECT_TRUE(summed.insert(site(s.state.screenAtoms[static_cast<std::size_t>(r.atom)])).second)
        << "screen atom " << r.atom << " summed twice";
  }
  // Every site at least the reach from the edges has its sum.
  for (const ScreenAtomRec& a : s.state.screenAtoms)
    if (a.rx > 2.61 && 30 - a.rx > 2.61 && 10 - std::fabs(a.ry) > 2.61) {
      EXPECT_EQ(summed.count(site(a)), 1u) << a.rx << " " << a.ry;
    }
}

}  // namespace
}  // namespace qrvs::builder::test
