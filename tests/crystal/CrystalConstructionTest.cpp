/*
 * Builds crystals from structure records and checks the derived values, the refusal of faulty
 * records, copying, and recalculation after a change of cell or group. RecordOf supplies a valid
 * record that the tests vary, and its operator texts, not the group number, decide which atoms a
 * constructed crystal generates. SetSpacegroup, by contrast, replaces the operators by those of
 * the given group. The last tests cover the way back from a symbol or a set of operators to a
 * group number and setting.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "app/TObjectInfo.h"
#include "crystal/ElementData.h"
#include "crystal/SpaceGroupSymbols.h"
#include "crystal/TCrystal.h"
#include "crystal/TStructureRecord.h"
#include "tests/crystal/CrystalTestSupport.h"

namespace {

// Makes a record whose counts agree with its lists, with a = b = 5, c = 6 and gamma = 120°. The
// default operator list holds the identity alone, so whatever the group number, each basis atom is
// generated once.
TStructureRecord RecordOf(int group, bool alternate, std::vector<TAtom> atoms,
                        std::vector<std::string> operators = {"x,y,z"}) {
  TStructureRecord r;
  r.spaceGroup = static_cast<std::int16_t>(group);
  r.alternateSetting = alternate;
  r.a = r.b = 5.0f;
  r.c = 6.0f;
  r.gamma = 120.0f;
  // The count is taken before the atoms are moved away on the next line; read afterwards it could
  // be zero.
  r.numBasisAtoms = static_cast<std::int32_t>(atoms.size());
  r.atoms = std::move(atoms);
  r.numSymops = static_cast<std::int16_t>(operators.size());
  for (const std::string& op : operators) {
    r.symopTexts.emplace_back();
    std::snprintf(r.symopTexts.back().data(), kSymopTextSize, "%s", op.c_str());
  }
  return r;
}

}  // namespace

TEST(CrystalConstruction, FromARecord) {
  TCapturedMessages captured;
  // Hexagonal axes: 168..194 always, the trigonal groups unless on rhombohedral axes.
  struct Case {
    int group;
    bool alternate;
    int hexagonal;
  };
  // Group 150 is trigonal, so the alternate flag switches it to rhombohedral axes and the result
  // drops to 0. Group 170 is hexagonal and keeps 1 with the flag set.
  for (const Case& k : {Case{150, false, 1}, Case{150, true, 0}, Case{160, true, 0},
                        Case{170, false, 1}, Case{170, true, 1}, Case{225, false, 0}}) {
    SCOPED_TRACE(k.group);
    TCrystal c(RecordOf(k.group, k.alternate, {MakeAtom(8, 0.1f, 0.2f, 0.3f)}), nullptr);
    EXPECT_EQ(c.mHexagonalAxes, k.hexagonal);
  }

  TCrystal c(RecordOf(14, false, {MakeAtom(14, 0.1f, 0.2f, 0.3f), MakeAtom(8, 0.3f, 0.2f, 0.1f)},
                    {"x,y,z", "-x,y+1/2,-z+1/2", "-x,-y,-z", "x,-y+1/2,z+1/2"}),
             nullptr);
  EXPECT_EQ(c.mSpaceGroup, 14);
  EXPECT_EQ(c.mNumSymops, 4);
  EXPECT_EQ(c.mNumAtoms, 8);  // the table's P21/c is not consulted: the texts decide
  // The record gives gamma in degrees and the crystal keeps radians: 120° is 2π/3 = 2.0943951.
  EXPECT_NEAR(c.mGamma, 2.0943951f, 1e-6f);
  // The volume is a · b · c · sin 120° = 5 · 5 · 6 · 0.8660, about 129.9.
  EXPECT_NEAR(c.mVolume, 25 * 6 * std::sqrt(3.0f) / 2, 1e-3f);
  EXPECT_EQ(c.mViewWidth, 512);
  EXPECT_EQ(c.GetObjectInfoText(), "Crystal  Zone = [0,0,1]");
  EXPECT_EQ(gNumActiveElements, 2);
  EXPECT_EQ(c.mNumScreenAtoms, 8);  // no atom on a face of the cell
  EXPECT_TRUE(captured.messages.empty());
}

// The generated atoms grow as they are made, whatever the operators: 1500 atoms in P1 are 1500
// atoms, not 192 slots each.
TEST(CrystalConstruction, GeneratedAtomsGrowAsNeeded) {
  std::vector<TAtom> atoms;
  // The 37 columns and 41 rows give 1517 different places, more than the 1500 used, so no two
  // atoms coincide and none can be dropped as a duplicate.
  for (int i = 0; i < 1500; ++i)
    atoms.push_back(MakeAtom(6, (i % 37) / 37.0f, (i / 37) / 41.0f, 0.5f));
  TCrystal c(RecordOf(1, false, atoms), nullptr);
  EXPECT_EQ(c.mNumAtoms, 1500);
  // The capacity must hold all atoms yet stay below twice their number; 192 slots for each would
  // be 288 000.
  EXPECT_GE(c.mGeneratedCapacity, c.mNumAtoms);
  EXPECT_LT(c.mGeneratedCapacity, 3000);
}

TEST(CrystalConstruction, RecordsThatCannotMakeACrystalAreNamed) {
  // Each case damages a valid record through spoil and gives a part of the expected reason. The
  // lambdas capture nothing, which lets them convert to plain function pointers.
  struct Case {
    const char* what;
    void (*spoil)(TStructureRecord&);
    const char* message;
  };
  // Three angles of 120° add up to 360° and flatten the cell: 1 - 3cos² + 2cos³ = 1 - 0.75 - 0.25
  // = 0, so the volume vanishes though each angle alone is possible. The element case changes the
  // symbol and leaves the atomic number, so the symbol itself has to be checked. The last text has
  // two parts where an operator needs three.
  const Case cases[] = {
      {"group", [](TStructureRecord& r) { r.spaceGroup = 231; }, "space group 231"},
      {"edge", [](TStructureRecord& r) { r.b = 0; }, "cell edge 0"},
      {"angles", [](TStructureRecord& r) { r.alpha = r.beta = r.gamma = 120; }, "make no cell"},
      {"operator count", [](TStructureRecord& r) { r.numSymops = 2; }, "announces 2 symmetry"},
      {"operators", [](TStructureRecord& r) { r.numSymops = 193; }, "193"},
      {"atom count", [](TStructureRecord& r) { r.numBasisAtoms = 5; }, "announces 5 atoms"},
      {"no atoms", [](TStructureRecord& r) { r.numBasisAtoms = 0, r.atoms.clear(); }, "atoms 0"},
      {"element", [](TStructureRecord& r) { r.atoms[0].symbol = "Q"; }, "no known element"},
      {"position", [](TStructureRecord& r) { r.atoms[0].x = NAN; }, "position"},
      {"text", [](TStructureRecord& r) { std::snprintf(r.symopTexts[0].data(), 8, "x,y"); },
       "does not read"},
  };
  // An empty result means that the record is accepted. This undamaged record passes, so a refusal
  // below comes from the spoiled field.
  EXPECT_FALSE(CheckStructureRecord(RecordOf(1, false, {MakeAtom(8, 0, 0, 0)})));
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    TStructureRecord r = RecordOf(1, false, {MakeAtom(8, 0, 0, 0)});
    k.spoil(r);
    const auto why = CheckStructureRecord(r);
    ASSERT_TRUE(why);
    EXPECT_NE(why->find(k.message), std::string::npos) << *why;
  }
}

// A copy equals its source; its operators are read again from the texts.
TEST(CrystalConstruction, ACopyEqualsItsSource) {
  TCapturedMessages captured;
  TCrystal source(RecordOf(225, false, {MakeAtom(11, 0, 0, 0), MakeAtom(17, 0.5f, 0.5f, 0.5f)},
                         {"x,y,z", "-x,-y,z"}),
                  nullptr);
  // Bonds, a rotation and an info text give the source state that a crystal freshly built from the
  // same record would lack, so the copy has to carry them over.
  source.CreateBonds();
  source.Rotate(3, 5, false);
  source.SetInfo("Crystal NaCl Zone = [0,0,1]");
  // A text that disagrees with its matrix: the copy follows the text.
  source.mSymops[1].m[0][3] = 0.25f;

  std::unique_ptr<TCrystal> copy(source.Copy());
  EXPECT_EQ(copy->mA, source.mA);
  EXPECT_EQ(copy->mVolume, source.mVolume);
  EXPECT_EQ(copy->mNumSymops, 2);
  EXPECT_EQ(copy->mSymops[1].m[0][3], 0.0f);
  EXPECT_EQ(copy->mNumAtoms, source.mNumAtoms);
  // Asserted, not just expected, because the loop indexes both screen lists with the copy's count.
  ASSERT_EQ(copy->mNumScreenAtoms, source.mNumScreenAtoms);
  for (int i = 0; i < copy->mNumScreenAtoms; ++i) {
    EXPECT_EQ(copy->mScreenAtoms[i].screenH, source.mScreenAtoms[i].screenH);
    EXPECT_EQ(copy->mScreenAtoms[i].symbol, source.mScreenAtoms[i].symbol);
  }
  EXPECT_TRUE(copy->mViewMatrix == source.mViewMatrix);
  EXPECT_TRUE(copy->mDisplayRotation == source.mDisplayRotation);
  EXPECT_EQ(copy->mNumTypes, 2);
  EXPECT_EQ(copy->mTypeZ[0], source.mTypeZ[0]);
  EXPECT_EQ(copy->mBondList.GetNumberOfBonds(), source.mBondList.GetNumberOfBonds());
  EXPECT_EQ(copy->GetObjectInfoText(), "Crystal NaCl Zone = [0,0,1]");
  EXPECT_EQ(copy->mInfo->mInfoKind, TObjectInfo::kCrystalInfo);
  EXPECT_EQ(copy->GetObjectType(), TCrystal::kCrystalType);
  // Separate storage.
  copy->mBasisAtoms[0].x = 0.3f;
  EXPECT_EQ(source.mBasisAtoms[0].x, 0.0f);
}

TEST(CrystalConstruction, UpdateAndSpaceGroupChange) {
  TCapturedMessages captured;
  TCrystal c(RecordOf(1, false, {MakeAtom(11, 0, 0, 0), MakeAtom(17, 0.5f, 0.5f, 0.5f)}), nullptr);
  ASSERT_EQ(c.mNumAtoms, 2);
  // Writing the fields directly leaves the derived values at the old cell. Update recomputes the
  // volume and reciprocal lengths, clears mModified and sets the zone axis back to [0 0 1].
  c.mA = c.mB = c.mC = 5.64f;
  // Gamma takes the value of alpha in place of 120°, which makes the cell a cube with the volume
  // 5.64³, about 179.4.
  c.mGamma = c.mAlpha;
  c.mZoneAxis = TVector(1, 1, 0, 0);
  c.mModified = 1;
  EXPECT_TRUE(c.Update());
  EXPECT_EQ(c.mModified, 0);
  EXPECT_EQ(c.mZoneAxis, TVector(0, 0, 1, 0));
  EXPECT_NEAR(c.mVolume, 5.64f * 5.64f * 5.64f, 1e-2f);
  EXPECT_NEAR(c.mRecipA, 1 / 5.64f, 1e-6f);

  ASSERT_TRUE(c.SetSpacegroup(225, false));
  EXPECT_EQ(c.mNumSymops, 192);
  // Of the 192 images of each basis atom many coincide: four sodium and four chlorine positions
  // remain.
  EXPECT_EQ(c.mNumAtoms, 8);
  EXPECT_EQ(c.mNumScreenAtoms, 27);  // Na at 14 corner and face places, Cl at 13 edge and body

  // No group 231: refused, nothing changed.
  EXPECT_FALSE(c.SetSpacegroup(231, false));
  EXPECT_EQ(c.mSpaceGroup, 225);
  EXPECT_EQ(c.mNumSymops, 192);
  EXPECT_EQ(c.mNumAtoms, 8);
}

TEST(SpaceGroupSymbols, LookUpIgnoresCaseAndKnowsNoOtherSpelling) {
  // The table counts from 0, so group n stands at index n - 1.
  EXPECT_STREQ(gSpaceGroupSymbol[224], "F m -3 m");
  EXPECT_EQ(GetSpacegroupFromHMSymbol("F m -3 m"), 225);
  EXPECT_EQ(GetSpacegroupFromHMSymbol("p 21/c"), 14);
  // An unknown spelling gives 1, the same number as a true P 1, so the result alone cannot tell
  // the two apart. FindSpaceGroupSetting returns an empty result instead.
  EXPECT_EQ(GetSpacegroupFromHMSymbol("Fm-3m"), 1);
  EXPECT_EQ(GetSpacegroupFromHMSymbol(""), 1);
}

namespace {

// Every setting's symbol, however it is written, names its group and how it stands to the table.
TEST(SpaceGroupSymbols, SettingsStylesAndSuffixesNameTheirGroup) {
  for (short n = 1; n <= 230; ++n) {
    SCOPED_TRACE(gSpaceGroupSymbol[n - 1]);
    const auto found = FindSpaceGroupSetting(gSpaceGroupSymbol[n - 1]);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->number, n);
    EXPECT_EQ(found->kind, TSettingKind::kStandard);
  }
  struct TCase {
    const char* symbol;
    short number;
    TSettingKind kind;
  };
  // Blanks, case, underscores, a missing minus sign and a trailing group number do not hinder
  // recognition. A suffix can change the kind: for F d -3 m, :1 is standard and :2 alternative;
  // for R -3 m, :H is standard and :r alternative. P 21/n and P b n m still name groups 14 and 62,
  // but as kOther.
  const TCase cases[] = {
      {"Fm-3m", 225, TSettingKind::kStandard},        {"F m 3 m", 225, TSettingKind::kStandard},
      {"Fd3m", 227, TSettingKind::kStandard},         {"F d -3 m:2", 227, TSettingKind::kAlternative},
      {"F d -3 m :1", 227, TSettingKind::kStandard},  {"Ia3d", 230, TSettingKind::kStandard},
      {"P n 3", 201, TSettingKind::kStandard},        {"P m 3", 200, TSettingKind::kStandard},
      {"R -3 m:H", 166, TSettingKind::kStandard},     {"R -3 m", 166, TSettingKind::kStandard},
      {"R-3m:r", 166, TSettingKind::kAlternative},    {"P 1 21/c 1", 14, TSettingKind::kStandard},
      {"P2_1/c", 14, TSettingKind::kStandard},        {"P 21/n", 14, TSettingKind::kOther},
      {"P 1 21/n 1 (No. 14)", 14, TSettingKind::kOther}, {"P b n m", 62, TSettingKind::kOther},
      {"pnma", 62, TSettingKind::kStandard},          {"P 63/m m c", 194, TSettingKind::kStandard},
      {"P63/mmc", 194, TSettingKind::kStandard},      {"C 1 2/c 1", 15, TSettingKind::kStandard},
      {"P 3", 143, TSettingKind::kStandard},          {"P -3", 147, TSettingKind::kStandard},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.symbol);
    const auto found = FindSpaceGroupSetting(c.symbol);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->number, c.number);
    EXPECT_EQ(found->kind, c.kind);
  }
  for (const char* unknown : {"", "Q 9", "P 7", "F m 3 x", "?"}) EXPECT_FALSE(FindSpaceGroupSetting(unknown)) << unknown;
}

// The operators of a group in each setting of the table name that group and setting; they name
// no other group, and a set that is not a whole group names none.
TEST(SpaceGroupSymbols, OperatorsNameTheirGroupAndSetting) {
  for (const TReferenceGroup& g : ReferenceGroups()) {
    SCOPED_TRACE(std::to_string(g.number) + " setting " + std::to_string(g.setting));
    // The second argument limits the answer to that group; setting 1 of the reference table
    // corresponds to kStandard, the others to kAlternative.
    const auto found = FindSpaceGroupOfOperators(g.operators, static_cast<short>(g.number));
    ASSERT_TRUE(found);
    EXPECT_EQ(found->kind, g.setting == 1 ? TSettingKind::kStandard : TSettingKind::kAlternative);
  }
  for (int n : {2, 14, 62, 166, 227}) {
    SCOPED_TRACE(n);
    // Without the second argument the number has to be found from the operators alone.
    const auto found = FindSpaceGroupOfOperators(ReferenceGroup(n).operators);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->number, n);
  }
  // The face-centred group 225 contains the operators of 221 and more, so containing a group is
  // not enough to be named as it.
  EXPECT_FALSE(FindSpaceGroupOfOperators(ReferenceGroup(225).operators, 221));
  std::vector<TMatrix> half = ReferenceGroup(14).operators;
  // P 21/c has four operators; the three left no longer form a group, since products of them give
  // the missing one.
  half.pop_back();
  EXPECT_FALSE(FindSpaceGroupOfOperators(half));
}

}  // namespace
