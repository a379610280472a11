#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "crystal/StructureFileReaders.h"
#include "crystal/TCrystal.h"
#include "crystal/TSettingTransformation.h"
#include "numeric/Rounding.h"
#include "tests/crystal/CrystalTestSupport.h"

namespace {

// P with rows a′, b′, c′ in old components and the origin shift in column 3.
TMatrix TransformOf(const float rows[3][3], float sx = 0, float sy = 0, float sz = 0) {
  TMatrix p(1.0f);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) p.m[i][j] = rows[i][j];
  p.m[0][3] = sx, p.m[1][3] = sy, p.m[2][3] = sz;
  return p;
}

const float kIdentityAxes[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};

// A crystal of the group (table operators) with the basis, a cube of edge a unless c is given.
void MakeCrystalOfGroup(TCrystal& crystal, int group, std::vector<TAtom> basis, float a,
                        float c = 0) {
  SetCell(crystal, a, a, c > 0 ? c : a, 90, 90, 90);
  SetBasis(crystal, basis);
  ASSERT_TRUE(crystal.SetSpacegroup(static_cast<short>(group), false));
}

}  // namespace

TEST(SettingTransformation, TheIdentityReproducesTheTable) {
  TCapturedMessages captured;
  TCrystal si;
  MakeCrystalOfGroup(si, 227, {MakeAtom(14, 1, 0, 0)}, 5.4309f);
  TSettingTransformation t(si);
  ASSERT_TRUE(t.AssembleSpacegroup());
  std::string why;
  EXPECT_TRUE(SameOperatorSet(t.mOldSymops, ReferenceGroup(227).operators, &why)) << why;
  EXPECT_EQ(t.mOldAtoms.size(), 8u);
  std::string error;
  ASSERT_TRUE(t.Convert(TransformOf(kIdentityAxes), &error)) << error;
  EXPECT_TRUE(SameOperatorSet(t.mNewSymops, t.mOldSymops, &why)) << why;
  ASSERT_EQ(t.mNewBasis.size(), 1u);
  EXPECT_EQ(t.mNewBasis[0].x, 0.0f);  // reduced into [0, 1)
  EXPECT_EQ(t.mNewAtoms.size(), 8u);
  EXPECT_FLOAT_EQ(t.mNewA, 5.4309f);
  EXPECT_FLOAT_EQ(t.mNewGamma, 90.0f);
}

// Moving the origin of Fd-3m by (1/8, 1/8, 1/8) from origin choice 1 gives the operators of
// origin choice 2 (gemmi's 'F d -3 m:2', tests/data/crystal/spacegroup_operators.txt).
TEST(SettingTransformation, AnOriginShiftGivesTheSecondOriginChoice) {
  TCrystal si;
  MakeCrystalOfGroup(si, 227, {MakeAtom(14, 0, 0, 0)}, 5.4309f);
  TSettingTransformation t(si);
  std::string error;
  ASSERT_TRUE(t.Convert(TransformOf(kIdentityAxes, 0.125f, 0.125f, 0.125f), &error)) << error;
  std::string why;
  EXPECT_TRUE(SameOperatorSet(t.mNewSymops, ReferenceGroup(227, 2).operators, &why)) << why;
  ASSERT_EQ(t.mNewBasis.size(), 1u);
  EXPECT_FLOAT_EQ(t.mNewBasis[0].x, 0.875f);  // x′ = x − s
  EXPECT_EQ(t.mNewAtoms.size(), 8u);
}

// The primitive cell of fcc copper: one atom, edges a/√2 at 60°; its export reads back.
TEST(SettingTransformation, FaceCentredCopperToItsPrimitiveCell) {
  TCapturedMessages captured;
  TCrystal cu;
  MakeCrystalOfGroup(cu, 225, {MakeAtom(29, 0, 0, 0)}, 3.615f);
  TSettingTransformation t(cu);
  const float primitive[3][3] = {{0, 0.5f, 0.5f}, {0.5f, 0, 0.5f}, {0.5f, 0.5f, 0}};
  std::string error;
  ASSERT_TRUE(t.Convert(TransformOf(primitive), &error)) << error;
  EXPECT_EQ(t.mNewSymops.size(), 48u);
  EXPECT_EQ(t.mNewAtoms.size(), 1u);
  EXPECT_NEAR(t.mNewA, 3.615f / std::sqrt(2.0f), 1e-5f);
  EXPECT_NEAR(t.mNewAlpha, 60.0f, 1e-3f);
  EXPECT_NEAR(t.mNewGamma, 60.0f, 1e-3f);

  const std::string text = t.ExportText({"CM300", 300, 1.2f, 50, 0.3f});
  EXPECT_NE(text.find("\n2.556191 2.556191 2.556191 60.000000 60.000000 60.000000\n"),
            std::string::npos)
      << text;
  const auto back = ReadStructureText(text, TStructureFormat::kStructureFile, "Cu.at");
  ASSERT_TRUE(back);
  EXPECT_EQ(back->mSpaceGroup, 225);
  EXPECT_EQ(back->mNumSymops, 48);
  EXPECT_EQ(back->mNumAtoms, 1);
  EXPECT_NEAR(back->mAlpha, DegreeToRad(60.0f), 1e-5f);
  EXPECT_TRUE(captured.messages.empty());
}

// A cell twice as large holds the old lattice translation inside it as a centring: twice the
// atoms.
TEST(SettingTransformation, ALargerCellKeepsAllItsAtoms) {
  TCrystal tetragonal;
  MakeCrystalOfGroup(tetragonal, 123, {MakeAtom(29, 0, 0, 0), MakeAtom(8, 0.5f, 0.5f, 0.5f)}, 4, 3);
  TSettingTransformation t(tetragonal);
  const float rotated[3][3] = {{1, 1, 0}, {-1, 1, 0}, {0, 0, 1}};
  std::string error;
  ASSERT_TRUE(t.Convert(TransformOf(rotated), &error)) << error;
  EXPECT_NEAR(t.mNewA, 4 * std::sqrt(2.0f), 1e-5f);
  EXPECT_NEAR(t.mNewB, 4 * std::sqrt(2.0f), 1e-5f);
  EXPECT_FLOAT_EQ(t.mNewC, 3);
  EXPECT_EQ(t.mOldAtoms.size(), 2u);
  EXPECT_EQ(t.mNewAtoms.size(), 4u);
  EXPECT_EQ(t.mNewSymops.size(), 32u);  // 16 of P4/mmm, each with and without (1/2, 1/2, 0)
}

// The set on show is converted, not the table's: a crystal of group 225 that holds only x,y,z
// keeps one operator.
TEST(SettingTransformation, ConvertsTheOperatorsOnShow) {
  TCrystal c;
  SetCell(c, 4, 4, 4, 90, 90, 90);
  c.mSpaceGroup = 225;
  ASSERT_TRUE(c.ApplySymmops());
  TSettingTransformation t(c);
  std::string error;
  ASSERT_TRUE(t.Convert(TransformOf(kIdentityAxes, 0.5f, 0, 0), &error)) << error;
  ASSERT_EQ(t.mNewSymopText, (std::vector<std::string>{"x,y,z"}));
  EXPECT_EQ(t.mNewBasis[0].x, 0.5f);
}

TEST(SettingTransformation, TransformationsThatCannotBeAreRefused) {
  TCrystal tetragonal;
  MakeCrystalOfGroup(tetragonal, 123, {MakeAtom(29, 0, 0, 0)}, 4, 3);
  TCrystal copper;
  MakeCrystalOfGroup(copper, 225, {MakeAtom(29, 0, 0, 0)}, 3.615f);
  struct Case {
    const TCrystal* crystal;
    float rows[3][3];
    const char* message;
  };
  const Case cases[] = {
      {&tetragonal, {{1, 0, 0}, {1, 0, 0}, {0, 0, 1}}, "lie in one plane"},
      {&tetragonal, {{0, 1, 0}, {1, 0, 0}, {0, 0, 1}}, "left-handed"},
      {&tetragonal, {{0.5f, 0, 0}, {0, 1, 0}, {0, 0, 1}}, "a' = (0.5, 0, 0) is not a translation"},
      {&copper, {{0.5f, 0.5f, 0}, {0, 0.5f, 0}, {0, 0, 1}}, "b' = (0, 0.5, 0) is not"},
      {&tetragonal, {{2, 1, 0}, {0, 1, 0}, {0, 0, 1}}, "does not keep the symmetry"},
      {&copper, {{2, 0, 0}, {0, 2, 0}, {0, 0, 2}}, "more than 192"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.message);
    TSettingTransformation t(*k.crystal);
    const auto before = t.mNewSymops.size();
    std::string error;
    EXPECT_FALSE(t.Convert(TransformOf(k.rows), &error));
    EXPECT_NE(error.find(k.message), std::string::npos) << error;
    EXPECT_EQ(t.mNewSymops.size(), before);
  }
}

TEST(SettingTransformation, CopiesTheCrystalAndExportsItBeforeAnyConversion) {
  TCapturedMessages captured;
  TCrystal c;
  SetCell(c, 5, 6, 7, 80, 95, 100);
  // Two atoms of one element across the cell face are one site, to the nearest translation.
  SetBasis(c, {MakeAtom(8, 0.0005f, 0.5f, 0.5f), MakeAtom(8, 0.9995f, 0.5f, 0.5f)});
  c.SetAtomTypes();
  ASSERT_TRUE(c.ApplySymmops());
  auto t = std::make_unique<TSettingTransformation>(c);
  EXPECT_EQ(t->ApplyOldSymmetryOperators(), 1);
  // The crystal is not read again.
  c.mA = 1;
  c.mBasisAtoms.clear();
  const std::string text = t->ExportText({});
  float cell[6];
  ASSERT_EQ(std::sscanf(text.c_str(), "Transformed Data Set\n1\n%f %f %f %f %f %f", &cell[0],
                        &cell[1], &cell[2], &cell[3], &cell[4], &cell[5]),
            6)
      << text;
  const float expected[6] = {5, 6, 7, 80, 95, 100};
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(cell[i], expected[i], 1e-4f);
  EXPECT_NE(text.find("\n2.000000\n0 0 1\n1 1\n2 1\n1 O 0.000500 0.500000 0.500000"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("\nNONE 0.000000 0.000000 0.000000 0.000000 0.000000 0.000000 0.000000\n"
                      "0.000000\n0.000000 0.000000\n100.000000\nNO\n-600.000000\n0.700000\n"
                      " 0.000000 0.000000 0.000000 0.000000\nx,y,z\n1\n0.000000 0.000000 "
                      "0.000000\n1\n0\n"),
            std::string::npos)
      << text;
}
