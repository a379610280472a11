// Specimen cells for zone axes: the listing and order of the reflections normal to the zone, the
// parent-cell cases and the fallbacks, silicon along [110] (projected and three-dimensional),
// [111], hexagonal zones, and atoms that map back onto the parent's atoms.

#include "specimen/SpecimenCell.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>

#include "app/UserMessages.h"
#include "tests/support/TestSupport.h"

namespace {

// These tests follow a zone axis from the list of reflections normal to it, through their sorting
// by length, to a finished specimen cell with its atoms. The cell's axes are expressed in the
// parent's indices and each atom remembers its parent's index, which lets a shared helper map
// atoms back and count them. Silicon serves as the main parent structure, with cubic, monoclinic
// and hexagonal lattices covering the other branches. Where no cell is found, the result must
// still be the parent cell together with one message.
std::vector<TCellAtom> SiliconAtoms() {
  std::vector<TCellAtom> atoms;
  const double fcc[4][3] = {{0, 0, 0}, {0, 0.5, 0.5}, {0.5, 0, 0.5}, {0.5, 0.5, 0}};
  for (const auto& f : fcc)
    for (double sign : {1.0, -1.0}) {
      // Folds a coordinate into the range from 0 up to but not including 1, so 0 - 0.125 becomes
      // 0.875.
      auto wrap = [](double q) { return q - std::floor(q); };
      atoms.push_back({wrap(f[0] + sign * 0.125), wrap(f[1] + sign * 0.125), wrap(f[2] + sign * 0.125), 14, 0, 1, "Si"});
    }
  return atoms;
}

const TParentLattice kSilicon{5.431, 5.431, 5.431, 90, 90, 90};

struct MessageCatcher {
  std::vector<std::string> shown;
  TMessageSinks previous;
  MessageCatcher() {
    TMessageSinks sinks;
    sinks.putMessage = [this](std::string_view text) { shown.emplace_back(text); };
    previous = InstallMessageSinks(sinks);
  }
  ~MessageCatcher() { InstallMessageSinks(previous); }
};

// The parent's fractional position of a specimen-cell position: x a' + y b' + z c'.
TIndexVector ParentPosition(const TSpecimenCell& cell, const TCellAtom& atom) {
  TIndexVector p{};
  for (int i = 0; i < 3; ++i) p[i] = atom.x * cell.cellA[i] + atom.y * cell.cellB[i] + atom.z * cell.cellC[i];
  return p;
}

// Each parent atom is hit V'/V times by the cell's atoms mapped back into the parent cell.
void ExpectAtomsMapBackOntoParent(const TSpecimenCell& cell, const std::vector<TCellAtom>& parent, double parentVolume) {
  std::map<int, int> hits;
  for (const auto& atom : cell.atoms) {
    const auto p = ParentPosition(cell, atom);
    // The index is used on the next line, so a negative one has to end the check here.
    ASSERT_GE(atom.parentIndex, 0);
    const TCellAtom& origin = parent[atom.parentIndex];
    const double d[3] = {p[0] - origin.x, p[1] - origin.y, p[2] - origin.z};
    // Positions may differ by whole parent cells, so only the distance to the nearest integer
    // counts: a difference of 1.00002 passes, 0.5 does not.
    for (double c : d) EXPECT_NEAR(c - std::round(c), 0, 1e-4);
    ++hits[atom.parentIndex];
  }
  // The volume ratio is a whole number up to rounding. For the three-dimensional silicon [110]
  // cell it is 320.4 / 160.2 = 2, so each of the 8 parent atoms must appear twice among the 16.
  const int times = int(std::lround(cell.volume / parentVolume));
  // The map has entries only for atoms that were hit, so comparing sizes catches a parent atom
  // that was never reached.
  EXPECT_EQ(hits.size(), parent.size());
  for (const auto& [index, count] : hits) EXPECT_EQ(count, times) << index;
}

TEST(PerpendicularReflections, CubicZonesListAndSortAsDocumented) {
  const TParentLattice cubic{4, 4, 4, 90, 90, 90};
  auto list = SetPerpendicularReflections({0, 0, 1}, cubic);
  // 961 is 31 × 31: two free indices, each running from -15 to 15.
  ASSERT_EQ(list.size(), 961u);
  SortPerpendicularReflections(list);
  EXPECT_EQ(list[0].lengthSquared, 0.0f);
  // With a = 4 the shortest nonzero vectors have squared length 1/16 = 0.0625, and there are four
  // of them, ±(1,0,0) and ±(0,1,0). The next shell, at 0.125, must start at entry 5.
  for (int i = 1; i <= 4; ++i) EXPECT_FLOAT_EQ(list[i].lengthSquared, 0.0625f);
  EXPECT_GT(list[5].lengthSquared, 0.0625f);
  for (std::size_t i = 1; i < list.size(); ++i) ASSERT_LE(list[i - 1].lengthSquared, list[i].lengthSquared);

  auto z110 = SetPerpendicularReflections({1, 1, 0}, cubic);
  ASSERT_EQ(z110.size(), 961u);
  EXPECT_EQ(z110[0].hkl, (TIndexVector{-15, 15, -15}));  // l outer, h inner
  EXPECT_EQ(z110[1].hkl, (TIndexVector{-14, 14, -15}));
  for (const auto& r : SetPerpendicularReflections({1, 2, 3}, cubic))
    EXPECT_EQ(r.hkl[0] + 2 * r.hkl[1] + 3 * r.hkl[2], 0);
  // A full list shows that 0.9 is not taken literally. An exact product 0.9 h + l = 0 would admit
  // only h = 0 and ±10, giving 3 × 31 = 93 entries.
  EXPECT_EQ(SetPerpendicularReflections({0.9, 0, 1}, cubic).size(), 961u);
}

TEST(PerpendicularReflections, ShellSortKeepsTiesInItsOwnOrder) {
  // Worked by hand, lengths 2 1 2 1 of entries 1 2 3 4: gap 2 swaps nothing (equal pairs); gap 1
  // swaps 1,2 -> 2 1 3 4, then 3,4 -> 2 1 4 3, then 1,4 -> 2 4 1 3.
  std::vector<TZoneReflection> list = {{{1, 0, 0}, 2}, {{2, 0, 0}, 1}, {{3, 0, 0}, 2}, {{4, 0, 0}, 1}};
  SortPerpendicularReflections(list);
  // The first index serves as a label for the entry's starting place, so these four lines read the
  // final order 2 4 1 3 directly.
  EXPECT_EQ(list[0].hkl[0], 2);
  EXPECT_EQ(list[1].hkl[0], 4);
  EXPECT_EQ(list[2].hkl[0], 1);
  EXPECT_EQ(list[3].hkl[0], 3);
  std::vector<TZoneReflection> none;
  SortPerpendicularReflections(none);
  EXPECT_TRUE(none.empty());
}

TEST(SpecimenCell, CubicZone001IsTheParentCellWithItsAtoms) {
  const auto atoms = SiliconAtoms();
  TSpecimenCell cell;
  ASSERT_TRUE(BuildSpecimenCell(kSilicon, atoms, {0, 0, 1}, {}, cell));
  // For this zone the parent cell already fits, so it is taken over without a search and keeps
  // unit axes.
  EXPECT_FALSE(cell.searched);
  EXPECT_EQ(cell.cellA, (TIndexVector{1, 0, 0}));
  EXPECT_EQ(cell.cellC, (TIndexVector{0, 0, 1}));
  EXPECT_EQ(cell.atoms.size(), 8u);
  EXPECT_NEAR(cell.volume, std::pow(5.431, 3), 1e-6);
}

TEST(SpecimenCell, ZonesWithoutACellFallBackToTheParentCellWithAMessage) {
  const auto atoms = SiliconAtoms();
  const TParentLattice monoclinic{5, 6, 7, 90, 100, 90};
  struct Case {
    TParentLattice lattice;
    TIndexVector zone;
    std::string shown;
  };
  // In the cubic lattice neither the reversed nor the doubled axis is treated like [001]. In the
  // monoclinic one, beta = 100 tilts c away from the normal of the a-b plane, so even [001] has to
  // fall back.
  for (const Case& c : {Case{kSilicon, {0, 0, -1}, "[0,0,-1]"}, Case{kSilicon, {0, 0, 2}, "[0,0,2]"},
                        Case{monoclinic, {0, 0, 1}, "[0,0,1]"}}) {
    // A fresh capture for each case keeps the count at one message per failed build.
    qrvs::test_support::CapturedMessages captured;
    TSpecimenCell cell;
    // A false return does not leave the output empty: the checks below require the parent's atoms
    // and its beta in the cell.
    EXPECT_FALSE(BuildSpecimenCell(c.lattice, atoms, c.zone, {}, cell));
    ASSERT_EQ(captured.messages.size(), 1u);
    EXPECT_NE(captured.messages[0].find(c.shown), std::string::npos) << captured.messages[0];
    EXPECT_NE(captured.messages[0].find("Using Projected Cell!"), std::string::npos);
    EXPECT_FALSE(cell.searched);
    EXPECT_EQ(cell.atoms.size(), atoms.size());
    EXPECT_DOUBLE_EQ(cell.beta, c.lattice.beta);
  }
}

TEST(SpecimenCell, Silicon110ProjectedAndThreeDimensional) {
  const auto atoms = SiliconAtoms();
  const double parentVolume = std::pow(5.431, 3);
  qrvs::test_support::CapturedMessages captured;
  TSpecimenCell projected;
  ASSERT_TRUE(BuildSpecimenCell(kSilicon, atoms, {1, 1, 0}, {}, projected));
  // The edges are a, a/√2 and a√2. Their product equals the parent's volume, hence 8 atoms.
  EXPECT_NEAR(projected.a, 5.431, 1e-3);
  EXPECT_NEAR(projected.b, 3.840, 1e-3);
  EXPECT_NEAR(projected.c, 7.681, 1e-3);
  EXPECT_NEAR(projected.gamma, 90, 1e-6);
  EXPECT_EQ(projected.atoms.size(), 8u);
  ExpectAtomsMapBackOntoParent(projected, atoms, parentVolume);

  TSpecimenCellOptions threeD;
  threeD.slicesPerCell = 4;
  threeD.threeDCalculation = true;
  TSpecimenCell full;
  ASSERT_TRUE(BuildSpecimenCell(kSilicon, atoms, {1, 1, 0}, threeD, full));
  EXPECT_NEAR(full.a, 5.431, 1e-3);
  // For the three-dimensional calculation b doubles from 3.840 to 7.681, so the volume and the
  // number of atoms double as well.
  EXPECT_NEAR(full.b, 7.681, 1e-3);
  EXPECT_NEAR(full.c, 7.681, 1e-3);
  EXPECT_EQ(full.atoms.size(), 16u);
  ExpectAtomsMapBackOntoParent(full, atoms, parentVolume);
  EXPECT_TRUE(captured.messages.empty());
}

TEST(SpecimenCell, Silicon111AndHexagonalZones) {
  const auto atoms = SiliconAtoms();
  TSpecimenCell z111;
  ASSERT_TRUE(BuildSpecimenCell(kSilicon, atoms, {1, 1, 1}, {}, z111));
  // The cell's c is the body diagonal of the cube, 5.431 × √3 = 9.407.
  EXPECT_NEAR(z111.c, 5.431 * std::sqrt(3.0), 1e-3);
  EXPECT_NEAR(z111.volume / std::pow(5.431, 3), 1.0, 1e-6);  // scaled to the parent's volume
  EXPECT_EQ(z111.atoms.size(), 8u);

  const TParentLattice hexagonal{3.21, 3.21, 5.21, 90, 90, 120};
  const std::vector<TCellAtom> hcp = {{1.0 / 3, 2.0 / 3, 0.25, 12, 0, 1, "Mg"}, {2.0 / 3, 1.0 / 3, 0.75, 12, 0, 1, "Mg"}};
  TSpecimenCell basal;
  ASSERT_TRUE(BuildSpecimenCell(hexagonal, hcp, {0, 0, 1}, {}, basal));
  // The hexagonal base is kept as it is, with its angle of 120 degrees, and not converted to a
  // right-angled cell.
  EXPECT_EQ(basal.gamma, 120.0);
  TSpecimenCell side;  // [11-20] is [110] in three indices
  ASSERT_TRUE(BuildSpecimenCell(hexagonal, hcp, {1, 1, 0}, {}, side));
  EXPECT_TRUE(side.searched);
  // With 120 degrees between two equal axes, a + b is as long as a itself, so the repeat along
  // [110] is again 3.21.
  EXPECT_NEAR(side.c, 3.21, 1e-3);
  EXPECT_NEAR(side.gamma, 90, 1e-3);
  EXPECT_EQ(side.atoms.size(), 2u);
  // The last argument is the hexagonal parent volume, a² sin 120° × c, about 46.5. With two atoms
  // in the cell, each parent atom must be hit once.
  ExpectAtomsMapBackOntoParent(side, hcp, 3.21 * 3.21 * std::sqrt(3.0) / 2 * 5.21);
}

}  // namespace
