// Enlarged cells and supercells: the face copies and their order, atoms kept at their Cartesian
// places, the supercell's order, the atom limit, and records outside the four slots.

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "builder/BoundingVolume.h"
#include "builder/SpaceGroupCoding.h"
#include "builder/SymmetryExpansion.h"
#include "tests/builder/BuilderTestSupport.h"

namespace qrvs::builder::test {
namespace {

using P = std::array<float, 3>;

std::vector<P> Positions(const std::vector<AtomRec>& atoms, std::size_t from = 0) {
  std::vector<P> out;
  for (std::size_t i = from; i < atoms.size(); ++i) out.push_back({atoms[i].x, atoms[i].y, atoms[i].z});
  return out;
}

TEST(BuilderBoundingVolume, FaceCopiesInTheirOrder) {
  struct Case {
    P atom;
    std::vector<P> copies;
  };
  const std::vector<Case> cases = {
      {{0.5f, 0.5f, 0.5f}, {}},
      {{1.0f, 0.5f, 0.5f}, {}},  // on the far face already: no copy
      {{0.0004f, 0.5f, 0.3f}, {{1, 0.5f, 0.3f}}},
      {{0.2f, 0, 0.3f}, {{0.2f, 1, 0.3f}}},
      {{0.2f, 0.3f, 0}, {{0.2f, 0.3f, 1}}},
      {{0, 0, 0.5f}, {{1, 0, 0.5f}, {0, 1, 0.5f}, {1, 1, 0.5f}}},
      {{0, 0.5f, 0}, {{1, 0.5f, 0}, {0, 0.5f, 1}, {1, 0.5f, 1}}},
      {{0.5f, 0, 0}, {{0.5f, 1, 0}, {0.5f, 1, 1}, {0.5f, 0, 1}}},
      {{0, 0, 0}, {{1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}, {0, 1, 1}, {1, 1, 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.atom));
    TCapturedState s;
    Xtal x = Cell(4, 4, 4, 90, 90, 90);
    x.atoms = {Atom(14, c.atom[0], c.atom[1], c.atom[2])};
    const auto out = AddFaceAtoms(s.state, x);
    ASSERT_EQ(out.size(), 1 + c.copies.size());
    EXPECT_EQ(Positions(out, 0)[0], c.atom);  // the source keeps its coordinates
    EXPECT_EQ(Positions(out, 1), c.copies);
    EXPECT_EQ(x.atoms.size(), 1u);
  }
}

TEST(BuilderBoundingVolume, FaceCopiesStopBeforeTheLimit) {
  TCapturedState s;
  s.state.maxAtoms = 18;  // limit 8
  Xtal x = Cell(4, 4, 4, 90, 90, 90);
  for (int i = 0; i < 3; ++i) x.atoms.push_back(Atom(14, 0, 0, 0.1f * i));
  // The corner atom's seven copies bring 3 to 10, past the limit: the test comes before each
  // source atom, so they all fit, and atom 1 then stops the copying.
  const auto out = AddFaceAtoms(s.state, x);
  EXPECT_EQ(out.size(), 10u);
  EXPECT_EQ(s.tooManyAtoms, 1);
}

TEST(BuilderBoundingVolume, DoubledCellKeepsCartesianPlaces) {
  TCapturedState s;
  Xtal& x = s.state.Slot(TCrystalId::A).xtal;
  x = Cell(4, 5, 6, 90, 90, 90);
  x.basis = {Atom(14, 0, 0.5f, 0.5f)};
  ASSERT_TRUE(AssembleSpacegroup(s.state, x, 221));
  ASSERT_TRUE(ApplySymops(s.state, x));
  ASSERT_EQ(x.atoms.size(), 3u);  // (0, ½, ½), (½, 0, ½), (½, ½, 0) in Pm-3m
  x.atoms = {Atom(14, 0, 0.5f, 0.5f)};
  ChangeBoundingVolume(s.state, x, 2, 2, 2);
  EXPECT_EQ(x.spaceGroup, 1);
  EXPECT_EQ(x.numSymops(), 1);
  EXPECT_FLOAT_EQ(x.a, 8);
  EXPECT_FLOAT_EQ(x.c, 12);
  EXPECT_EQ(Positions(x.basis), (std::vector<P>{{0.25f, 0.5f, 0.5f}, {0.75f, 0.5f, 0.5f}}));
  // 2 Å left of the centre before and after: (0 − 0.5)·4 = (0.25 − 0.5)·8.
  EXPECT_EQ(x.atoms.size(), 2u);
  EXPECT_TRUE(s.state.Slot(TCrystalId::A).needsToBeSaved);
  EXPECT_FLOAT_EQ(s.state.Slot(TCrystalId::A).T.m[0][0], 8);
  EXPECT_FLOAT_EQ(s.state.Slot(TCrystalId::A).T.m[2][2], 12);
  EXPECT_TRUE(x.recipLattice);
}

TEST(BuilderBoundingVolume, CornerAtomInAnUnchangedCell) {
  TCapturedState s;
  Xtal& x = s.state.Slot(TCrystalId::B).xtal;
  x = Cell(4, 4, 4, 90, 90, 90);
  x.atoms = {Atom(29, 0, 0, 0)};
  ChangeBoundingVolume(s.state, x, 1, 1, 1);
  EXPECT_EQ(x.basis.size(), 8u);
  EXPECT_EQ(x.atoms.size(), 1u);  // the seven corner copies are one site modulo the cell
}

TEST(BuilderBoundingVolume, SupercellOrder) {
  TCapturedState s;
  Xtal& x = s.state.Slot(TCrystalId::A).xtal;
  x = Cell(3, 4, 5, 90, 90, 90);
  x.atoms = {Atom(11, 0.2f, 0.3f, 0.4f), Atom(17, 0.6f, 0.7f, 0.9f)};
  ExtendCrystal(s.state, x, 2, 1, 1);
  const std::vector<P> expected = {{0.1f, 0.3f, 0.4f}, {0.3f, 0.7f, 0.9f}, {0.6f, 0.3f, 0.4f}, {0.8f, 0.7f, 0.9f}};
  const auto got = Positions(x.atoms);
  ASSERT_EQ(got.size(), expected.size());
  for (std::size_t i = 0; i < got.size(); ++i)
    for (std::size_t c = 0; c < 3; ++c) EXPECT_NEAR(got[i][c], expected[i][c], 1e-6) << i;
  EXPECT_EQ(x.atoms[2].atomicNumber, 11);
  EXPECT_EQ(x.basis.size(), 4u);
  EXPECT_FLOAT_EQ(x.a, 6);
  EXPECT_FLOAT_EQ(x.b, 4);
  EXPECT_FLOAT_EQ(s.state.Slot(TCrystalId::A).T.m[0][0], 6);
  EXPECT_TRUE(s.state.Slot(TCrystalId::A).needsToBeSaved);
  EXPECT_EQ(s.tooManyAtoms, 0);
}

TEST(BuilderBoundingVolume, SupercellAtTheLimitLeavesTheCrystal) {
  TCapturedState s;
  s.state.maxAtoms = 26;  // limit 16: a 2 x 2 x 2 block of 2 atoms reaches it exactly
  Xtal& x = s.state.Slot(TCrystalId::A).xtal;
  x = Cell(3, 4, 5, 90, 90, 90);
  ASSERT_TRUE(AssembleSpacegroup(s.state, x, 47));
  x.basis = {Atom(11, 0.2f, 0.3f, 0.4f)};
  x.atoms = {Atom(11, 0.2f, 0.3f, 0.4f), Atom(11, 0.8f, 0.7f, 0.6f)};
  const Xtal before = x;
  ExtendCrystal(s.state, x, 2, 2, 2);
  EXPECT_EQ(s.tooManyAtoms, 1);
  EXPECT_EQ(x.spaceGroup, before.spaceGroup);
  EXPECT_EQ(x.numSymops(), before.numSymops());
  EXPECT_EQ(Positions(x.atoms), Positions(before.atoms));
  EXPECT_FLOAT_EQ(x.a, 3);
  EXPECT_FALSE(s.state.Slot(TCrystalId::A).needsToBeSaved);
  ExtendCrystal(s.state, x, 1, 2, 2);  // 8 atoms fit
  EXPECT_EQ(x.atoms.size(), 8u);
  EXPECT_EQ(s.tooManyAtoms, 1);
}

TEST(BuilderBoundingVolume, RecordOutsideTheSlotsGetsNoMatrix) {
  TCapturedState s;
  Xtal x = Cell(3, 4, 5, 90, 90, 90);
  x.atoms = {Atom(11, 0.2f, 0.3f, 0.4f)};
  const TMatrix oldT = s.state.Slot(TCrystalId::A).T;
  ExtendCrystal(s.state, x, 1, 1, 3);
  EXPECT_FLOAT_EQ(x.c, 15);
  EXPECT_EQ(x.atoms.size(), 3u);
  for (const TCrystalSlot& slot : s.state.slots) EXPECT_FALSE(slot.needsToBeSaved);
  EXPECT_EQ(s.state.Slot(TCrystalId::A).T, oldT);
}

}  // namespace
}  // namespace qrvs::builder::test
