// Writing crystals as ".at" and CIF files: golden files for the hexagonal and origin-choice
// suffixes, an atom of occupancy 0 and a P1 cell from space group 227; every ".at" read back by
// QuorvalisX's reader and the builder's with the same cell, group and atoms; failures that name
// the file and keep the old one; sub-slice files.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "builder/StructureReading.h"
#include "builder/StructureWriting.h"
#include "builder/SubSlices.h"
#include "document/StructureFile.h"
#include "platform/FileReplace.h"
#include "numeric/Rounding.h"
#include "specimen/TQuorvalisDataRec.h"
#include "tests/builder/BuilderTestSupport.h"

namespace qrvs::builder::test {
namespace {

namespace fs = std::filesystem;

std::string Contents(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

class WritingTest : public ::testing::Test {
protected:
  void SetUp() override {
    mFolder = fs::temp_directory_path() / ("builder-writing-" + std::to_string(::getpid()));
    fs::create_directories(mFolder);
    s.state.hooks.chooseSaveFile = [this](std::string_view prompt, std::string_view proposed)
        -> std::optional<fs::path> {
      prompts.emplace_back(prompt);
      proposals.emplace_back(proposed);
      if (answer.empty()) return std::nullopt;
      return mFolder / answer;
    };
  }
  void TearDown() override { fs::remove_all(mFolder); }

  Xtal& Open(const fs::path& file, TCrystalId id = TCrystalId::A) {
    EXPECT_EQ(OpenStructFile(s.state, id, file), TOpenResult::kOpened) << ::testing::PrintToString(s.messages);
    return s.state.Slot(id).xtal;
  }

  TCapturedState s;
  fs::path mFolder;
  std::string answer;
  std::vector<std::string> prompts, proposals;
};

// QuorvalisX's reader and the builder's give the same cell, group and atoms as the crystal.
void ExpectReadsBack(TCapturedState& s, const fs::path& file, const Xtal& written, bool p1) {
  TQuorvalisDataRec record;
  ASSERT_TRUE(ReadStructureFileText(Contents(file), record)) << file;
  const TStructureRecord& r = record.mStructure;
  EXPECT_NEAR(r.a, written.a, 1e-5f);
  EXPECT_NEAR(r.gamma, RadToDegree(written.gamma), 1e-4f);
  EXPECT_EQ(r.spaceGroup, p1 ? 1 : written.spaceGroup);
  // The default file parameters' defocus, an underfocus of 600 Å, is the focus QuorvalisX reads
  // (negative for underfocus, as its own new documents have it).
  EXPECT_EQ(s.state.preference.defocus, -600.0f);
  EXPECT_EQ(record.mFocus, s.state.preference.defocus);
  const std::vector<AtomRec>& atoms = p1 ? written.atoms : written.basis;
  long positive = std::count_if(atoms.begin(), atoms.end(), [](const AtomRec& a) { return a.occupancy > 0; });
  EXPECT_EQ(r.numBasisAtoms, positive);
  TCapturedState other;
  ASSERT_EQ(OpenStructFile(other.state, TCrystalId::C, file), TOpenResult::kOpened)
      << ::testing::PrintToString(other.messages);
  const Xtal& back = other.state.Slot(TCrystalId::C).xtal;
  EXPECT_EQ(back.spaceGroup, p1 ? 1 : written.spaceGroup);
  EXPECT_EQ(back.numBasis(), positive);
  EXPECT_EQ(back.hexagonalAxes, p1 ? false : written.hexagonalAxes);
  EXPECT_EQ(back.originChoice2, p1 ? false : written.originChoice2);
}

TEST_F(WritingTest, GoldenFilesReadBackEverywhere) {
  struct TCase {
    const char* source;
    bool hexagonal, choice2, p1;
    const char* golden;
  } cases[] = {
      {"files/quartz.at", true, false, false, "quartz_h"},
      {"files/Si.at", false, true, false, "Si_2"},
      {"files/Si.at", false, false, true, "Si_P1"},
      {"files/rutile.at", false, false, false, "rutile_occupancy0"},
  };
  for (const TCase& c : cases) {
    Xtal& x = Open(DataFile(c.source));
    x.hexagonalAxes = c.hexagonal;
    x.originChoice2 = c.choice2;
    if (std::string(c.golden) == "rutile_occupancy0") x.basis[1].occupancy = 0;
    answer = std::string(c.golden);  // no extension: ".at" is added
    ASSERT_EQ(WriteXtalToFile(s.state, TCrystalId::A, c.p1), TWriteResult::kSaved);
    const fs::path at = mFolder / (answer + ".at");
    EXPECT_EQ(x.file, at);
    EXPECT_EQ(Contents(at), Contents(DataFile(std::string("golden/") + c.golden + ".at"))) << c.golden;
    ExpectReadsBack(s, at, x, c.p1);
    answer = std::string(c.golden) + ".cif";
    ASSERT_EQ(WriteXtalToCIFFile(s.state, TCrystalId::A, c.p1), TWriteResult::kSaved);
    EXPECT_EQ(x.file, at);  // the CIF does not become the crystal's file
    EXPECT_EQ(Contents(mFolder / answer), Contents(DataFile(std::string("golden/") + c.golden + ".cif"))) << c.golden;
    // The CIF opens again with the same unit cell.
    TCapturedState other;
    ASSERT_EQ(OpenStructFile(other.state, TCrystalId::D, mFolder / answer), TOpenResult::kOpened);
    long positive = std::count_if(x.atoms.begin(), x.atoms.end(), [](const AtomRec& a) { return a.occupancy > 0; });
    if (std::string(c.golden) != "rutile_occupancy0") {
      EXPECT_EQ(other.state.Slot(TCrystalId::D).xtal.numAtoms(), positive);
    }
  }
  // Space group 227 in P1: the 8 atoms of the cell (read back above) and one
  // operator; the crystal keeps its basis, operators and types.
  const Xtal& si = Open(DataFile("files/Si.at"));
  const Xtal before = si;
  answer = "again";
  ASSERT_EQ(WriteXtalToFile(s.state, TCrystalId::A, true), TWriteResult::kSaved);
  EXPECT_EQ(si.numBasis(), 1);
  EXPECT_EQ(si.numSymops(), 192);
  for (int k = 0; k < si.numAtoms(); ++k) EXPECT_EQ(si.atoms[k].type, before.atoms[k].type);
}

TEST_F(WritingTest, SaveProposalsAndNames) {
  const fs::path source = mFolder / "si.at";
  fs::copy_file(DataFile("files/Si.at"), source);
  Xtal& x = Open(source);
  s.state.Slot(TCrystalId::A).needsToBeSaved = true;
  // Save writes to the crystal's own file without asking.
  EXPECT_EQ(SaveXtal(s.state, TCrystalId::A, false), TWriteResult::kSaved);
  EXPECT_TRUE(prompts.empty());
  EXPECT_FALSE(s.state.Slot(TCrystalId::A).needsToBeSaved);
  // Save As proposes si.at beside it; CIF proposes si.cif and names its block si.
  answer.clear();
  EXPECT_EQ(WriteXtalToFile(s.state, TCrystalId::A, false), TWriteResult::kCancelled);
  EXPECT_EQ(proposals.back(), (mFolder / "si.at").string());
  answer = "si.cif";
  EXPECT_EQ(WriteXtalToCIFFile(s.state, TCrystalId::A, false), TWriteResult::kSaved);
  EXPECT_EQ(proposals.back(), (mFolder / "si.cif").string());
  EXPECT_EQ(Contents(mFolder / "si.cif").rfind("data_si\n", 0), 0u);
  EXPECT_EQ(AdjustFileName("quartz"), "quartz.at");
  EXPECT_EQ(AdjustFileName("quartz.txt"), "quartz.txt");
  EXPECT_EQ(x.file, source);
  // The .at file ends in "0.00" without a line end.
  const std::string text = Contents(source);
  EXPECT_EQ(text.substr(text.size() - 7), "\n1\n0.00");
}

TEST_F(WritingTest, ACrystalFromAnotherFormatIsSavedAsAStructureFileBesideIt) {
  // A crystal read from a CIF: Save and Save As both propose the structure file's name and
  // leave the CIF as it was.
  const fs::path cif = mFolder / "SrTiO3.cif";
  answer = "SrTiO3.cif";
  Open(DataFile("files/Si.at"));
  ASSERT_EQ(WriteXtalToCIFFile(s.state, TCrystalId::A, false), TWriteResult::kSaved);
  const std::string cifText = Contents(cif);
  Xtal& x = Open(cif);
  ASSERT_EQ(x.file, cif);
  for (const bool saveAs : {true, false}) {
    SCOPED_TRACE(saveAs ? "Save As" : "Save");
    answer.clear();
    EXPECT_EQ(saveAs ? WriteXtalToFile(s.state, TCrystalId::A, false) : SaveXtal(s.state, TCrystalId::A, false),
              TWriteResult::kCancelled);
    EXPECT_EQ(proposals.back(), (mFolder / "SrTiO3.at").string());
    EXPECT_EQ(Contents(cif), cifText);
  }
  answer = "SrTiO3.at";
  ASSERT_EQ(SaveXtal(s.state, TCrystalId::A, false), TWriteResult::kSaved);
  EXPECT_EQ(x.file, mFolder / "SrTiO3.at");
  EXPECT_EQ(Contents(cif), cifText);
  ExpectReadsBack(s, x.file, x, false);

  // A CIF written under a structure file's name with ".cif" added proposes that name, not one
  // with a second ".at".
  fs::copy_file(cif, mFolder / "cu110_cell.at.cif");
  Open(mFolder / "cu110_cell.at.cif");
  answer.clear();
  EXPECT_EQ(WriteXtalToFile(s.state, TCrystalId::A, false), TWriteResult::kCancelled);
  EXPECT_EQ(proposals.back(), (mFolder / "cu110_cell.at").string());
}

TEST_F(WritingTest, AFailedWriteNamesTheFileAndKeepsTheOldOne) {
  const fs::path target = mFolder / "kept.at";
  std::ofstream(target) << "old contents";
  // The temporary beside the file cannot be made.
  fs::create_directory(platform::ReplacementFileFor(target));
  Open(DataFile("files/quartz.at"));
  s.state.Slot(TCrystalId::A).needsToBeSaved = true;
  answer = "kept.at";
  EXPECT_EQ(WriteXtalToFile(s.state, TCrystalId::A, false), TWriteResult::kFailed);
  EXPECT_EQ(Contents(target), "old contents");
  ASSERT_FALSE(s.messages.empty());
  EXPECT_NE(s.messages.back().find(target.string()), std::string::npos);
  EXPECT_TRUE(s.state.Slot(TCrystalId::A).needsToBeSaved);
  EXPECT_EQ(s.state.Slot(TCrystalId::A).xtal.file, DataFile("files/quartz.at"));
}

TEST_F(WritingTest, TheUserCellAsAP1Cif) {
  s.state.view.ucellDefined = true;
  UCellRec& u = s.state.uCell;
  u.aLength = 4, u.bLength = 5, u.cLength = 6, u.gamma = 120;
  u.atoms = {Atom(29, 0.1f, 0.2f, 0.3f, 0.5f), Atom(8, 0.6f, 0.7f, 0.8f)};
  u.numTypes = 2;
  answer = "cell.cif";
  ASSERT_EQ(WriteCIFFFile(s.state), TWriteResult::kSaved);
  EXPECT_EQ(proposals.back(), "untitled.cif");
  ASSERT_EQ(OpenStructFile(s.state, TCrystalId::B, mFolder / "cell.cif"), TOpenResult::kOpened);
  const Xtal& x = s.state.Slot(TCrystalId::B).xtal;
  EXPECT_EQ(x.spaceGroup, 1);
  EXPECT_FLOAT_EQ(x.b, 5.0f);
  EXPECT_NEAR(RadToDegree(x.gamma), 120.0f, 1e-4f);
  ASSERT_EQ(x.numBasis(), 2);
  EXPECT_FLOAT_EQ(x.basis[0].occupancy, 0.5f);
  s.state.view.ucellDefined = false;
  EXPECT_EQ(WriteCIFFFile(s.state), TWriteResult::kCancelled);
}

TEST_F(WritingTest, MicroscopeNameIsOneWord) {
  Open(DataFile("files/Si.at"));
  std::snprintf(s.state.preference.microscopeName.data(), 16, "%s", "Lab 200 kV");
  const std::string text = XtalStructureFileText(s.state.preference, s.state.Slot(TCrystalId::A).xtal, false);
  EXPECT_NE(text.find("\nLab_200_kV 1.200000 "), std::string::npos);
}

class SubSliceTest : public WritingTest {
protected:
  void Cell10() {
    s.state.view.ucellDefined = true;
    UCellRec& u = s.state.uCell;
    u.aLength = 4, u.bLength = 4, u.cLength = 10;
    u.atoms = {Atom(29, 0.5f, 0.5f, 0.49995f), Atom(8, 0.1f, 0.2f, 0.25f), Atom(29, 0, 0, 0.75f),
               Atom(29, 0, 0, 1.0f)};
    u.numTypes = 2;
  }
};

TEST_F(SubSliceTest, TwoSlicesOfATenAngstromCell) {
  Cell10();
  answer = "cell.at";
  ASSERT_EQ(SubSliceCell(s.state, "2"), TWriteResult::kSaved);
  // 0.49995 lies 0.0005 Å below the boundary: moved onto it, into slice 1 at z = 0.
  EXPECT_FLOAT_EQ(s.state.uCell.atoms[0].z, 0.5f);
  long total = 0;
  for (int i = 0; i < 2; ++i) {
    const fs::path file = mFolder / ("cell.at-" + std::to_string(i) + ".at");
    TQuorvalisDataRec record;
    ASSERT_TRUE(ReadStructureFileText(Contents(file), record)) << file;
    EXPECT_FLOAT_EQ(record.mStructure.c, 5.0f);
    total += record.mStructure.numBasisAtoms;
    for (const TAtom& a : record.mStructure.atoms) {
      EXPECT_GE(a.z, 0.0f);
      EXPECT_LT(a.z, 1.0f);
      if (a.atomicNumber == 8) {
        EXPECT_EQ(i, 0);
        EXPECT_FLOAT_EQ(a.z, 0.5f);
      }
      if (a.atomicNumber == 29 && a.x == 0.5f) {
        EXPECT_EQ(i, 1);
        EXPECT_FLOAT_EQ(a.z, 0.0f);
      }
    }
  }
  // The slices hold every atom of the cell but the one at z = 1, which is counted.
  EXPECT_EQ(total, 3);
  ASSERT_FALSE(s.messages.empty());
  EXPECT_NE(s.messages.back().find("1 atom lies"), std::string::npos);
  EXPECT_FALSE(fs::exists(mFolder / "cell.at-2.at"));
}

TEST_F(SubSliceTest, OneSliceAndRefusedCounts) {
  Cell10();
  s.state.uCell.atoms.pop_back();
  answer = "base";
  ASSERT_EQ(SubSliceCell(s.state, "1"), TWriteResult::kSaved);
  TQuorvalisDataRec record;
  ASSERT_TRUE(ReadStructureFileText(Contents(mFolder / "base-0.at"), record));
  EXPECT_EQ(record.mStructure.numBasisAtoms, 3);
  EXPECT_FLOAT_EQ(record.mStructure.c, 10.0f);
  EXPECT_EQ(Contents(mFolder / "base-0.at").rfind("Created Data\n1\n", 0), 0u);
  const std::string slices = "The number of slices must be 1 to 32767";
  for (const auto& [text, refusal] : {std::pair<const char*, std::string>{"0", slices},
                                      {"-3", slices},
                                      {"abc", "\"abc\" is not a number"},
                                      {"40000", slices}}) {
    s.messages.clear();
    EXPECT_EQ(SubSliceCell(s.state, text), TWriteResult::kFailed) << text;
    ASSERT_EQ(s.messages.size(), 1u) << text;
    EXPECT_EQ(s.messages[0], refusal);
  }
}

}  // namespace
}  // namespace qrvs::builder::test
