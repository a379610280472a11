#include <unistd.h>
#include "crystal/ElementData.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "crystal/TAtom.h"
#include "crystal/TAtomList.h"
#include "crystal/CrystalUserHooks.h"
#include "platform/Resources.h"

namespace {

// Writes the text to a temporary atom data file, loads it into empty element tables, and
// restores the tables afterwards.
class AtomDataFile : public ::testing::Test {
protected:
  void SetUp() override {
    std::copy(std::begin(gCovRad), std::end(gCovRad), mSavedRadii.begin());
    std::copy(std::begin(gColors), std::end(gColors), mSavedColors.begin());
    ClearAtomDataList();
    mPath = std::filesystem::temp_directory_path() /
            ("CovalentRadii-" + std::to_string(::getpid()) +
             "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".txt");
  }
  void TearDown() override {
    ClearAtomDataList();
    std::copy(mSavedRadii.begin(), mSavedRadii.end(), std::begin(gCovRad));
    std::copy(mSavedColors.begin(), mSavedColors.end(), std::begin(gColors));
    std::filesystem::remove(mPath);
  }
  void Load(const std::string& text) {
    std::ofstream(mPath, std::ios::binary) << text;
    ASSERT_TRUE(LoadAtomDataFile(mPath));
  }

  std::filesystem::path mPath;
  std::array<float, kNumElements> mSavedRadii{};
  std::array<platform::RGBColor, kNumElements> mSavedColors{};
};

}  // namespace

TEST(ElementTable, HoldsNinetyEightElementsInOrder) {
  EXPECT_STREQ(chemsymb[0], "H");
  EXPECT_STREQ(chemsymb[13], "Si");
  EXPECT_STREQ(chemsymb[28], "Cu");
  EXPECT_STREQ(chemsymb[91], "U");
  EXPECT_STREQ(chemsymb[97], "Cf");
  EXPECT_EQ(ElementSymbol(98), chemsymb[97]);
  EXPECT_EQ(ElementSymbol(0), nullptr);
  EXPECT_EQ(ElementSymbol(99), nullptr);
}

TEST(ElementTable, AtomnoReadsTheLeadingLetters) {
  const struct {
    const char* label;
    int z;
  } cases[] = {{"C", 6},   {"Ca", 20},  {"Cu", 29}, {"cu", 29}, {"CU", 29}, {"Cu2+", 29},
               {"Si1", 14}, {"O2-", 8}, {"", -1},   {"1Cu", -1}, {"Np", -1}, {"HOH", 67},
               {"U", 92},   {"Xx", -1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(atomno(c.label), c.z);
  }
  EXPECT_EQ(atomno(nullptr), -1);
}

TEST_F(AtomDataFile, ReadsLinesUntilTheFirstMalformedOne) {
  Load("\n  Si 1.11 0.5 0.5 1.0\r\n\nO 0.66 1 0 0\r"
       "C 0.76 0 0 0\nN 0.71 0 0 1\nCl 1.02 0 1 0\nF 0.57 0.2\nB 0.84 0 0 0\n");
  EXPECT_EQ(gAtomDataList.GetCount(), 5);
  EXPECT_FLOAT_EQ(gCovRad[13], 1.11f);
  EXPECT_FLOAT_EQ(gCovRad[16], 1.02f);
  EXPECT_FLOAT_EQ(atomicRadius(14), 1.11f);
  EXPECT_FLOAT_EQ(atomicRadius(5), 1.0f);  // boron came after the bad line
}

TEST_F(AtomDataFile, AFirstLineWithoutAllValuesLoadsNothing) {
  gCovRad[7] = 0.3f;
  Load("O 0.66 1 0\nC 0.76 0 0 0\n");
  EXPECT_EQ(gAtomDataList.GetCount(), 0);
  EXPECT_FLOAT_EQ(gCovRad[7], 0.3f);
  EXPECT_FLOAT_EQ(atomicRadius("O"), 1.0f);
}

TEST_F(AtomDataFile, ColoursAreTruncatedFractionsOf65535) {
  Load("Cu2+ 0.73 1 0.5 0\nFe 1.32 1.5 -0.2 0.25\n");
  EXPECT_FLOAT_EQ(gCovRad[28], 0.73f);
  EXPECT_EQ(gColors[28], (platform::RGBColor{65535, 32767, 0}));
  // Fractions outside 0..1 are clamped.
  EXPECT_EQ(gColors[25], (platform::RGBColor{65535, 0, 16383}));
  // The list knows the entry only under its full text.
  EXPECT_FLOAT_EQ(atomicRadius(29), 1.0f);
  EXPECT_FLOAT_EQ(atomicRadius("cu2+"), 0.73f);
}

TEST_F(AtomDataFile, TheTablesTakeTheLastLineAndTheLookUpsTheFirst) {
  Load("O 0.66 1 0 0\nO 0.70 0 1 0\ncu 1.32 0.8 0.5 0.2\n");
  EXPECT_FLOAT_EQ(gCovRad[7], 0.70f);
  EXPECT_FLOAT_EQ(atomicRadius(8), 0.66f);

  TAtom oxygen;
  oxygen.SetElement(8);
  EXPECT_EQ(SetAtomColorAndRadius(&oxygen), 1);
  EXPECT_FLOAT_EQ(oxygen.radius, 0.66f);
  EXPECT_EQ(oxygen.color, (platform::RGBColor{65535, 0, 0}));

  TAtom copper;  // a default atom is copper; "cu" matches it regardless of case
  EXPECT_EQ(SetAtomColorAndRadius(&copper), 1);
  EXPECT_FLOAT_EQ(copper.radius, 1.32f);

  TAtom carbon;
  carbon.SetElement(6);
  carbon.radius = 9.0f;
  EXPECT_EQ(SetAtomColorAndRadius(&carbon), 0);
  EXPECT_FLOAT_EQ(carbon.radius, 9.0f);
}

TEST_F(AtomDataFile, RefusesOverlongAndUnknownSymbolsWithoutTouchingTheTables) {
  const auto saved = mSavedRadii;
  Load("Abcdefghij 2.5 0 0 0\nXx 3.0 0 0 0\nNp 1.9 0 0 0\nC 0.76 0 0 0\n");
  // The overlong symbol is skipped; the unknown ones stay in the list only (Np lies beyond the
  // 92 elements whose symbols name table entries).
  EXPECT_EQ(gAtomDataList.GetCount(), 3);
  EXPECT_FLOAT_EQ(atomicRadius("Xx"), 3.0f);
  EXPECT_FLOAT_EQ(atomicRadius(93), 1.9f);
  EXPECT_FLOAT_EQ(gCovRad[92], saved[92]);
  EXPECT_FLOAT_EQ(gCovRad[5], 0.76f);
  EXPECT_FLOAT_EQ(atomicRadius(0), 1.0f);
  EXPECT_FLOAT_EQ(atomicRadius(99), 1.0f);
}

TEST_F(AtomDataFile, ASymbolHoldingAZeroByteIsRefused) {
  // Such a symbol would read as a shorter one: "" matching an atom without a symbol, or "Cu"
  // setting copper from a line that names something else.
  const auto saved = mSavedRadii;
  LoadAtomData(std::string_view("\0 2 0 0 0\nCu\0x 1.9 0 0 0\nO 0.66 1 0 0\n", 38));
  ASSERT_EQ(gAtomDataList.GetCount(), 1);
  EXPECT_STREQ(gAtomDataList.GetEntry(0)->symbol, "O");
  EXPECT_FLOAT_EQ(gCovRad[28], saved[28]);
  EXPECT_FLOAT_EQ(atomicRadius(""), 1.0f);
}

TEST_F(AtomDataFile, AMissingFileLoadsNothing) {
  EXPECT_FALSE(LoadAtomDataFile(mPath / "absent"));
  EXPECT_EQ(gAtomDataList.GetCount(), 0);
}

TEST(ElementTable, ADefaultAtomTakesTheCurrentCopperRadius) {
  const float saved = gCovRad[28];
  gCovRad[28] = 1.5f;
  TAtom atom;
  EXPECT_EQ(atom.symbol, chemsymb[28]);
  EXPECT_EQ(atom.atomicNumber, 29);
  EXPECT_FLOAT_EQ(atom.radius, 1.5f);
  EXPECT_EQ(atom.color, (platform::RGBColor{65535, 65535, 65535}));
  gCovRad[28] = saved;
  EXPECT_FALSE(atom.SetElement(0));
  EXPECT_FALSE(atom.SetElement(99));
  EXPECT_EQ(atom.atomicNumber, 29);
}

TEST(ElementTable, DestroyingAnAtomListDetachesItFromThePalette) {
  std::vector<TAtomList*> removed;
  TCrystalUserHooks hooks;
  hooks.removeAtomWindowList = [&](TAtomList* list) { removed.push_back(list); };
  const TCrystalUserHooks previous = InstallCrystalUserHooks(hooks);
  TAtomList* shown = nullptr;
  {
    TAtomList empty(0);
    EXPECT_EQ(empty.count(), 0);
    TAtomList two(2);
    EXPECT_EQ(two.count(), 2);
    shown = &two;
  }
  InstallCrystalUserHooks(previous);
  ASSERT_EQ(removed.size(), 2u);
  EXPECT_EQ(removed[0], shown);
}

TEST(ListArray, ScansInInsertionOrderAndDeletesByPositionOrPointer) {
  TListArray<int> list;
  EXPECT_EQ(list.GetEntry(0), nullptr);
  for (int v : {10, 11, 12, 13}) list.AddEntry(new int(v));
  for (long k = 0; k < 4; ++k) EXPECT_EQ(*list.GetEntry(k), 10 + k);
  EXPECT_EQ(list.GetEntry(4), nullptr);
  EXPECT_EQ(list.GetEntry(-1), nullptr);
  EXPECT_EQ(*list.GetEntry(2), 12);  // a jump walks from the head
  EXPECT_EQ(*list.GetEntry(3), 13);
  EXPECT_EQ(*list.GetEntry(0), 10);

  EXPECT_TRUE(list.DeleteEntry(list.GetEntry(0)));  // head
  EXPECT_TRUE(list.DeleteEntry(list.GetEntry(2)));  // tail
  EXPECT_EQ(list.GetCount(), 2);
  EXPECT_EQ(*list.GetEntry(0), 11);
  int stranger = 11;
  EXPECT_FALSE(list.DeleteEntry(&stranger));
  EXPECT_TRUE(list.DeleteEntry(list.GetEntry(1)));
  EXPECT_TRUE(list.DeleteEntry(list.GetEntry(0)));
  EXPECT_EQ(list.GetCount(), 0);
  EXPECT_EQ(list.GetEntry(0), nullptr);
  list.AddEntry(new int(7));
  EXPECT_EQ(*list.GetEntry(0), 7);
}

// The atom data file that comes with the program: covalent radii of Cordero et al., Dalton Trans.
// (2008) 2832 (C sp3 0.76 Å, Si 1.11 Å, Cu 1.32 Å).
TEST_F(AtomDataFile, TheBundledFileHoldsPublishedRadii) {
  // The file is part of the program: without it the program has no radii, so this fails.
  ASSERT_TRUE(std::filesystem::exists(platform::ResourceDirectory() / "CovalentRadii.txt"))
      << "CovalentRadii.txt is not bundled in " << platform::ResourceDirectory();
  LoadAtomDataFile();
  EXPECT_GE(gAtomDataList.GetCount(), 92);
  EXPECT_NEAR(atomicRadius(6), 0.76f, 0.005f);
  EXPECT_NEAR(atomicRadius(14), 1.11f, 0.005f);
  EXPECT_NEAR(atomicRadius(29), 1.32f, 0.005f);
  EXPECT_NEAR(gCovRad[13], 1.11f, 0.005f);
}
