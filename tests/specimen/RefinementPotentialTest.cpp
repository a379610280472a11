// The refinement's potentials: atoms regenerated from the basis under the operators of
// International Tables (gemmi's sets), the weak-phase coefficients, and trial-move potentials
// against recomputation with the moved atoms.

#include <gtest/gtest.h>

#include <cmath>
#include <complex>

#include "app/UserMessages.h"
#include "specimen/RefinementState.h"
#include "crystal/TCrystal.h"
#include "specimen/TQuorvalisDataRec.h"
#include "specimen/TSpecimen.h"
#include "numeric/TArray.h"
#include "tests/crystal/CrystalTestSupport.h"
#include "tests/support/TestSupport.h"
#include "app/StopRequests.h"
#include <memory>

namespace {

// These tests drive a TSpecimen through three computations: regenerating its atoms from a basis
// and symmetry operators, updating a potential for a trial move, and filling the weak-phase
// coefficients. Much of the input travels through globals such as gBasis, gSymOps and
// gRefinementList rather than through arguments, so the fixture resets that state around each
// test. A crystal has to be complete before a TSpecimen is constructed from it, and the globals
// are filled after that. Results are then checked against an independently built crystal, a
// directly recomputed potential or a sum over the atoms.
class RefinementPotential : public ::testing::Test {
protected:
  void SetUp() override { ResetRefinementState(); }
  void TearDown() override { ResetRefinementState(); }
};

// Builds a cubic cell of edge a. The order matters to the callers: cell and basis first, then the
// atom types, then the generated atoms that a TSpecimen starts from. ASSERT_TRUE requires a void
// function and, on failure, returns from this helper only.
void MakeRefinementCrystal(TCrystal& crystal, float a, const std::vector<TAtom>& atoms) {
  SetCell(crystal, a, a, a, 90, 90, 90);
  SetBasis(crystal, atoms);
  crystal.SetAtomTypes();
  ASSERT_TRUE(crystal.ApplySymmops());
}

TEST_F(RefinementPotential, BasisUnderTheOperatorsGivesTheCell) {
  TCapturedMessages captured;
  struct Case {
    const char* name;
    int group, setting;
    float a;
    std::vector<TAtom> basis;
    int atoms;
  };
  // Both bases sit on special positions, where many operators give the same site. Sodium and
  // chlorine have four sites each and silicon at 1/8 has eight, so both cases end at 8 atoms only
  // if coinciding images are merged.
  for (const Case& c : {Case{"NaCl", 225, 1, 5.64f, {MakeAtom(11, 0, 0, 0), MakeAtom(17, 0.5f, 0.5f, 0.5f)}, 8},
                        Case{"Si", 227, 2, 5.431f, {MakeAtom(14, 0.125f, 0.125f, 0.125f)}, 8}}) {
    SCOPED_TRACE(c.name);
    TCrystal crystal;
    // The specimen starts from a lone copper atom, which occurs in neither basis. If it survived
    // the regeneration, it would find no partner in the reference.
    MakeRefinementCrystal(crystal, c.a, {MakeAtom(29, 0, 0, 0)});
    TSpecimen specimen(&crystal, TQuorvalisDataRec());
    gBasis = c.basis;
    gSymOps = ReferenceGroup(c.group, c.setting).operators;
    specimen.ApplySymopsToRefinementBasis();
    EXPECT_EQ(specimen.mCellAtomCount, c.atoms);
    EXPECT_EQ(specimen.mNumAtoms, c.atoms);
    // The same sites as gemmi's unit cell of the structure.
    TCrystal reference;
    SetCell(reference, c.a, c.a, c.a, 90, 90, 90);
    SetOperators(reference, gSymOps);
    SetBasis(reference, c.basis);
    reference.SetAtomTypes();
    ASSERT_TRUE(reference.ApplySymmops());
    ASSERT_EQ(reference.mNumAtoms, c.atoms);
    // The two lists may hold the sites in different orders, so each atom is searched for by
    // element and site instead of being compared by index.
    for (int i = 0; i < c.atoms; ++i) {
      const TAtom& a = specimen.mGeneratedAtoms[std::size_t(i)];
      bool found = false;
      for (int k = 0; k < c.atoms; ++k) {
        const TAtom& b = reference.mGeneratedAtoms[std::size_t(k)];
        found = found || (a.atomicNumber == b.atomicNumber && reference.SameSite(a.x, a.y, a.z, b.x, b.y, b.z));
      }
      EXPECT_TRUE(found) << a.x << " " << a.y << " " << a.z;
    }
    // A second call must replace the generated atoms, not append to them, so the count stays at 8.
    specimen.ApplySymopsToRefinementBasis();
    EXPECT_EQ(specimen.mCellAtomCount, c.atoms);
  }
  // Duplicates: equal B once, different B both; a centring translation doubles a lone atom; a
  // coordinate within 1e-5 of 1 is 0.
  TCrystal crystal;
  MakeRefinementCrystal(crystal, 4, {MakeAtom(29, 0, 0, 0)});
  TSpecimen specimen(&crystal, TQuorvalisDataRec());
  TMatrix identity(1.0f), centring(1.0f);
  // Column 3 holds the translation, so this operator shifts x and y by one half and leaves z
  // alone.
  centring.m[0][3] = centring.m[1][3] = 0.5f;
  gSymOps = {identity};
  // The first x is 5e-6 short of 1 and becomes 0, which puts it on the second atom with the same B
  // of 0.5. The third atom shares the site but has B 0.7, so two atoms remain.
  gBasis = {MakeAtom(29, 0.999995f, 0, 0, 0.5f), MakeAtom(29, 0, 0, 0, 0.5f), MakeAtom(29, 0, 0, 0, 0.7f)};
  specimen.ApplySymopsToRefinementBasis();
  ASSERT_EQ(specimen.mCellAtomCount, 2);
  EXPECT_EQ(specimen.mGeneratedAtoms[0].x, 0.0f);
  gSymOps = {identity, centring};
  gBasis = {MakeAtom(29, 0, 0, 0)};
  specimen.ApplySymopsToRefinementBasis();
  EXPECT_EQ(specimen.mCellAtomCount, 2);
  // With operators still set but no basis, the earlier two atoms must disappear.
  gBasis.clear();
  specimen.ApplySymopsToRefinementBasis();
  EXPECT_EQ(specimen.mCellAtomCount, 0);
}

// Returns the largest absolute real or imaginary component, not the largest modulus. The factor 2
// counts the two floats of each element, so the array must be complex.
double MaxValue(const TArray& a) {
  double m = 0;
  for (long i = 0; i < 2 * a.mWidth * a.mHeight; ++i) m = std::max(m, double(std::abs(a.mData[i])));
  return m;
}

TEST_F(RefinementPotential, TrialMoveEqualsRecomputationWithTheMovedAtoms) {
  TCapturedMessages captured;
  TCrystal crystal;
  MakeRefinementCrystal(crystal, 6, {MakeAtom(29, 0.1f, 0.2f, 0.3f, 0.5f), MakeAtom(8, 0.6f, 0.3f, 0.4f, 0.8f),
                                     MakeAtom(8, 0.3f, 0.7f, 0.8f, 0.8f)});
  TSpecimen specimen(&crystal, TQuorvalisDataRec());
  const long n = 64;
  TArray current(n, n, kComplexArray), result(n, n, kComplexArray), recomputed(n, n, kComplexArray);
  ASSERT_TRUE(specimen.Calculate2DPotential(&current, -1));
  const double scale = MaxValue(current);
  // The two oxygen atoms form the step, each with its own flags.
  const auto atoms = specimen.CellAtoms();
  std::vector<std::int16_t> oxygen;
  for (std::size_t i = 0; i < atoms.size(); ++i)
    if (atoms[i].atomicNumber == 8) oxygen.push_back(static_cast<std::int16_t>(i));
  ASSERT_EQ(oxygen.size(), 2u);
  gRefinementList = {{oxygen, {TRefinementStep::kMoveX | TRefinementStep::kChangeThermal,
                               TRefinementStep::kMoveY | TRefinementStep::kChangeOccupancy}}};
  // A move of zero must reproduce the current potential, which tests the update without any
  // displacement.
  ASSERT_TRUE(specimen.CalculateNewPotential(&current, &result, 0, 0, 0, 0, 0, 0));
  qrvs::test_support::ExpectArraysNear(result, current, 1e-5 * scale, 0);
  // All shifts go into one call and each atom's flags pick out its own. The first oxygen takes x
  // and the thermal change, the second y and the occupancy change. No atom has a z flag, so the
  // 0.1 must have no effect.
  ASSERT_TRUE(specimen.CalculateNewPotential(&current, &result, 0, 0.03f, -0.02f, 0.1f, 0.4f, -0.3f));
  EXPECT_EQ(gRefinementFlag, TRefinementStep::kMoveX | TRefinementStep::kChangeThermal);
  // The specimen's atoms are not moved; a copy moved by the flags is computed directly.
  EXPECT_EQ(specimen.CellAtoms()[std::size_t(oxygen[0])].x, atoms[std::size_t(oxygen[0])].x);
  TSpecimen moved(&specimen);
  moved.mGeneratedAtoms[std::size_t(oxygen[0])].x += 0.03f;
  // The shifts add to the present values: B goes from 0.8 to 1.2 here.
  moved.mGeneratedAtoms[std::size_t(oxygen[0])].debyeWaller += 0.4f;
  moved.mGeneratedAtoms[std::size_t(oxygen[1])].y -= 0.02f;
  moved.mGeneratedAtoms[std::size_t(oxygen[1])].occupancy -= 0.3f;
  ASSERT_TRUE(moved.Calculate2DPotential(&recomputed, -1));
  qrvs::test_support::ExpectArraysNear(result, recomputed, 1e-4 * scale, 0);
}

TEST_F(RefinementPotential, SymmetryMovesAreKeptOnlyWhenComplete) {
  TCapturedMessages captured;
  TCrystal crystal;
  MakeRefinementCrystal(crystal, 5.64f, {MakeAtom(29, 0, 0, 0)});
  TSpecimen specimen(&crystal, TQuorvalisDataRec());
  gBasis = {MakeAtom(11, 0, 0, 0), MakeAtom(17, 0.5f, 0.5f, 0.5f)};
  gSymOps = ReferenceGroup(225, 1).operators;
  // With this switch the index 1 in the refinement step refers to gBasis, here the chlorine, and
  // its symmetry images follow the move.
  gUseSymmetryElements = true;
  specimen.ApplySymopsToRefinementBasis();
  gRefinementList = {{{1}, {TRefinementStep::kMoveX | TRefinementStep::kChangeOccupancy}}};
  const long n = 32;
  TArray result(n, n, kComplexArray);
  // Aborted: basis and atoms as they were.
  auto stopped = std::make_unique<TStopScope>();  // a run the user has stopped
  RequestStop();
  EXPECT_FALSE(specimen.CalculateNewPotential(nullptr, &result, 0, 0.05f, 0, 0, 0, -2));
  // Ending the stopped scope lets the same call run to completion below.
  stopped.reset();
  EXPECT_EQ(gBasis[1].x, 0.5f);
  EXPECT_EQ(gBasis[1].occupancy, 1.0f);
  EXPECT_EQ(specimen.mCellAtomCount, 8);
  // Completed: the basis carries the move, a negative occupancy becomes 0, and the atoms follow.
  ASSERT_TRUE(specimen.CalculateNewPotential(nullptr, &result, 0, 0.05f, 0, 0, 0, -2));
  EXPECT_FLOAT_EQ(gBasis[1].x, 0.55f);
  EXPECT_EQ(gBasis[1].occupancy, 0.0f);
  // Away from x = 1/2 the chlorine loses its special position: (0.55, 0.5, 0.5) has 24 images in
  // group 225 instead of 4. They are generated even though the occupancy is now 0.
  EXPECT_GT(specimen.mCellAtomCount, 8);
}

TEST_F(RefinementPotential, WeakPhaseCoefficients) {
  TCapturedMessages captured;
  TCrystal crystal;
  SetCell(crystal, 5.64f, 5.64f, 5.64f, 90, 90, 90);
  SetOperators(crystal, ReferenceGroup(225, 1).operators);
  crystal.mCentrosymmetric = 1;
  SetBasis(crystal, {MakeAtom(11, 0, 0, 0, 0.6f), MakeAtom(17, 0.5f, 0.5f, 0.5f, 0.9f)});
  crystal.SetAtomTypes();
  ASSERT_TRUE(crystal.ApplySymmops());
  TSpecimen specimen(&crystal, TQuorvalisDataRec());
  TArray w(8, 8, kComplexArray);
  ASSERT_TRUE(specimen.CalculateWPOPotential(&w));
  double f0 = 0;
  for (const TCellAtom& a : specimen.CellAtoms())
    f0 += specimen.ScatteringFactor(0, short(a.type), short(a.atomicNumber), a.thermal) * a.occupancy;
  // The (0,0) coefficient is the forward scattering of the whole cell over its volume. At zero
  // angle thermal damping is 1, so the different B values do not affect it.
  EXPECT_NEAR(*w.GetRealHK(0, 0), 47.874 / specimen.mVolume * f0, 1e-4);
  // Odd floats are the imaginary parts of the 8 × 8 elements; they must vanish exactly for this
  // centrosymmetric crystal.
  for (long i = 0; i < 64; ++i) EXPECT_EQ(w.mData[2 * i + 1], 0.0f);
  ASSERT_FALSE(captured.statuses.empty());
  EXPECT_EQ(captured.statuses.back(), "IDLE");
}

}  // namespace
