// Bond kinds of crystals against their known interatomic distances: silicon's 2.352 Å bond and
// not its 3.84 Å second neighbours, quartz's Si–O near 1.61 Å and not its O–O 2.6 Å, a
// monoclinic pair whose length needs the angle, a pair bonded only across a cell face; the
// drawing rules, the sort, and the same kinds on one thread and on all.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "builder/Bonds.h"
#include "builder/StructureReading.h"
#include "numeric/ParallelBlocks.h"
#include "tests/builder/BuilderTestSupport.h"

namespace qrvs::builder::test {
namespace {

std::vector<const TBondData*> Kinds(const Xtal& x, int z1, int z2) {
  std::vector<const TBondData*> out;
  for (const TBondData& b : x.bondList.Bonds())
    if ((b.atomicNumber1 == z1 && b.atomicNumber2 == z2) || (b.atomicNumber1 == z2 && b.atomicNumber2 == z1)) out.push_back(&b);
  return out;
}

Xtal Read(TCapturedState& s, const std::string& name) {
  EXPECT_EQ(OpenStructFile(s.state, TCrystalId::A, DataFile("files/" + name)), TOpenResult::kOpened);
  return s.state.Slot(TCrystalId::A).xtal;
}

TEST(BuilderBonds, SiliconBondsItsNearestNeighboursOnly) {
  TCapturedState s;
  const Xtal si = Read(s, "Si.at");
  const auto kinds = Kinds(si, 14, 14);
  ASSERT_EQ(kinds.size(), 1u);
  // a√3/4 with a = 5.4309 Å.
  EXPECT_NEAR(kinds[0]->maxLength, 5.4309 * std::sqrt(3.0) / 4, 1e-3);
  EXPECT_EQ(kinds[0]->draw, 1);
  EXPECT_EQ(si.bondList.GetNumberOfBonds(), 1);
  EXPECT_NEAR(si.minDistance, 2.3516, 1e-3);
}

TEST(BuilderBonds, QuartzBondsSiliconToOxygenOnly) {
  TCapturedState s;
  const Xtal q = Read(s, "quartz.at");
  const auto siO = Kinds(q, 14, 8);
  ASSERT_FALSE(siO.empty());
  for (const TBondData* b : siO) {
    EXPECT_GT(b->minLength, 1.59f);
    EXPECT_LT(b->maxLength, 1.63f);
    EXPECT_EQ(b->draw, 1);
  }
  EXPECT_TRUE(Kinds(q, 8, 8).empty());    // O–O 2.6 Å
  EXPECT_TRUE(Kinds(q, 14, 14).empty());  // Si–Si 3.06 Å
}

TEST(BuilderBonds, LengthsUseTheCellAnglesAndTheShortestImage) {
  TBondRadii radii{};
  radii.fill(1.32f);  // copper
  // β = 100°: |(a + c)/2| with a = c = 4 Å is √(32 + 32 cos 100°)/2, not √32/2.
  Xtal x = Cell(4, 4, 4, 90, 100, 90);
  x.atoms = {Atom(29, 0, 0, 0), Atom(29, 0.5f, 0, 0.5f)};
  CreateBonds(x, radii);
  ASSERT_EQ(x.bondList.GetNumberOfBonds(), 1);
  const double expected = std::sqrt(32 + 32 * std::cos(100 * std::numbers::pi / 180)) / 2;
  EXPECT_NEAR(x.bondList.GetBond(0)->maxLength, expected, 1e-4);
  EXPECT_NEAR(x.minDistance, expected, 1e-4);

  // 7.6 Å apart inside a 10 Å cell, 2.4 Å across its face.
  Xtal p = Cell(10, 10, 10, 90, 90, 90);
  p.atoms = {Atom(29, 0.02f, 0.5f, 0.5f), Atom(29, 0.78f, 0.5f, 0.5f)};
  CreateBonds(p, radii);
  ASSERT_EQ(p.bondList.GetNumberOfBonds(), 1);
  EXPECT_NEAR(p.bondList.GetBond(0)->maxLength, 2.4f, 1e-4f);

  // One atom: nearest distance 100 Å, no bonds.
  Xtal one = Cell(4, 4, 4, 90, 90, 90);
  one.atoms = {Atom(29, 0, 0, 0)};
  CreateBonds(one, radii);
  EXPECT_EQ(one.bondList.GetNumberOfBonds(), 0);
  EXPECT_FLOAT_EQ(one.minDistance, 100.0f);
}

TEST(BuilderBonds, BondWindowAndKindsTable) {
  TBondRadii radii{};
  radii.fill(1.0f);  // s = 2 Å: bonded between 1 and 2.75 Å, or up to the nearest distance
  struct TRow {
    std::vector<float> xs;  // along a of a 20 Å cell, in Å
    std::vector<float> kinds;
  } rows[] = {
      {{0, 2.3f}, {2.3f}},
      {{0, 0.9f}, {}},
      {{0, 3.0f}, {}},                // the nearest distance is 3 Å, not beyond it
      {{0, 1.5f, 4.5f}, {1.5f}},      // 3 Å to the second is beyond 2.75 and the nearest 1.5
      {{0, 2.0f, 4.005f}, {2.0f}},    // 2.0 and 2.005 differ by 0.25 %: one kind
      {{0, 2.0f, 4.1f}, {2.0f, 2.1f}},  // 5 %: two kinds
  };
  for (const TRow& row : rows) {
    Xtal x = Cell(20, 20, 20, 90, 90, 90);
    for (float v : row.xs) x.atoms.push_back(Atom(6, v / 20, 0.5f, 0.5f));
    CreateBonds(x, radii);
    ASSERT_EQ(x.bondList.GetNumberOfBonds(), static_cast<long>(row.kinds.size())) << row.xs.size();
    for (std::size_t k = 0; k < row.kinds.size(); ++k)
      EXPECT_NEAR(x.bondList.GetBond(static_cast<long>(k))->minLength, row.kinds[k], 1e-4f);
  }
}

TEST(BuilderBonds, DrawRulesAndSort) {
  TBondRadii radii{};
  radii.fill(1.0f);
  auto bond = [](float length) {
    TBondData b;
    b.draw = 0;
    b.atomicNumber1 = b.atomicNumber2 = 6;
    b.minLength = b.maxLength = length;
    return b;
  };
  Xtal x = Cell(20, 20, 20, 90, 90, 90);
  for (float length : {2.5f, 2.15f, 2.0f}) x.bondList.AddBond(bond(length));
  SortBonds(x, radii);
  // 2.0 first; 2.15 < 1.1·2.0; 2.5 ≥ 1.1·2.15 and the radii add to 2.0 < 2.5: not drawn.
  ASSERT_EQ(x.bondList.GetNumberOfBonds(), 3);
  EXPECT_FLOAT_EQ(x.bondList.GetBond(0)->maxLength, 2.0f);
  EXPECT_EQ(x.bondList.GetBond(0)->draw, 1);
  EXPECT_EQ(x.bondList.GetBond(1)->draw, 1);
  EXPECT_EQ(x.bondList.GetBond(2)->draw, 0);
  radii.fill(1.3f);  // 2.6 > 2.5: drawn
  SortBonds(x, radii);
  EXPECT_EQ(x.bondList.GetBond(2)->draw, 1);

  TBondList list;
  for (float length : {1.0f, 3.0f, 2.0f}) list.AddBond(bond(length));
  SortBondsByLength(list, 0, 3, BondOrder::kLongestFirst);
  EXPECT_FLOAT_EQ(list.GetBond(0)->maxLength, 3.0f);
  EXPECT_FLOAT_EQ(list.GetBond(1)->maxLength, 2.0f);
  EXPECT_FLOAT_EQ(list.GetBond(2)->maxLength, 1.0f);
  // More bonded elements than the crystal's type count say: no table overrun.
  Xtal mixed = Cell(20, 20, 20, 90, 90, 90);
  mixed.numTypes = 1;
  for (int z = 1; z <= 6; ++z) mixed.atoms.push_back(Atom(z, 0.05f * static_cast<float>(z), 0.5f, 0.5f));
  CreateBonds(mixed, radii);
  EXPECT_GT(mixed.bondList.GetNumberOfBonds(), 0);
}

TEST(BuilderBonds, KindsAreTheSameOnOneThreadAndOnAll) {
  // A 6×6×6 supercell of quartz in P1 (1944 atoms) with atoms a little off their sites.
  TCapturedState s;
  const Xtal q = Read(s, "quartz.at");
  Xtal big = q;
  big.a *= 6, big.b *= 6, big.c *= 6;
  big.atoms.clear();
  unsigned seed = 7;
  for (int i = 0; i < 6; ++i)
    for (int j = 0; j < 6; ++j)
      for (int k = 0; k < 6; ++k)
        for (AtomRec a : q.atoms) {
          seed = seed * 1103515245u + 12345u;
          const float jitter = static_cast<float>((seed >> 16) % 1000) * 1e-6f;
          a.x = (a.x + static_cast<float>(i)) / 6 + jitter, a.y = (a.y + static_cast<float>(j)) / 6;
          a.z = (a.z + static_cast<float>(k)) / 6;
          big.atoms.push_back(a);
        }
  Xtal alone = big;
  numeric::RunOnOneThread([&] { CreateBonds(alone); });
  CreateBonds(big);
  ASSERT_EQ(alone.bondList.GetNumberOfBonds(), big.bondList.GetNumberOfBonds());
  ASSERT_GT(big.bondList.GetNumberOfBonds(), 2);
  for (long k = 0; k < big.bondList.GetNumberOfBonds(); ++k) {
    EXPECT_EQ(alone.bondList.GetBond(k)->minLength, big.bondList.GetBond(k)->minLength);
    EXPECT_EQ(alone.bondList.GetBond(k)->atomicNumber1, big.bondList.GetBond(k)->atomicNumber1);
    EXPECT_EQ(alone.bondList.GetBond(k)->draw, big.bondList.GetBond(k)->draw);
  }
}

TEST(BuilderBonds, SetSameCrystalNeedsTheOtherCrystal) {
  TCapturedState s;
  s.state.current = TCrystalId::A;
  EXPECT_FALSE(SetSameCrystal(s.state));
  EXPECT_EQ(s.messages, std::vector<std::string>{"Crystal B is not defined "});
  ASSERT_EQ(OpenStructFile(s.state, TCrystalId::B, DataFile("files/quartz.at")), TOpenResult::kOpened);
  s.state.current = TCrystalId::A;
  EXPECT_TRUE(SetSameCrystal(s.state));
  const Xtal& a = s.state.Slot(TCrystalId::A).xtal;
  EXPECT_EQ(a.numAtoms(), 9);
  EXPECT_EQ(a.bondList.GetNumberOfBonds(), s.state.Slot(TCrystalId::B).xtal.bondList.GetNumberOfBonds());
  EXPECT_NE(a.recipLattice.get(), nullptr);
  EXPECT_EQ(s.state.Slot(TCrystalId::A).name, "quartz");
}

}  // namespace
}  // namespace qrvs::builder::test
