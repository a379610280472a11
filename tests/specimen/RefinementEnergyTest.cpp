// The refinement's chemical terms: the bond-valence sum of titanium in rutile against the
// published 4.07 (R0 1.815 Å, b 0.37; Brown and Altermatt 1985), the band penalty, the pair
// potential, and trial moves that leave the structure as it was.

#include <gtest/gtest.h>

#include <cmath>

#include "specimen/RefinementState.h"
#include "crystal/TCrystal.h"
#include "specimen/TQuorvalisDataRec.h"
#include "specimen/TSpecimen.h"
#include "tests/crystal/CrystalTestSupport.h"

namespace {

// Rutile written out in P1, seen along [001].
void MakeRutile(TCrystal& crystal) {
  const float u = 0.3048f;
  SetCell(crystal, 4.594f, 4.594f, 2.959f, 90, 90, 90);
  SetBasis(crystal, {MakeAtom(22, 0, 0, 0), MakeAtom(22, 0.5f, 0.5f, 0.5f), MakeAtom(8, u, u, 0),
                     MakeAtom(8, 1 - u, 1 - u, 0), MakeAtom(8, 0.5f + u, 0.5f - u, 0.5f),
                     MakeAtom(8, 0.5f - u, 0.5f + u, 0.5f)});
  crystal.SetAtomTypes();
  ASSERT_TRUE(crystal.ApplySymmops());
}

std::vector<std::int16_t> IndicesOf(const TSpecimen& s, int z) {
  std::vector<std::int16_t> indices;
  const auto atoms = s.CellAtoms();
  for (std::size_t i = 0; i < atoms.size(); ++i)
    if (atoms[i].atomicNumber == z) indices.push_back(static_cast<std::int16_t>(i));
  return indices;
}

class RefinementEnergy : public ::testing::Test {
protected:
  void SetUp() override { ResetRefinementState(); }
  void TearDown() override { ResetRefinementState(); }
};

TEST_F(RefinementEnergy, RutileTitaniumBondValenceSum) {
  TCapturedMessages captured;
  TCrystal crystal;
  MakeRutile(crystal);
  TSpecimen rutile(&crystal, TQuorvalisDataRec());
  gBondStrengthData[0] = {true, true, 21, 7, 3.0f, 4.0f, 1.815f, 1.0f};
  const auto titanium = IndicesOf(rutile, 22);
  ASSERT_EQ(titanium.size(), 2u);
  // Six oxygens (2 at 1.980 Å, 4 at 1.949 Å); the two titanium neighbours at c = 2.959 Å, inside
  // the cut-off, are no counter-ions and do not count.
  for (std::int16_t ti : titanium) EXPECT_NEAR(rutile.BondValenceSum(ti, 0), 4.07, 0.005);
  // Inside the ±2 % band: no energy.
  gCalculateBondStrengths = true;
  gRefinementList = {{titanium, {7, 7}}};
  EXPECT_EQ(rutile.BondValenceEnergy(), 0.0f);
  EXPECT_EQ(gLastBondValenceEnergy, 0.0f);
  // Ideal valence 3.8: the sum 4.07 lies above 1.02 V = 3.876 by 0.194 for each titanium.
  gBondStrengthData[0].valence = 3.8f;
  gBondValenceEnergy = -1;
  gBondValenceSumWeight = 2;
  const double excess = rutile.BondValenceSum(titanium[0], 0) - 1.02f * 3.8f;
  EXPECT_NEAR(rutile.BondValenceEnergy(), 2 * 2 * excess * excess, 1e-4);
  // A cation with no anion within the cut-off counts as exactly at its ideal valence.
  gBondStrengthData[0].cutoff = 1.0f;
  EXPECT_FLOAT_EQ(rutile.BondValenceSum(titanium[0], 0), 3.8f);
  // A record that is defined but not used takes no part; without the switch nothing is computed.
  gBondStrengthData[0].used = false;
  gBondValenceEnergy = -1;
  EXPECT_EQ(rutile.BondValenceEnergy(), 0.0f);
  gCalculateBondStrengths = false;
  gBondValenceEnergy = 5;
  EXPECT_EQ(rutile.BondValenceEnergy(), 0.0f);
  EXPECT_EQ(gBondValenceEnergy, 5.0f);
}

TEST_F(RefinementEnergy, TrialMovesLeaveTheAtomsAsTheyWere) {
  TCapturedMessages captured;
  TCrystal crystal;
  MakeRutile(crystal);
  TSpecimen rutile(&crystal, TQuorvalisDataRec());
  gBondStrengthData[0] = {true, true, 21, 7, 3.0f, 4.0f, 1.815f, 1.0f};
  gCalculateBondStrengths = true;
  const auto oxygen = IndicesOf(rutile, 8);
  gRefinementList = {{{oxygen[0]}, {7}}};
  const auto before = rutile.CellAtoms();
  rutile.BondValenceEnergy();  // full
  gDx = 0.01f, gDy = -0.02f, gDz = 0.003f;
  const float moved = rutile.BondValenceEnergy();
  EXPECT_GT(moved, 0);
  const auto after = rutile.CellAtoms();
  for (std::size_t i = 0; i < before.size(); ++i) {
    EXPECT_EQ(after[i].x, before[i].x);
    EXPECT_EQ(after[i].y, before[i].y);
    EXPECT_EQ(after[i].z, before[i].z);
  }
}

TEST_F(RefinementEnergy, PairPotential) {
  struct Case {
    double x, expected;
  };
  for (const Case c : {Case{1, -0.05}, Case{1e-6, 0}, Case{0.5e-6, 0}, Case{4, 0}, Case{5, 0},
                       Case{2, 0.2 / 32 - 0.25 / 16}, Case{0.9, 0.2 / std::pow(0.9, 5) - 0.25 / std::pow(0.9, 4)}})
    EXPECT_NEAR(ChemicalPairEnergy(c.x, 3.0), 3 * c.expected, 1e-12) << c.x;

  TCapturedMessages captured;
  TCrystal crystal;
  // Two carbon atoms 1.5 Å apart along x and a third stacked on the first along the beam.
  SetCell(crystal, 10, 10, 4, 90, 90, 90);
  SetBasis(crystal, {MakeAtom(6, 0.2f, 0.5f, 0.1f), MakeAtom(6, 0.35f, 0.5f, 0.1f), MakeAtom(14, 0.2f, 0.5f, 0.6f)});
  crystal.SetAtomTypes();
  ASSERT_TRUE(crystal.ApplySymmops());
  TSpecimen s(&crystal, TQuorvalisDataRec());
  gChemicalBondData = {{6, 6, 1.5f, 2.0f, 1}, {6, 14, 0.7f, 1.0f, 0}};
  // C-C at d0: -0.05 ε, counted once. C-Si, taken in projection: the stacked pair is at distance
  // 0 and the other at 1.5 Å, beyond 2 d0; neither counts.
  EXPECT_NEAR(s.ChemicalEnergy(), -0.1, 1e-6);
  EXPECT_NEAR(gChemicalEnergy, -0.1, 1e-6);
  // A trial move of one carbon changes the energy by the pair's change; the full evaluation of
  // the moved structure agrees.
  const auto carbon = IndicesOf(s, 6);
  gRefinementList = {{{carbon[1]}, {1}}};
  gIndex = 0;
  gDx = 0.02f;
  const float trial = s.ChemicalEnergy();
  const double x1 = std::pow(10 * (0.15 + 0.02) / 1.5, 2);
  EXPECT_NEAR(trial, -0.1 + 2 * (0.2 / std::pow(x1, 5) - 0.25 / std::pow(x1, 4)) + 0.1, 1e-5);
  // Moving it onto the other carbon: the end point lies outside the pair's range, so the change
  // is bounded (the pair's energy is given up) rather than unbounded.
  gDx = -0.15f;
  EXPECT_NEAR(s.ChemicalEnergy(), 0.0, 1e-5);
  EXPECT_TRUE(std::isfinite(gChangeInChemicalEnergy));
}

}  // namespace

// An atom is in no group when no refinement step lists its index; with no steps every atom is.
TEST_F(RefinementEnergy, NotInGroup) {
  EXPECT_TRUE(NotInGroup(0));
  EXPECT_TRUE(NotInGroup(-1));
  gRefinementList.push_back({{2, 5}, {TRefinementStep::kMoveX, TRefinementStep::kMoveX}});
  gRefinementList.push_back({{7}, {TRefinementStep::kMoveZ}});
  for (std::int16_t i : {2, 5, 7}) EXPECT_FALSE(NotInGroup(i)) << i;
  for (std::int16_t i : {0, 3, 6, 8}) EXPECT_TRUE(NotInGroup(i)) << i;
}

// Saved atoms come back over displaced ones: positions, thermal parameters and occupancies.
TEST_F(RefinementEnergy, SavedAtomsAreRestoredAfterDisplacements) {
  TCapturedMessages captured;
  TCrystal crystal;
  MakeRutile(crystal);
  TSpecimen rutile(&crystal, TQuorvalisDataRec());
  const auto before = rutile.CellAtoms();
  rutile.SaveAtoms();
  rutile.CreateGaussianAtomDisplacements();
  const auto displaced = rutile.CellAtoms();
  ASSERT_EQ(displaced.size(), before.size());
  EXPECT_NE(displaced[0].x, before[0].x);  // B > 0: every atom moves
  rutile.RestoreAtoms();
  const auto after = rutile.CellAtoms();
  for (std::size_t i = 0; i < before.size(); ++i) {
    EXPECT_EQ(after[i].x, before[i].x) << i;
    EXPECT_EQ(after[i].y, before[i].y) << i;
    EXPECT_EQ(after[i].z, before[i].z) << i;
    EXPECT_EQ(after[i].thermal, before[i].thermal) << i;
    EXPECT_EQ(after[i].occupancy, before[i].occupancy) << i;
  }
}
