// The symmetry transformation calculator on builder crystals: the identity, an origin shift, the
// primitive cell of F d -3 m against gemmi's change of basis (tests/data/builder/
// fd3m_primitive_operators.txt, tools/make_builder_setting_fixture.py), a P1 supercell, and the
// refusals. The crystal never changes.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "builder/SpaceGroupCoding.h"
#include "builder/SymmetryExpansion.h"
#include "builder/SymmetryTransformation.h"
#include "crystal/SpaceGroup.h"
#include "crystal/SymopText.h"
#include "tests/builder/BuilderTestSupport.h"

namespace qrvs::builder::test {
namespace {

// Builds small crystals, converts each with a P matrix and compares the new operators, atoms and
// cell with values known by other means. A crystal needs its operators first, from a space group
// or set by hand, then its basis, and ApplySymops after both, since that step expands the basis
// into the atom list. SettingTransformationOf then takes the finished crystal, and Convert fills
// the mNew fields that the checks read, or returns false with a message.
Xtal SettingSilicon(TCapturedState& s) {
  Xtal x = Cell(5.4307f, 5.4307f, 5.4307f, 90, 90, 90);
  x.spaceGroup = 227;
  EXPECT_TRUE(AssembleSpacegroup(s.state, x, 227));
  x.basis = {Atom(14, 0, 0, 0)};
  EXPECT_TRUE(ApplySymops(s.state, x));
  RebuildTypeList(&x);
  return x;
}

Xtal SettingRutile(TCapturedState& s) {
  Xtal x = Cell(4.5937f, 4.5937f, 2.9587f, 90, 90, 90);
  x.spaceGroup = 136;
  EXPECT_TRUE(AssembleSpacegroup(s.state, x, 136));
  x.basis = {Atom(22, 0, 0, 0), Atom(8, 0.3048f, 0.3048f, 0)};
  EXPECT_TRUE(ApplySymops(s.state, x));
  RebuildTypeList(&x);
  return x;
}

// The origin defaults to zero, so the tests of pure axis changes can leave it out.
TMatrix SettingP(float a0, float a1, float a2, float b0, float b1, float b2, float c0, float c1, float c2,
          float o0 = 0, float o1 = 0, float o2 = 0) {
  const float axes[3][3] = {{a0, a1, a2}, {b0, b1, b2}, {c0, c1, c2}};
  const float origin[3] = {o0, o1, o2};
  return SettingMatrix(axes, origin);
}

// Rounding down also brings negative values into the cell: 0.3048 − 0.5 = −0.1952 becomes 0.8048.
// Truncation would leave it negative.
float WrapUnit(float v) { return v - std::floor(v); }

TEST(BuilderSymmetryTransformation, IdentityKeepsEverything) {
  TCapturedState s;
  const Xtal rutile = SettingRutile(s);
  TSettingTransformation t = SettingTransformationOf(rutile);
  std::string error;
  ASSERT_TRUE(t.Convert(SettingP(1, 0, 0, 0, 1, 0, 0, 0, 1), &error)) << error;
  ASSERT_EQ(t.mNewSymops.size(), rutile.symop.size());
  // The search ignores the order of the operators. With the equal counts checked above, finding
  // every distinct old operator also shows that nothing extra was added.
  for (const TMatrix& op : rutile.symop)
    EXPECT_TRUE(std::any_of(t.mNewSymops.begin(), t.mNewSymops.end(),
                            [&](const TMatrix& n) { return SameOperator(n, op); }));
  // The basis keeps one atom per site, while the atom list is expanded: 2 Ti and 4 O make the 6
  // below.
  ASSERT_EQ(t.mNewBasis.size(), 2u);
  EXPECT_FLOAT_EQ(t.mNewBasis[1].x, 0.3048f);
  EXPECT_EQ(t.mNewAtoms.size(), 6u);
  EXPECT_FLOAT_EQ(t.mNewA, 4.5937f);
  EXPECT_EQ(SettingAtomLine(t.mNewBasis[1].symbol, t.mNewBasis[1].x, t.mNewBasis[1].y,
                            t.mNewBasis[1].z),
            "O 0.305,0.305,0.000");
}

TEST(BuilderSymmetryTransformation, OriginShiftMovesAtomsAndTranslations) {
  TCapturedState s;
  const Xtal rutile = SettingRutile(s);
  const Xtal before = rutile;
  TSettingTransformation t = SettingTransformationOf(rutile);
  std::string error;
  ASSERT_TRUE(t.Convert(SettingP(1, 0, 0, 0, 1, 0, 0, 0, 1, 0.5f, 0, 0), &error)) << error;
  ASSERT_EQ(t.mNewBasis.size(), 2u);
  EXPECT_NEAR(t.mNewBasis[0].x, 0.5f, 1e-6f);
  // With unchanged axes a coordinate just loses the shift, so 0.3048 becomes 0.8048 after
  // wrapping, and the Ti at 0 goes to −0.5, hence 0.5.
  EXPECT_NEAR(t.mNewBasis[1].x, WrapUnit(0.3048f - 0.5f), 1e-6f);
  EXPECT_NEAR(t.mNewBasis[1].y, 0.3048f, 1e-6f);
  // Each operator (W, w) becomes (W, w + (W − I) t) with t = (½, 0, 0), taken modulo 1.
  ASSERT_EQ(t.mNewSymops.size(), rutile.symop.size());
  for (const TMatrix& op : rutile.symop) {
    // Only column 3, the translation, changes. A row "-y+1/2" for x gives 0.5 + (0 − 1) · 0.5 = 0,
    // while a row "-x" gives −1, which wraps back to 0.
    TMatrix expected = op;
    for (int i = 0; i < 3; ++i)
      expected.m[i][3] = WrapUnit(op.m[i][3] + (op.m[i][0] - (i == 0 ? 1.0f : 0.0f)) * 0.5f);
    EXPECT_TRUE(std::any_of(t.mNewSymops.begin(), t.mNewSymops.end(),
                            [&](const TMatrix& n) { return SameOperator(n, expected); }))
        << EncodeGeneralSymop(&expected);
  }
  EXPECT_EQ(t.mNewAtoms.size(), 6u);
  // The crystal stays as it was.
  ASSERT_EQ(rutile.basis.size(), before.basis.size());
  // Compared exactly, because the conversion must not touch the source coordinates at all.
  EXPECT_EQ(rutile.basis[1].x, before.basis[1].x);
  EXPECT_EQ(rutile.symopText, before.symopText);
}

TEST(BuilderSymmetryTransformation, DiamondToPrimitiveCellMatchesGemmi) {
  TCapturedState s;
  const Xtal si = SettingSilicon(s);
  ASSERT_EQ(si.numAtoms(), 8);
  TSettingTransformation t = SettingTransformationOf(si);
  std::string error;
  // This P has determinant 1/4, so the 8 atoms of the cubic cell become 2. The new edges are half
  // face diagonals, 5.4307/√2 = 3.840 Å, at 60° to each other.
  ASSERT_TRUE(t.Convert(SettingP(0, 0.5f, 0.5f, 0.5f, 0, 0.5f, 0.5f, 0.5f, 0), &error)) << error;
  EXPECT_EQ(t.mNewAtoms.size(), 2u);
  EXPECT_NEAR(t.mNewA, 5.4307f / std::sqrt(2.0f), 1e-4f);
  EXPECT_NEAR(t.mNewAlpha, 60.0f, 1e-3f);

  std::vector<TMatrix> reference;
  for (const auto& line : FixtureLines("fd3m_primitive_operators.txt")) {
    TMatrix op(1.0f);
    ASSERT_TRUE(DecodeGeneralSymop(line[0].c_str(), &op)) << line[0];
    reference.push_back(op);
  }
  // A fixed count keeps a short or empty fixture from passing the loop below unnoticed. The 192
  // operators of the cubic cell, divided by its 4 lattice points, leave 48.
  ASSERT_EQ(reference.size(), 48u);
  ASSERT_EQ(t.mNewSymops.size(), reference.size());
  for (const TMatrix& op : reference)
    EXPECT_TRUE(std::any_of(t.mNewSymops.begin(), t.mNewSymops.end(),
                            [&](const TMatrix& n) { return SameOperator(n, op); }))
        << EncodeGeneralSymop(const_cast<TMatrix*>(&op));
}

TEST(BuilderSymmetryTransformation, SupercellAndRefusals) {
  TCapturedState s;
  Xtal p1 = Cell(4, 5, 6, 90, 100, 90);
  // No space group is assembled here, so the operator text and its matrix are set by hand and must
  // agree.
  p1.symopText = {"x,y,z"};
  p1.symop = {TMatrix(1.0f)};
  p1.basis = {Atom(29, 0.1f, 0.2f, 0.3f)};
  ASSERT_TRUE(ApplySymops(s.state, p1));
  RebuildTypeList(&p1);
  TSettingTransformation t = SettingTransformationOf(p1);
  std::string error;
  // Doubling each axis gives 8 times the volume. Coordinates halve and repeat half a cell further
  // on: x = 0.1 becomes 0.05 and 0.55, z = 0.3 becomes 0.15 and 0.65.
  ASSERT_TRUE(t.Convert(SettingP(2, 0, 0, 0, 2, 0, 0, 0, 2), &error)) << error;
  ASSERT_EQ(t.mNewAtoms.size(), 8u);  // the larger cell holds more atoms than the old one
  for (const TAtom& a : t.mNewAtoms) {
    EXPECT_TRUE(std::fabs(a.x - 0.05f) < 1e-5f || std::fabs(a.x - 0.55f) < 1e-5f) << a.x;
    EXPECT_TRUE(std::fabs(a.z - 0.15f) < 1e-5f || std::fabs(a.z - 0.65f) < 1e-5f) << a.z;
  }
  EXPECT_EQ(t.mNewSymops.size(), 8u);  // the centring translations of the larger cell

  struct Refusal {
    TMatrix p;
    const char* says;
  };
  // The first P has a third row equal to the sum of the other two, the second swaps two axes for a
  // determinant of −1, and the third halves a, though this P1 crystal has no translation by a/2.
  for (const Refusal& r : {Refusal{SettingP(1, 0, 0, 0, 1, 0, 1, 1, 0), "determinant of P is 0"},
                           Refusal{SettingP(0, 1, 0, 1, 0, 0, 0, 0, 1), "left-handed"},
                           Refusal{SettingP(0.5f, 0, 0, 0, 1, 0, 0, 0, 1), "not a translation"}}) {
    // A fresh object for each case, so the single atom counted below is the starting set and not
    // the 8 of the supercell.
    TSettingTransformation refused = SettingTransformationOf(p1);
    std::string why;
    EXPECT_FALSE(refused.Convert(r.p, &why));
    EXPECT_NE(why.find(r.says), std::string::npos) << why;
    EXPECT_EQ(refused.mNewAtoms.size(), 1u);  // the new set unchanged
  }
}

}  // namespace
}  // namespace qrvs::builder::test
