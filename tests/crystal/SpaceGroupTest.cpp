/*
 * Checks the path from a space-group record to a crystal's full list of symmetry operators. The
 * first tests take the small steps alone: generator and translation codes, record parsing, the
 * table's slots and matrix inversion. The next ones expand whole records through GenerateSpcgrp
 * and compare texts, matrices, counts and captured messages, including refusals that must leave
 * the crystal's operators untouched. The last runs the bundled table through AssembleSpacegroup
 * against reference sets. An alternative setting is chosen by mAlternateSetting, which has to be
 * set before the operators are generated.
 */
#include "crystal/SpaceGroup.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "crystal/SymopText.h"
#include "crystal/TCrystal.h"
#include "tests/crystal/CrystalTestSupport.h"

namespace {

// Reads the first mNumSymops entries, the ones in use, and keeps their order, so comparing two
// results also checks the order of generation.
std::vector<std::string> Texts(const TCrystal& crystal) {
  std::vector<std::string> texts;
  for (int i = 0; i < crystal.mNumSymops; ++i) texts.emplace_back(crystal.mSymopText[i].data());
  return texts;
}

// Returns the matrices in use for SameOperatorSet, where the order of the operators does not
// matter.
std::vector<TMatrix> Operators(const TCrystal& crystal) {
  return {crystal.mSymops.begin(), crystal.mSymops.begin() + crystal.mNumSymops};
}

}  // namespace

TEST(SpaceGroupCodes, TheSixtyFourGeneratorRotations) {
  // The images of x, y, z of each generator number, as listed with the generator table.
  const char* const expected[64] = {
      "x,y,z",    "-x,-y,z",  "-x,y,-z",   "x,-y,-z",  "z,x,y",     "-z,-x,y",  "z,-x,-y",
      "-z,x,-y",  "y,z,x",    "-y,z,-x",   "-y,-z,x",  "y,-z,-x",   "y,x,-z",   "z,-y,x",
      "-x,z,y",   "-y,-x,-z", "-z,-y,-x",  "-x,-z,-y", "-y,x,z",    "z,y,-x",   "x,-z,y",
      "y,-x,z",   "-z,y,x",   "x,z,-y",    "-x,-y,-z", "x,y,-z",    "x,-y,z",   "-x,y,z",
      "-z,-x,-y", "z,x,-y",   "-z,x,y",    "z,-x,y",   "-y,-z,-x",  "y,-z,x",   "y,z,-x",
      "-y,z,x",   "-y,-x,z",  "-z,y,-x",   "x,-z,-y",  "y,x,z",     "z,y,x",    "x,z,y",
      "y,-x,-z",  "-z,-y,x",  "-x,z,-y",   "-y,x,-z",  "z,-y,-x",   "-x,-z,y",  "-y,x-y,z",
      "-x+y,-x,z", "x-y,x,z", "y,-x+y,z",  "x-y,-y,-z", "-x,-x+y,-z", "-x+y,y,-z", "x,x-y,-z",
      "y,-x+y,-z", "x-y,x,-z", "-x+y,-x,-z", "-y,x-y,-z", "-x+y,y,z", "x,x-y,z",  "x-y,-y,z",
      "-x,-x+y,z"};
  // Generator numbers in records start at 1 and the array at 0. Translation code 0 leaves the text
  // with the rotation alone.
  for (int n = 1; n <= 64; ++n) {
    TMatrix m = DecodeOperatorCodes(generators[n - 1], 0);
    EXPECT_EQ(EncodeGeneralSymop(&m), expected[n - 1]) << "generator " << n;
  }
}

// A code holds two hex digits per axis, x in the highest pair: numerator, then denominator. The
// numerator's top bit is the sign, so 0x92 is -1/2 and 0x16 is 1/6. In 0xF80310 the pairs read
// -7/8, 0/3 and 1/0.
TEST(SpaceGroupCodes, TranslationCodes) {
  const struct {
    std::uint32_t code;
    float x, y, z;
  } cases[] = {{0x120012, 0.5f, 0, 0.5f},
               {0x001216, 0, 0.5f, 1.0f / 6},
               {0x920000, -0.5f, 0, 0},
               {0x940000, -0.25f, 0, 0},
               {0xF80310, -7.0f / 8, 0, 0}};  // a zero denominator gives 0
  for (const auto& c : cases) {
    // The first generator is x,y,z, so only the translation column depends on the code.
    const TMatrix m = DecodeOperatorCodes(generators[0], c.code);
    EXPECT_FLOAT_EQ(m.m[0][3], c.x) << std::hex << c.code;
    EXPECT_FLOAT_EQ(m.m[1][3], c.y) << std::hex << c.code;
    EXPECT_FLOAT_EQ(m.m[2][3], c.z) << std::hex << c.code;
  }
  TMatrix m = DecodeOperatorCodes(generators[0], 0x940000);
  // Decoding keeps the sign; bringing the shift into the cell is a separate step, here -1/4 + 1 =
  // 3/4.
  ReduceTranslation(&m);
  EXPECT_FLOAT_EQ(m.m[0][3], 0.75f);
}

TEST(SpaceGroupCodes, ParsesRecordsAndRefusesBrokenOnes) {
  // The fields are group number, inversion flag, generator count, that many pairs of generator
  // number and hex translation, then the setting flag. A flag of 1 is followed by the setting's
  // rotation and translation codes.
  const auto parsed = ParseSpaceGroupRecord("62  1 3 3 001200 2 121200 5 000000 1 040201 000012");
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->centrosymmetric, 1);
  EXPECT_EQ(parsed->numGenerators, 3);
  EXPECT_EQ(parsed->generatorNumber[1], 2);
  EXPECT_EQ(parsed->translationCode[1], 0x121200u);
  EXPECT_TRUE(parsed->hasSetting);
  // The leading zero makes this an octal literal, which matches how the rotation field is read;
  // the translation field next to it is hexadecimal.
  EXPECT_EQ(parsed->settingRotation, 040201u);
  EXPECT_EQ(parsed->settingTranslation, 0x12u);

  const std::string longToken(80, '1');
  // Among the faults are fields that end too early, generator numbers 0 and 65 outside 1 to 64, a
  // G in a hex code, an 8 in the octal rotation, a word after the end and a token of 80 digits.
  for (const std::string& record : std::vector<std::string>{
       "", "1 0", "1 0 1 3", "1 0 1 3 001200", "1 0 1 65 000000 0", "1 0 1 0 000000 0",
        "1 0 21 1 0 1 0 1 0 1 0 1 0 1 0 1 0 1 0 1 0 1 0 1 0 1 0 1 0 1 0 1 0 1 0 1 0 1 0 1 0 1 0 0",
        "1 0 1 3 00G200 0", "1 0 0 1 040281 000000", "1 0 0 1 040201", "1 0 0 0 extra",
        "1 x 0 0", "1 0 1 " + longToken + " 000000 0"}) {
    // Declared inside the loop so that a reason left by one record cannot satisfy the check for
    // the next.
    std::string why;
    EXPECT_FALSE(ParseSpaceGroupRecord(record.c_str(), &why)) << "'" << record << "'";
    EXPECT_FALSE(why.empty()) << "'" << record << "'";
  }
}

TEST(SpaceGroupCodes, RecordsAreReadFromTheirSlotsOfTheTable) {
  // Slot 1 ends at its first zero byte; slot 2 is cut short by the table's end.
  std::vector<std::uint8_t> table(kSpaceGroupRecordSize + 5, 0);
  const std::string first = "1 0 0 0";
  std::copy(first.begin(), first.end(), table.begin());
  const std::string second = "2 1 0 0";
  // Five characters fill the table to its last byte, so no zero byte ends this record and the
  // reader has to stop at the table's size.
  std::copy(second.begin(), second.begin() + 5, table.begin() + kSpaceGroupRecordSize);
  EXPECT_EQ(SpaceGroupRecordFromTable(table, 1), first);
  EXPECT_EQ(SpaceGroupRecordFromTable(table, 2), "2 1 0");
  EXPECT_FALSE(SpaceGroupRecordFromTable(table, 3));
  EXPECT_FALSE(SpaceGroupRecordFromTable(table, 0));
  EXPECT_FALSE(SpaceGroupRecordFromTable(table, kNumSpaceGroups + 1));
}

// The hexagonal rotations matter here: for -y,x-y,z the inverse is not the transpose, so a
// shortcut valid for orthogonal matrices would fail.
TEST(SpaceGroupCodes, GetInverseIsTheExactInverse) {
  const char* const texts[] = {"x+1/4,y+1/2,z+3/4", "-y,x-y,z", "-y+1/4,x+3/4,z+1/4",
                               "x-y+1/3,x+2/3,-z+1/6", "y,z,x+1/2"};
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    TMatrix m, inverse, product;
    ASSERT_TRUE(DecodeGeneralSymop(text, &m));
    GetInverse(&m, &inverse);
    product = m * inverse;
    for (int r = 0; r < 4; ++r)
      for (int c = 0; c < 4; ++c) EXPECT_NEAR(product.m[r][c], r == c ? 1.0f : 0.0f, 1e-6f);
    // Input and output are the same object, so the result must not depend on elements already
    // overwritten.
    GetInverse(&m, &m);  // in place
    EXPECT_EQ(m, inverse);
  }
}

TEST(SpaceGroupGeneration, SmallRecords) {
  const struct {
    const char* record;
    std::vector<std::string> texts;
  } cases[] = {
      {"1 0 0 0", {"x,y,z"}},
      {"2 1 0 0", {"x,y,z", "-x,-y,-z"}},
      {"169 0 1 51 000016 0",
       {"x,y,z", "x-y,x,z+1/6", "-y,x-y,z+1/3", "-x,-y,z+1/2", "-x+y,-x,z+2/3", "y,-x+y,z+5/6"}},
      {"19 0 2 2 120012 3 001212 0",
       {"x,y,z", "-x+1/2,-y,z+1/2", "-x,y+1/2,-z+1/2", "x+1/2,-y+1/2,-z"}},
  };
  // The order of the texts is part of the check. For 169, generator 51 with a shift of 1/6 gives
  // its powers in turn, z rising by 1/6 each time. For 19, the fourth operator is the product of
  // the two generators, with y - 1/2 brought back to y + 1/2.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.record);
    TCapturedMessages captured;
    TCrystal crystal;
    ASSERT_TRUE(crystal.GenerateSpcgrp(c.record));
    EXPECT_EQ(Texts(crystal), c.texts);
    EXPECT_TRUE(captured.messages.empty());
    // Texts and matrices describe the same operators.
    for (int i = 0; i < crystal.mNumSymops; ++i) {
      TMatrix fromText;
      ASSERT_TRUE(DecodeGeneralSymop(crystal.mSymopText[i].data(), &fromText));
      EXPECT_EQ(fromText, crystal.mSymops[i]) << crystal.mSymopText[i].data();
    }
  }
}

TEST(SpaceGroupGeneration, OneHundredNinetyTwoOperatorsAtMost) {
  TCapturedMessages captured;
  TCrystal crystal;
  // Fm-3m: two centring translations, the cubic rotations and the inversion.
  ASSERT_TRUE(crystal.GenerateSpcgrp("225 1 6 1 001212 1 120012 2 000000 3 000000 5 000000 "
                                     "13 000000 0"));
  // Four lattice translations times 24 rotations times 2 for the inversion make 192, exactly the
  // limit, which is still accepted.
  EXPECT_EQ(crystal.mNumSymops, 192);
  EXPECT_EQ(crystal.mCentrosymmetric, 1);
  std::string why;
  EXPECT_TRUE(SameOperatorSet(Operators(crystal), ReferenceGroup(225).operators, &why)) << why;

  // One more centring would need 384 operators: refused, the operators stay as they were.
  const auto before = Texts(crystal);
  EXPECT_FALSE(crystal.GenerateSpcgrp("1 1 7 1 001212 1 120012 1 000014 2 000000 3 000000 "
                                      "5 000000 13 000000 0"));
  EXPECT_EQ(Texts(crystal), before);
  ASSERT_EQ(captured.messages.size(), 1u);
  EXPECT_NE(captured.messages[0].find("more than 192"), std::string::npos);
}

TEST(SpaceGroupGeneration, AGeneratorThatNeverClosesIsRefused) {
  TCapturedMessages captured;
  TCrystal crystal;
  // A translation of 1/7 along z needs seven powers to come back to the identity.
  EXPECT_FALSE(crystal.GenerateSpcgrp("1 0 1 1 000017 0"));
  // A new crystal already holds one operator, and the refusal leaves it in place.
  EXPECT_EQ(crystal.mNumSymops, 1);
  ASSERT_EQ(captured.messages.size(), 1u);
  EXPECT_NE(captured.messages[0].find("six powers"), std::string::npos);
  // A fifth of a cell closes after five.
  EXPECT_TRUE(crystal.GenerateSpcgrp("1 0 1 1 000015 0"));
  EXPECT_EQ(crystal.mNumSymops, 5);
}

TEST(SpaceGroupGeneration, AlternativeSettingMovesEveryGenerator) {
  TCapturedMessages captured;
  // A record whose setting transformation shifts the origin by (1/4, 1/4, 1/4).
  const char* record = "2 0 1 25 000000 1 040201 141414";
  TCrystal standard;
  ASSERT_TRUE(standard.GenerateSpcgrp(record));
  EXPECT_EQ(Texts(standard), (std::vector<std::string>{"x,y,z", "-x,-y,-z"}));
  EXPECT_EQ(standard.mHasAlternateSetting, 1);

  // The same record now gives a different set. Inverting about 1/4 takes x to -(x - 1/4) + 1/4 =
  // -x + 1/2, and likewise for y and z.
  TCrystal shifted;
  shifted.mAlternateSetting = 1;
  ASSERT_TRUE(shifted.GenerateSpcgrp(record));
  // P·W·P⁻¹ with P = (I | 1/4): the inversion centre moves to (1/4, 1/4, 1/4).
  EXPECT_EQ(Texts(shifted), (std::vector<std::string>{"x,y,z", "-x+1/2,-y+1/2,-z+1/2"}));

  // A record without a setting transformation decodes unchanged.
  ASSERT_TRUE(shifted.GenerateSpcgrp("2 1 0 0"));
  EXPECT_EQ(Texts(shifted), (std::vector<std::string>{"x,y,z", "-x,-y,-z"}));
}

TEST(SpaceGroupGeneration, MissingTableOrBadNumberRefusesAndKeepsTheOperators) {
  TCapturedMessages captured;
  TCrystal crystal;
  // 0 and 231 lie just outside the valid numbers 1 to 230; each refusal reports one message.
  EXPECT_FALSE(crystal.AssembleSpacegroup(0));
  EXPECT_FALSE(crystal.AssembleSpacegroup(231));
  EXPECT_EQ(crystal.mNumSymops, 1);
  EXPECT_EQ(captured.messages.size(), 2u);
}

TEST(SpaceGroupGeneration, TransformGeneratorChangesTheSetting) {
  TCrystal crystal;
  // P exchanges a and b; the origin shifts by (1/4, 0, 0).
  crystal.mSettingMatrix = TMatrix();
  crystal.mSettingMatrix.m[0][1] = crystal.mSettingMatrix.m[1][0] = 1.0f;
  crystal.mSettingMatrix.m[2][2] = crystal.mSettingMatrix.m[3][3] = 1.0f;
  crystal.mSettingShift = TVector(0.25f, 0, 0, 0);
  TMatrix g;
  ASSERT_TRUE(DecodeGeneralSymop("-x,y+1/2,-z", &g));
  // Here t = (0, 1/2, 0) and s = (1/4, 0, 0). P t is (1/2, 0, 0); (W - I) s is (-1/2, 0, 0), which
  // P turns into (0, -1/2, 0), written as +1/2 on y. W' becomes diag(1, -1, -1).
  crystal.TransformGenerator(&g);
  // W' = P W P⁻¹ swaps the roles of x and y; t' = P t + P (W - I) s.
  EXPECT_EQ(EncodeGeneralSymop(&g), "x+1/2,-y+1/2,-z");
}

TEST(SpaceGroupGeneration, NewSymopAndIsIdentity) {
  TCrystal crystal;
  ASSERT_TRUE(crystal.GenerateSpcgrp("2 1 0 0"));
  TMatrix nearInversion = crystal.mSymops[1];
  nearInversion.m[0][3] = 0.0009f;
  // The second argument is how many leading operators to compare with. Against both, a shift of
  // 0.0009 counts as the stored inversion; against the identity alone, or against none, the matrix
  // is new.
  EXPECT_FALSE(crystal.NewSymop(&nearInversion, 2));
  EXPECT_TRUE(crystal.NewSymop(&nearInversion, 1));
  EXPECT_TRUE(crystal.NewSymop(&nearInversion, 0));
  TMatrix identity(1.0f);
  EXPECT_TRUE(crystal.IsIdentity(&identity));
  identity.m[0][3] = 1e-6f;
  // IsIdentity is far stricter than NewSymop: a shift of 1e-6 is already enough to fail.
  EXPECT_FALSE(crystal.IsIdentity(&identity));
}

// Every record of the bundled table, expanded by our code in both settings, gives the operator
// set of International Tables (the fixture is generated from gemmi's Hall-symbol table).
TEST(SpaceGroupTable, AllGroupsAndSettingsEqualInternationalTables) {
  // The table is part of the program: without it no space group can be built, so this fails.
  ASSERT_TRUE(GetSpaceGroupRecord(1)) << "the space-group table 'TEXT' 1000 is not bundled";
  TCapturedMessages captured;
  int compared = 0;
  for (const TReferenceGroup& reference : ReferenceGroups()) {
    SCOPED_TRACE(std::to_string(reference.number) + " setting " +
                 std::to_string(reference.setting) + " " + reference.symbol);
    TCrystal crystal;
    crystal.mAlternateSetting = reference.setting == 2 ? 1 : 0;
    ASSERT_TRUE(crystal.AssembleSpacegroup(static_cast<short>(reference.number)));
    // A record without a setting transformation decodes as the standard one without complaint, so
    // the flag shows that the second setting really came from the record.
    if (reference.setting == 2) {
      EXPECT_EQ(crystal.mHasAlternateSetting, 1);
    }
    std::string why;
    EXPECT_TRUE(SameOperatorSet(Operators(crystal), reference.operators, &why)) << why;
    ++compared;
  }
  // Guards against a short or empty reference list, with which the loop would pass while comparing
  // too little: 230 groups plus 31 second settings.
  EXPECT_EQ(compared, 230 + 31);
  EXPECT_TRUE(captured.messages.empty());
}
