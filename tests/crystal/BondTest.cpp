#include "crystal/TBondList.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "crystal/ElementData.h"
#include "crystal/TCrystal.h"
#include "tests/crystal/CrystalTestSupport.h"

namespace {

TBondData Rule(int z1, int z2, float minLength, float maxLength, bool draw = true) {
  TBondData rule;
  rule.atomicNumber1 = static_cast<std::int16_t>(z1);
  rule.atomicNumber2 = static_cast<std::int16_t>(z2);
  rule.minLength = minLength;
  rule.maxLength = maxLength;
  rule.draw = draw;
  return rule;
}

std::vector<float> MaxLengths(TBondList& list) {
  std::vector<float> lengths;
  for (long n = 0; n < list.GetNumberOfBonds(); ++n) lengths.push_back(list.GetBond(n)->maxLength);
  return lengths;
}

// Sets covalent radii [Å] (Cordero et al., Dalton Trans. 2008, 2832) for the test and restores
// the table afterwards.
class BondRadii : public ::testing::Test {
protected:
  void SetUp() override {
    std::copy(std::begin(gCovRad), std::end(gCovRad), mSaved.begin());
    gCovRad[7] = 0.66f;   // O
    gCovRad[13] = 1.11f;  // Si
    gCovRad[10] = 1.66f;  // Na
    gCovRad[16] = 1.02f;  // Cl
  }
  void TearDown() override { std::copy(mSaved.begin(), mSaved.end(), std::begin(gCovRad)); }

  std::array<float, kNumElements> mSaved{};
};

}  // namespace

TEST(BondList, AddReadAndDelete) {
  TBondList list;
  EXPECT_EQ(list.GetBond(0), nullptr);
  for (float length : {1.0f, 2.0f, 3.0f, 4.0f}) list.AddBond(Rule(14, 8, length, length));
  EXPECT_EQ(list.GetBond(list.GetNumberOfBonds()), nullptr);
  list.DeleteBond(0L);
  list.DeleteBond(2L);  // the tail
  list.DeleteBond(2L);  // out of range: nothing
  EXPECT_EQ(MaxLengths(list), (std::vector<float>{2.0f, 3.0f}));

  TBondData stranger;
  list.DeleteBond(&stranger);
  EXPECT_EQ(list.GetNumberOfBonds(), 2);
  list.DeleteBond(list.GetBond(0));
  EXPECT_FLOAT_EQ(list.GetBond(0)->maxLength, 3.0f);
  list.DeleteBond(0L);
  EXPECT_EQ(list.GetNumberOfBonds(), 0);
  list.AddBond(Rule(14, 8, 1, 1));
  EXPECT_EQ(list.GetNumberOfBonds(), 1);
  list.DeleteAllBonds();
  EXPECT_EQ(list.GetNumberOfBonds(), 0);
  EXPECT_EQ(list.GetBond(0), nullptr);
}

TEST(BondList, ACopyHoldsSeparateRules) {
  TBondList source;
  source.AddBond(Rule(14, 8, 1.6f, 1.65f));
  source.AddBond(Rule(8, 8, 2.6f, 2.65f));
  TBondList copy = source;
  ASSERT_EQ(copy.GetNumberOfBonds(), 2);
  EXPECT_NE(copy.GetBond(0), source.GetBond(0));
  EXPECT_EQ(copy.GetBond(1)->atomicNumber1, 8);
  copy.DeleteAllBonds();
  EXPECT_EQ(source.GetNumberOfBonds(), 2);
}

TEST(BondList, PrintWritesOneLinePerRule) {
  TCapturedMessages captured;
  TBondList list;
  list.AddBond(Rule(14, 8, 1.58f, 1.65f));
  list.AddBond(Rule(8, 8, 2.6f, 2.65f, false));
  list.Print();
  EXPECT_EQ(captured.reports,
            (std::vector<std::string>{
                "\nBond Data:\n",
                "Bond:  Si - O   min: 1.580000  , max: 1.650000   draw: YES\n",
                "Bond:  O - O   min: 2.600000  , max: 2.650000   draw: NO\n"}));
}

TEST(BondList, Sorts) {
  TBondList list;
  list.AddBond(Rule(1, 1, 9, 9));
  for (float length : {1.0f, 3.0f, 2.0f}) list.AddBond(Rule(14, 8, length, length));
  SortBondsByLength(list, 1, 3, BondOrder::kLongestFirst);
  EXPECT_EQ(MaxLengths(list), (std::vector<float>{9.0f, 3.0f, 2.0f, 1.0f}));

  // Either way the Shell sort's order, ties included: four rules of one length behind a longer
  // (or shorter) one; a range past the end is cut to the list.
  for (const BondOrder order : {BondOrder::kLongestFirst, BondOrder::kShortestFirst}) {
    TBondList ties;
    for (int z : {26, 14, 8, 1}) ties.AddBond(Rule(z, 8, 2, 2));
    ties.AddBond(Rule(6, 8, 1, order == BondOrder::kLongestFirst ? 3 : 1));
    SortBondsByLength(ties, 0, 99, order);
    std::vector<int> first;
    for (long n = 0; n < ties.GetNumberOfBonds(); ++n) first.push_back(ties.GetBond(n)->atomicNumber1);
    EXPECT_EQ(first, (std::vector<int>{6, 14, 26, 1, 8}));
  }
}

TEST_F(BondRadii, RulesFromTheBasis) {
  const struct {
    const char* name;
    float secondOxygen;  // distance of the second O from the Si [Å], along y
    std::vector<std::array<float, 2>> siO;  // expected Si-O rules (min, max)
  } cases[] = {
      {"one rule widened", 1.62f, {{1.60f, 1.62f}}},
      {"two rules", 1.70f, {{1.70f, 1.70f}, {1.60f, 1.60f}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TCrystal crystal;
    SetCell(crystal, 10, 10, 10, 90, 90, 90);
    // Si at the centre, one O along x and one along y: the two O are farther apart than their
    // own limit (1.15 × 1.32 Å).
    SetBasis(crystal, {MakeAtom(14, 0.5f, 0.5f, 0.5f), MakeAtom(8, 0.66f, 0.5f, 0.5f),
                       MakeAtom(8, 0.5f, 0.5f + c.secondOxygen / 10, 0.5f)});
    crystal.CreateBonds();
    std::vector<std::array<float, 2>> siO;
    for (long n = 0; n < crystal.mBondList.GetNumberOfBonds(); ++n) {
      const TBondData* rule = crystal.mBondList.GetBond(n);
      ASSERT_TRUE((rule->atomicNumber1 == 14 && rule->atomicNumber2 == 8) ||
                  (rule->atomicNumber1 == 8 && rule->atomicNumber2 == 14));
      EXPECT_FLOAT_EQ(rule->stickRadius, 0.175f);
      siO.push_back({rule->minLength, rule->maxLength});
    }
    ASSERT_EQ(siO.size(), c.siO.size());
    for (std::size_t i = 0; i < siO.size(); ++i) {
      EXPECT_NEAR(siO[i][0], c.siO[i][0], 1e-4);
      EXPECT_NEAR(siO[i][1], c.siO[i][1], 1e-4);
    }
    // The first element of the rules comes first in each rule after sorting.
    EXPECT_EQ(crystal.mBondList.GetBond(0)->atomicNumber1, 8);

    // With rules present nothing changes.
    const auto before = MaxLengths(crystal.mBondList);
    crystal.CreateBonds();
    EXPECT_EQ(MaxLengths(crystal.mBondList), before);
  }
}

TEST_F(BondRadii, NoRuleForOneAtomOrDistantPairs) {
  TCrystal one;
  SetBasis(one, {MakeAtom(14, 0, 0, 0)});
  one.CreateBonds();
  EXPECT_EQ(one.mBondList.GetNumberOfBonds(), 0);

  TCrystal distant;
  SetCell(distant, 20, 20, 20, 90, 90, 90);
  SetBasis(distant, {MakeAtom(14, 0.5f, 0.5f, 0.5f), MakeAtom(8, 0.61f, 0.5f, 0.5f)});  // 2.2 Å
  distant.CreateBonds();
  EXPECT_EQ(distant.mBondList.GetNumberOfBonds(), 0);
}

TEST_F(BondRadii, BondsAcrossTheCellFaceAreFound) {
  // Rock salt: Na at the origin and Cl at the cell centre are a√3/2 = 4.88 Å apart inside the
  // cell, but a/2 = 2.82 Å apart across a face, the Na-Cl bond.
  TCrystal nacl;
  SetCell(nacl, 5.64f, 5.64f, 5.64f, 90, 90, 90);
  SetOperators(nacl, ReferenceGroup(225).operators);
  SetBasis(nacl, {MakeAtom(11, 0, 0, 0), MakeAtom(17, 0.5f, 0.5f, 0.5f)});
  nacl.CreateBonds();
  ASSERT_EQ(nacl.mBondList.GetNumberOfBonds(), 1);
  EXPECT_NEAR(nacl.mBondList.GetBond(0)->minLength, 2.82f, 1e-4);
  EXPECT_NEAR(nacl.mBondList.GetBond(0)->maxLength, 2.82f, 1e-4);

  // In space group 1 the neighbour lies only in the next cell.
  TCrystal chain;
  SetCell(chain, 10, 10, 10, 90, 90, 90);
  SetBasis(chain, {MakeAtom(14, 0.05f, 0.5f, 0.5f), MakeAtom(8, 0.89f, 0.5f, 0.5f)});
  chain.CreateBonds();
  ASSERT_EQ(chain.mBondList.GetNumberOfBonds(), 1);
  EXPECT_NEAR(chain.mBondList.GetBond(0)->minLength, 1.6f, 1e-4);
}

TEST(BondSort, GroupsByElementLongestFirst) {
  TCrystal crystal;
  crystal.mBondList.AddBond(Rule(8, 14, 1.6f, 1.6f));
  crystal.mBondList.AddBond(Rule(14, 8, 1.7f, 1.7f));
  crystal.mBondList.AddBond(Rule(8, 8, 2.6f, 2.6f));
  crystal.SortBonds();
  // Elements in order of first appearance as second element: Si (14), then O (8).
  ASSERT_EQ(crystal.mBondList.GetNumberOfBonds(), 3);
  const TBondData* first = crystal.mBondList.GetBond(0);
  const TBondData* second = crystal.mBondList.GetBond(1);
  EXPECT_EQ(first->atomicNumber1, 14);
  EXPECT_FLOAT_EQ(first->maxLength, 1.7f);
  EXPECT_EQ(second->atomicNumber1, 14);
  EXPECT_FLOAT_EQ(second->maxLength, 1.6f);
  EXPECT_EQ(crystal.mBondList.GetBond(2)->atomicNumber1, 8);
  EXPECT_FLOAT_EQ(crystal.mBondList.GetBond(2)->maxLength, 2.6f);
  EXPECT_TRUE(second->draw);
}
