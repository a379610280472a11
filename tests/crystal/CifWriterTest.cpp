/*
 * Builds crystals from known cell and basis values, turns them into CIF text and compares that
 * text byte for byte with stored golden files, which are then read back to a crystal of the same
 * group, cell and sites. A second group of checks pins single lines and title quoting on a minimal
 * crystal. The last drives the save command through a replaced file chooser, from cancel through
 * success to a path that cannot be opened. Messages are captured so that silence can be checked as
 * well as the report of a failure.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "crystal/CifStructureReader.h"
#include "crystal/CifWriter.h"
#include "crystal/TCrystal.h"
#include "tests/crystal/CrystalTestSupport.h"

namespace {

const std::string kCrystalData = std::string(QRVS_TEST_DATA_DIR) + "/crystal/";

// Two cases may share a name, and so the same reference sites, while title and golden tell them
// apart. The angles alpha and beta are not stored: BuildWritten passes 90 for both.
struct TWrittenStructure {
  const char* name;   // the sites file of tools/make_crystal_fixtures.py
  const char* title;
  const char* golden;
  int group;
  float a, b, c, gamma;
  std::vector<TAtom> basis;
};

// The published parameters that tools/make_crystal_fixtures.py gives gemmi (see its header for
// the sources).
std::vector<TWrittenStructure> WrittenStructures() {
  const auto B10 = [](TAtom a) {
    a.debyeWaller = 10.0f;
    return a;
  };
  return {
      {"NaCl", "NaCl", "NaCl.cif", 225, 5.6402f, 5.6402f, 5.6402f, 90,
       {MakeAtom(11, 0, 0, 0), MakeAtom(17, 0.5f, 0.5f, 0.5f)}},
      {"Si", "Si", "Si.cif", 227, 5.4309f, 5.4309f, 5.4309f, 90, {MakeAtom(14, 0, 0, 0)}},
      {"rutile", "rutile", "rutile.cif", 136, 4.5937f, 4.5937f, 2.9587f, 90,
       {MakeAtom(22, 0, 0, 0), MakeAtom(8, 0.30478f, 0.30478f, 0)}},
      {"quartz", "quartz", "quartz.cif", 154, 4.9134f, 4.9134f, 5.4052f, 120,
       {MakeAtom(14, 0.4697f, 0, 2 / 3.0f), MakeAtom(8, 0.4135f, 0.2669f, 0.1191f + 2 / 3.0f)}},
      {"corundum", "corundum", "corundum.cif", 167, 4.7589f, 4.7589f, 12.991f, 120,
       {MakeAtom(13, 0, 0, 0.35216f), MakeAtom(8, 0.30624f, 0, 0.25f)}},
      {"Si", "Si with blanks", "blank_title.cif", 227, 5.4309f, 5.4309f, 5.4309f, 90,
       {MakeAtom(14, 0, 0, 0)}},
      {"NaCl", "NaCl B10", "B10.cif", 225, 5.6402f, 5.6402f, 5.6402f, 90,
       {B10(MakeAtom(11, 0, 0, 0)), B10(MakeAtom(17, 0.5f, 0.5f, 0.5f))}},
  };
}

// The group is set last because SetSpacegroup generates the cell's atoms from the basis present at
// that moment. A failed ASSERT leaves just this helper; the calling test runs on with the trace
// naming the case.
void BuildWritten(const TWrittenStructure& s, TCrystal& c) {
  SetCell(c, s.a, s.b, s.c, 90, 90, s.gamma);
  SetBasis(c, s.basis);
  std::snprintf(c.mTitle.data(), c.mTitle.size(), "%s", s.title);
  ASSERT_TRUE(c.SetSpacegroup(static_cast<short>(s.group), false));
}

// Binary mode keeps line ends untranslated, so the comparison is byte for byte. A file that cannot
// be opened gives an empty string, which then fails the comparison.
std::string FileContents(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace

// The goldens in tests/data/crystal/cif_writer are checked by tools/make_crystal_fixtures.py with
// gemmi.read_small_structure (cell, group, sites). With QRVS_WRITE_GOLDENS set the test writes
// them anew instead of comparing.
TEST(CifWriter, WritesTheGoldensOfKnownStructures) {
  TCapturedMessages captured;
  // The variable counts as set whatever its value, even when empty.
  const bool write = std::getenv("QRVS_WRITE_GOLDENS") != nullptr;
  for (const TWrittenStructure& s : WrittenStructures()) {
    SCOPED_TRACE(s.golden);
    TCrystal c;
    BuildWritten(s, c);
    // The sites are compared before the mode is looked at, so a wrong crystal is reported when
    // goldens are being written too.
    EXPECT_TRUE(HasGemmiSites(c, s.name));
    const auto golden = std::filesystem::path(kCrystalData) / "cif_writer" / s.golden;
    if (write) {
      std::filesystem::create_directories(golden.parent_path());
      ASSERT_TRUE(WriteCifFile(c, golden));
      continue;
    }
    EXPECT_EQ(CifFileText(c), FileContents(golden));
    // What the writer wrote reads back through the CIF structure reader to the same crystal.
    const std::unique_ptr<TCrystal> back = ReadCifText(FileContents(golden), s.golden, *TCifDictionaries::Bundled());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->mSpaceGroup, s.group);
    EXPECT_EQ(back->mNumAtoms, c.mNumAtoms);
    // Lengths are written with four decimals, so rounding moves them by at most 0.00005, within
    // this tolerance.
    EXPECT_NEAR(back->mA, s.a, 1e-4f);
    EXPECT_NEAR(back->mC, s.c, 1e-4f);
    // The file holds U = B / 8π² with six decimals. B = 10 is written as 0.126651 and returns as
    // about 9.99996, well inside 1e-3.
    EXPECT_NEAR(back->mBasisAtoms[0].debyeWaller, c.mBasisAtoms[0].debyeWaller, 1e-3f);
    EXPECT_TRUE(HasGemmiSites(*back, s.name));
  }
  // The streamed front() is evaluated only when the expectation fails, and then the list has an
  // entry.
  EXPECT_TRUE(captured.messages.empty()) << captured.messages.front();
}

TEST(CifWriter, LinesOfASmallCrystal) {
  TCrystal c;  // a 4 Å cube, P1, one copper atom with B = 0.5 Å²
  std::snprintf(c.mTitle.data(), c.mTitle.size(), "quartz");
  // B = 1 gives U = 1 / 8π² = 0.012665, the value expected in the atom line below.
  c.mBasisAtoms[0].debyeWaller = 1.0f;
  const std::string text = CifFileText(c);
  // rfind with position 0 can match at the start alone, so a result of 0 means that the text
  // begins with this string.
  EXPECT_EQ(text.rfind("data_quartz\n\n_entry.id\tquartz\n\n\n_cell.entry_id\tquartz\n", 0), 0u);
  for (const char* line :
       {"\n_cell_length_a\t4.0000\n", "\n_cell_angle_gamma\t90.00\n", "\n_cell_volume\t64.00\n",
        "\n_symmetry_space_group_name_H-M\t'P 1'\n", "\n_symmetry_Int_Tables_number\t1\n\n",
        "\n_symmetry_equiv_pos_as_xyz\n1  'x,y,z'\n\n\n",
        "\n1  Cu1  Cu  0.000000  0.000000  0.000000  0.012665  Uiso  1.00\n\n\n"})
    EXPECT_NE(text.find(line), std::string::npos) << line;

  // No title: a block name all the same, and unknown ids.
  c.mTitle[0] = '\0';
  EXPECT_EQ(CifFileText(c).rfind("data_untitled\n\n_entry.id\t?\n", 0), 0u);
  // Quotes that a blank would close are avoided.
  std::snprintf(c.mTitle.data(), c.mTitle.size(), "it's 'x' here");
  // The block name takes underscores for blanks, while the id keeps the title. The quote after x
  // is followed by a blank and would end a single-quoted value, hence the double quotes.
  EXPECT_EQ(CifFileText(c).rfind("data_it's_'x'_here\n\n_entry.id\t\"it's 'x' here\"\n", 0), 0u);
  std::snprintf(c.mTitle.data(), c.mTitle.size(), "_a");
  // A bare value with a leading underscore would read as a CIF data name, so it is quoted.
  EXPECT_EQ(CifFileText(c).rfind("data__a\n\n_entry.id\t'_a'\n", 0), 0u);
  // A title of any length is written whole.
  const std::string longTitle(250, 'q');
  // snprintf cuts at the array size, so this check also needs mTitle to hold 250 characters and
  // the terminator.
  std::snprintf(c.mTitle.data(), c.mTitle.size(), "%s", longTitle.c_str());
  EXPECT_NE(CifFileText(c).find("\n_symmetry.entry_id\t" + longTitle + "\n"), std::string::npos);
}

TEST(CifWriter, SaveAskedForCancelledAndFailed) {
  const auto folder = std::filesystem::temp_directory_path() / "qrvs-cif-writer";
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  TCapturedMessages captured;
  std::string prompt, defaultName;
  // The hook captures this by reference: assigning it between calls changes the next reply, and
  // the initial empty value stands for a cancelled dialog.
  std::optional<std::filesystem::path> answer;
  TCrystalUserHooks hooks;
  hooks.chooseSaveFile = [&](std::string_view p, std::string_view d) {
    prompt = p;
    defaultName = d;
    return answer;
  };
  const TCrystalUserHooks previous = InstallCrystalUserHooks(hooks);
  TCrystal c;
  std::snprintf(c.mTitle.data(), c.mTitle.size(), "quartz");

  EXPECT_EQ(c.CreateCifFile(), 0);
  EXPECT_EQ(prompt, "Save As CIF File:");
  EXPECT_EQ(defaultName, "quartz.cif");
  EXPECT_TRUE(std::filesystem::is_empty(folder));

  answer = folder / "quartz.cif";
  EXPECT_EQ(c.CreateCifFile(), 1);
  EXPECT_EQ(FileContents(folder / "quartz.cif"), CifFileText(c));

  // The parent folder does not exist and is not created by the save, so the file cannot be opened.
  answer = folder / "missing" / "quartz.cif";
  EXPECT_EQ(c.CreateCifFile(), 0);
  // One message after three calls shows that the cancelled and the successful save reported
  // nothing.
  ASSERT_EQ(captured.messages.size(), 1u);
  EXPECT_NE(captured.messages[0].find("missing/quartz.cif"), std::string::npos);
  // The one entry is the earlier quartz.cif; the failed save left nothing beside it.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder),
                          std::filesystem::directory_iterator()),
            1);
  InstallCrystalUserHooks(previous);
  std::filesystem::remove_all(folder);
}
