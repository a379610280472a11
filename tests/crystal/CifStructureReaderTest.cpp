/*
 * Feeds CIF text to the structure reader and compares the crystals, warnings and refusals that
 * come back with known values. Most tests go through ReadCif, which reads with the bundled
 * dictionaries and returns the crystal together with what was told during the reading; a refused
 * text gives a null crystal and its reason as the one message. Small texts are put together from a
 * common cell and atom list, so that a case differs from its neighbours by a few items. The
 * file-based test works in a temporary folder, and the last test stops at the structure records,
 * before a crystal is made, to compare two dictionaries.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "crystal/CifStructureReader.h"
#include "crystal/TCrystal.h"
#include "numeric/Rounding.h"
#include "tests/crystal/CrystalTestSupport.h"

namespace {

const std::filesystem::path kCrystalFixtures = std::filesystem::path(QRVS_TEST_DATA_DIR) / "crystal";

// The bundled dictionaries, read once for all tests.
TCifDictionaries& Dictionaries() { return *TCifDictionaries::Bundled(); }

// The outcome of one reading, detached from the capture that collected it. The crystal is null
// when the text was refused, and the reason then stands in messages; warnings about a text that
// was read stand there too.
struct TCifRead {
  std::unique_ptr<TCrystal> crystal;
  std::vector<std::string> messages;
  std::vector<std::string> alerts;  // the site alerts
};

// The capture is made before the reading so that what the reader tells lands in it, and both lists
// are copied out because the capture ends with this function. The title does not select a file: it
// is the name that the messages and the crystal's info text carry.
TCifRead ReadCif(const std::string& text, const std::string& title = "test.cif") {
  TCapturedMessages captured;
  TCifRead read;
  read.crystal = ReadCifText(text, title, Dictionaries());
  read.messages = captured.messages;
  read.alerts = captured.alerts;
  return read;
}

// Opened in binary so that the line ends reach the reader as they are stored. A file that cannot
// be opened gives an empty string and no error here; the failure shows only when the text is read.
std::string Slurp(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace

// The CIFs of tools/make_crystal_fixtures.py, read here, give gemmi's unit-cell sites.
TEST(CifStructureReader, ReadsTextbookStructuresToGemmisSites) {
  struct Case {
    const char* name;
    // The space group's number, and the atoms of the whole cell after the operators have acted:
    // for NaCl 4 Na + 4 Cl = 8, not the atoms listed in the file.
    int group, atoms;
  };
  for (const Case& k : {Case{"NaCl", 225, 8}, Case{"Si", 227, 8}, Case{"rutile", 136, 6},
                        Case{"quartz", 154, 9}, Case{"corundum", 167, 30}}) {
    // Core-CIF names (_cell_length_a) reach the mmCIF items through the dictionary's aliases.
    for (const char* naming : {"_mmcif", ""}) {
      SCOPED_TRACE(std::string(k.name) + naming);
      // The suffix picks the file (NaCl_mmcif.cif or NaCl.cif) but is left out of the title, so
      // both namings are read under one name and must meet the same expectations.
      const TCifRead read = ReadCif(Slurp(kCrystalFixtures / "structures" / (std::string(k.name) + naming + ".cif")),
                                    std::string(k.name) + ".cif");
      // The failure text is chosen with care for an empty list, since a null crystal need not have
      // left a message and messages[0] would then be out of range. The next expectation needs no
      // such choice: its text is evaluated only when it fails, which means that a message exists.
      ASSERT_TRUE(read.crystal) << (read.messages.empty() ? "" : read.messages[0]);
      EXPECT_TRUE(read.messages.empty()) << read.messages[0];
      EXPECT_EQ(read.crystal->mSpaceGroup, k.group);
      EXPECT_EQ(read.crystal->mNumAtoms, k.atoms);
      EXPECT_TRUE(HasGemmiSites(*read.crystal, k.name));
      // U = 0.0063 Å² of the fixtures as B = 8π²U.
      EXPECT_NEAR(read.crystal->mBasisAtoms[0].debyeWaller, 0.0063 * 78.956835, 1e-5);
    }
  }
}

// CIF files written by gemmi (tools/make_cif_setting_fixtures.py): the group is found from a
// symbol written in another setting (P b n m, P 21/n), with an origin or axes suffix (R -3 m:H),
// in the older style without the bar (F m 3 m), or, without a symbol, from the operators, which
// also tell the table's origin choice (F d -3 m with the operators of origin choice 2); the atoms
// are gemmi's count for the cell; Fe and Co sharing a site at half occupancy are both kept.
TEST(CifStructureReader, SpaceGroupsOfOtherSettingsStylesAndOperators) {
  const auto folder = kCrystalFixtures / "cif_settings";
  std::ifstream expected(folder / "expected.txt");
  // Without this check a list that cannot be opened would give no lines, the loop would not run
  // and the test would pass having read nothing.
  ASSERT_TRUE(expected);
  std::string name;
  int number = 0, setting = 0, atoms = 0;
  for (std::string line; std::getline(expected, line);) {
    if (line.empty() || line[0] == '#') continue;
    // Four fields separated by blanks: the file's name without .cif, the group's number, the
    // setting and the atom count. A name therefore cannot contain a blank.
    std::istringstream(line) >> name >> number >> setting >> atoms;
    SCOPED_TRACE(name);
    const TCifRead read = ReadCif(Slurp(folder / (name + ".cif")), name + ".cif");
    ASSERT_TRUE(read.crystal) << (read.messages.empty() ? "" : read.messages[0]);
    EXPECT_TRUE(read.messages.empty()) << read.messages[0];
    EXPECT_TRUE(read.alerts.empty()) << read.alerts[0];
    EXPECT_EQ(read.crystal->mSpaceGroup, number);
    // Only the setting 1 of the list is the alternative one; any other number there expects 0.
    EXPECT_EQ(read.crystal->mAlternateSetting, setting == 1 ? 1 : 0);
    EXPECT_EQ(read.crystal->mNumAtoms, atoms);
  }
}

namespace {

// A block with a cubic 10 Å cell and the items given.
std::string Block(const std::string& items) {
  // The edges of 10 make fractions easy to follow: a Cartesian 2 Å becomes 0.2. No angles are
  // given, so the cell is cubic by the reader's defaults. The items follow directly, so they must
  // begin at the start of a line and close with a line end if more is to be appended.
  return "data_test\n_cell.length_a 10\n_cell.length_b 10\n_cell.length_c 10\n" + items;
}

// The text ends in a line end, and a following item name or loop_ closes the atom loop, so
// symmetry items can be appended as they are. Being a plain pointer, it has to be made a
// std::string before a literal can be added to it.
const char* const kTwoAtoms =
    "loop_\n_atom_site.type_symbol\n_atom_site.fract_x\n_atom_site.fract_y\n_atom_site.fract_z\n"
    "Na 0 0 0\nCl 0.5 0.5 0.5\n";

}  // namespace

TEST(CifStructureReader, ItemsAndTheirDefaults) {
  struct Case {
    const char* what;
    std::string text;
    // An ASSERT that fails in here leaves only the check, not the test: the loop below still
    // examines the messages and goes on to the next case.
    std::function<void(const TCrystal&)> check;
    // Part of the single warning expected, or null when the reader must say nothing.
    const char* warning;
  };
  const Case cases[] = {
      {"labels only",
       Block("loop_\n_atom_site.label_atom_id\n_atom_site.fract_x\n"
             "_atom_site.fract_y\n_atom_site.fract_z\nSi1 0 0 0\nO12 0.5 0.5 0.5\n"),
       [](const TCrystal& c) {
         ASSERT_EQ(c.mNumBasisAtoms, 2);
         // The sum 14 + 8 = 22 holds in whichever order the two atoms are stored. It also shows
         // that the digits of a label are not part of the element: Si1 gives Si and O12 gives O.
         EXPECT_EQ(c.mBasisAtoms[0].atomicNumber + c.mBasisAtoms[1].atomicNumber, 14 + 8);
         EXPECT_TRUE(std::string(c.mBasisAtoms[0].symbol) == "Si" ||
                     std::string(c.mBasisAtoms[0].symbol) == "O");
       },
       nullptr},
      {"the type symbol decides",
       Block("loop_\n_atom_site.label_atom_id\n_atom_site.type_symbol\n"
             "_atom_site.fract_x\n_atom_site.fract_y\n_atom_site.fract_z\n"
             "Si1 O2- 0 0 0\n"),
       [](const TCrystal& c) { EXPECT_EQ(c.mBasisAtoms[0].atomicNumber, 8); }, nullptr},
      {"four operators of P21/c",
       Block(std::string(kTwoAtoms) +
             "_symmetry.Int_Tables_number 14\nloop_\n"
             "_space_group_symop.operation_xyz\nx,y,z\n-x,y+1/2,-z+1/2\n-x,-y,-z\nx,-y+1/2,z+1/2\n"),
       [](const TCrystal& c) {
         EXPECT_EQ(c.mSpaceGroup, 14);
         // The four operators take Na at the origin to (0,0,0), (0,1/2,1/2), (0,0,0) and
         // (0,1/2,1/2), which are two sites; Cl likewise gives two, hence the 4 atoms of the cell.
         EXPECT_EQ(c.mNumSymops, 4);
         EXPECT_EQ(c.mNumAtoms, 4);  // Na and Cl on inversion centres
       },
       nullptr},
      {"a group without operators takes the table's",
       Block(std::string(kTwoAtoms) + "_symmetry.Int_Tables_number 225\n"),
       [](const TCrystal& c) {
         EXPECT_EQ(c.mNumSymops, 192);
         // The 192 images of each of the two atoms fall on four sites, the face-centring
         // translations of its position, so that 4 + 4 = 8 atoms remain.
         EXPECT_EQ(c.mNumAtoms, 8);
       },
       "gives no symmetry operators: the 192 operators of space group 225 (F m -3 m) are used"},
      {"a symbol without a number", Block(std::string(kTwoAtoms) + "_symmetry.space_group_name_H-M 'F m -3 m'\n"),
       [](const TCrystal& c) { EXPECT_EQ(c.mSpaceGroup, 225); }, "of space group 225"},
      // Blanks and the bar of the older cubic symbols do not matter.
      {"a symbol in the older style", Block(std::string(kTwoAtoms) + "_symmetry.space_group_name_H-M 'Fm3m'\n"),
       [](const TCrystal& c) {
         EXPECT_EQ(c.mSpaceGroup, 225);
         EXPECT_EQ(c.mNumSymops, 192);
       },
       "(F m -3 m) are used"},
      {"an alternative setting without operators",
       Block(std::string(kTwoAtoms) + "_symmetry.space_group_name_H-M 'R -3 m:R'\n"),
       [](const TCrystal& c) {
         EXPECT_EQ(c.mSpaceGroup, 166);
         // The suffix :R selects the rhombohedral axes. Taking the table's operators on hexagonal
         // axes instead would give 36, three times as many, because of the centring.
         EXPECT_EQ(c.mAlternateSetting, 1);
         EXPECT_EQ(c.mNumSymops, 12);  // rhombohedral axes: no centring translations
       },
       "(R -3 m, alternative setting) are used"},
      {"another setting without operators",
       Block(std::string(kTwoAtoms) + "_symmetry.space_group_name_H-M 'P b n m'\n"),
       [](const TCrystal& c) {
         EXPECT_EQ(c.mSpaceGroup, 62);
         // The group's number is still known, but the table's operators belong to other axes and
         // would put atoms in wrong places, so only the identity is used and the warning says so.
         EXPECT_EQ(c.mNumSymops, 1);
       },
       "space group 'P b n m' (62) is in a setting whose operators the table does not hold"},
      {"an unknown symbol", Block(std::string(kTwoAtoms) + "_symmetry.space_group_name_H-M 'Q 9'\n"),
       [](const TCrystal& c) {
         EXPECT_EQ(c.mSpaceGroup, 1);
         EXPECT_EQ(c.mNumSymops, 1);
       },
       "its space group 'Q 9' is not a known symbol: the structure is read as space group 1"},
      {"an unknown symbol and operators of no group",
       Block(std::string(kTwoAtoms) + "_symmetry.space_group_name_H-M 'Q 9'\nloop_\n"
                                      "_space_group_symop.operation_xyz\nx,y,z\n-x,-y,z+1/3\n"),
       [](const TCrystal& c) {
         EXPECT_EQ(c.mSpaceGroup, 1);
         // The second operator applied twice gives x,y,z+2/3, which is not in the list, so the two
         // form no group. They are kept and applied all the same.
         EXPECT_EQ(c.mNumSymops, 2);
       },
       "'Q 9' is not a known symbol and its 2 symmetry operators are those of no group in the "
       "table: the structure is read as space group 1 with its operators"},
      // Equivalent atoms of one element are left out, and said so once for the file.
      {"duplicates in one message",
       Block("loop_\n_atom_site.type_symbol\n_atom_site.fract_x\n_atom_site.fract_y\n"
             "_atom_site.fract_z\nNa 0 0 0\nNa 0.5 0.5 0\nNa 0 0.5 0.5\nCl 0.5 0.5 0.5\n"
             "_symmetry.Int_Tables_number 225\n"),
       [](const TCrystal& c) { EXPECT_EQ(c.mNumAtoms, 8); },
       "The atom sites were checked:\nThere are a total of 2 duplicate atoms\nAtom number 2"},
      // Different elements sharing a site are kept, even when their occupancies add up to more
      // than 1.
      {"an over-occupied shared site",
       Block("loop_\n_atom_site.type_symbol\n_atom_site.fract_x\n_atom_site.fract_y\n"
             "_atom_site.fract_z\n_atom_site.occupancy\nFe 0 0 0 0.6\nCo 0 0 0 0.6\nO 0.5 0.5 0.5 1\n"
             "_symmetry.Int_Tables_number 225\n"),
       [](const TCrystal& c) { EXPECT_EQ(c.mNumAtoms, 12); },
       "The atom sites were checked:\nOccupancy at (0.0000,0.0000,0.0000) is 1.20 ( greater than 1)"},
      {"number and symbol",
       Block(std::string(kTwoAtoms) + "_space_group.IT_number 221\n"
                                      "_space_group.name_H-M_alt 'F m -3 m'\nloop_\n"
                                      "_space_group_symop.operation_xyz\nx,y,z\n"),
       [](const TCrystal& c) { EXPECT_EQ(c.mSpaceGroup, 221); }, nullptr},
      // No symbol: P1, and no table operators for want of a list.
      {"symbol ?", Block(std::string(kTwoAtoms) + "_symmetry.space_group_name_H-M ?\n"),
       [](const TCrystal& c) {
         // A question mark is CIF's sign for an unknown value, so it counts as no symbol at all:
         // the result is that of 'Q 9' above, but without a warning.
         EXPECT_EQ(c.mSpaceGroup, 1);
         EXPECT_EQ(c.mNumSymops, 1);
       },
       nullptr},
      {"U, B, and the defaults",
       Block("loop_\n_atom_site.type_symbol\n_atom_site.fract_x\n_atom_site.fract_y\n"
             "_atom_site.fract_z\n_atom_site.U_iso_or_equiv\nC 0 0 0 0.0127\nN 0.5 0 0 0.5(2)\n"),
       [](const TCrystal& c) {
         for (const TAtom& a : c.mBasisAtoms) {
           // B = 8π²U: 0.0127 × 78.9568 = 1.00275 for C and 0.5 × 78.9568 = 39.4784 for N. The (2)
           // after 0.5 is the uncertainty of the last digit and does not enter the value.
           EXPECT_NEAR(a.debyeWaller, a.atomicNumber == 6 ? 1.00275f : 39.4784f, 1e-3f);
           EXPECT_EQ(a.occupancy, 1.0f);
         }
       },
       nullptr},
      {"B as it stands",
       Block("loop_\n_atom_site.type_symbol\n_atom_site.fract_x\n"
             "_atom_site.B_iso_or_equiv\n_atom_site.occupancy\nC 0 0.05 0.5\n"),
       [](const TCrystal& c) {
         // A value given as B is taken without the factor 8π² that a U gets. The y and z columns
         // are absent here, which does not stop the reading.
         EXPECT_FLOAT_EQ(c.mBasisAtoms[0].debyeWaller, 0.05f);
         EXPECT_FLOAT_EQ(c.mBasisAtoms[0].occupancy, 0.5f);
       },
       nullptr},
      {"Cartesian positions",
       Block("loop_\n_atom_site.type_symbol\n_atom_site.Cartn_x\n"
             "_atom_site.Cartn_y\n_atom_site.Cartn_z\nC 2 5 5\nC 6 5 5\n"),
       [](const TCrystal& c) {
         ASSERT_EQ(c.mNumBasisAtoms, 2);
         // Without a matrix the atoms are moved to the middle of the cell: x = 2 and 6 Å are 0.2
         // and 0.6, and a shift of 0.1 makes them 0.3 and 0.7, with sum 1.0 and the distance 0.4
         // unchanged.
         EXPECT_NEAR(c.mBasisAtoms[0].x + c.mBasisAtoms[1].x, 1.0f, 1e-6f);
         EXPECT_NEAR(std::fabs(c.mBasisAtoms[0].x - c.mBasisAtoms[1].x), 0.4f, 1e-6f);
         EXPECT_NEAR(c.mBasisAtoms[0].y, 0.5f, 1e-6f);
         // The default B of an atom for which the file gives neither U nor B.
         EXPECT_EQ(c.mBasisAtoms[0].debyeWaller, 0.5f);
       },
       nullptr},
      // With the file's matrix the atoms keep the file's origin, on which its operators act:
      // they move by whole cells only (here not at all), and the matrix's translation is unused.
      {"a matrix keeps the origin",
       Block("_atom_sites.fract_transf_matrix[1][1] 0.1\n_atom_sites.fract_transf_matrix[2][2] 0.1\n"
             "_atom_sites.fract_transf_matrix[3][3] 0.1\n_atom_sites.fract_transf_matrix[1][4] 0.9\n"
             "loop_\n_atom_site.type_symbol\n_atom_site.Cartn_x\n_atom_site.Cartn_y\n"
             "_atom_site.Cartn_z\nC 2 5 5\nC 6 5 5\n"),
       [](const TCrystal& c) {
         // The matrix gives 0.2 and 0.6, sum 0.8. Centring the atoms would make the sum 1.0, and
         // adding the translation 0.9 would bring them to 0.1 and 0.5 after whole cells are
         // removed, sum 0.6.
         EXPECT_NEAR(c.mBasisAtoms[0].x + c.mBasisAtoms[1].x, 0.8f, 1e-6f);
         EXPECT_NEAR(std::fabs(c.mBasisAtoms[0].x - c.mBasisAtoms[1].x), 0.4f, 1e-6f);
         EXPECT_NEAR(c.mBasisAtoms[0].y, 0.5f, 1e-6f);
       },
       nullptr},
      {"only the last block",
       Block(kTwoAtoms) + "data_second\n_cell.length_a 5\n"
                          "loop_\n_atom_site.type_symbol\n_atom_site.fract_x\nK 0.25\n",
       [](const TCrystal& c) {
         EXPECT_FLOAT_EQ(c.mA, 5);
         // The second block gives no b, and the edge is the default crystal's 4, not the 10 of the
         // first block: nothing is carried over between blocks.
         EXPECT_FLOAT_EQ(c.mB, 4);
         ASSERT_EQ(c.mNumBasisAtoms, 1);
         EXPECT_EQ(c.mBasisAtoms[0].atomicNumber, 19);
       },
       nullptr},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    const TCifRead read = ReadCif(k.text, "quartz.cif");
    ASSERT_TRUE(read.crystal) << (read.messages.empty() ? "" : read.messages[0]);
    k.check(*read.crystal);
    // Duplicates and over-occupied sites are reported within the file's one message, so the list
    // of site alerts stays empty even for the cases that have such findings.
    EXPECT_TRUE(read.alerts.empty()) << read.alerts[0];
    // The name comes from the title passed in, not from the block's data_test.
    EXPECT_EQ(read.crystal->GetObjectInfoText(), "Crystal quartz.cif Zone = [0,0,1]");
    if (k.warning) {
      // Exactly one message, however many findings it reports: the two duplicate Na atoms share
      // one. The count must hold before messages[0] is used.
      ASSERT_EQ(read.messages.size(), 1u);
      EXPECT_NE(read.messages[0].find(k.warning), std::string::npos) << read.messages[0];
    } else {
      EXPECT_TRUE(read.messages.empty()) << read.messages[0];
    }
  }
}

TEST(CifStructureReader, FilesThatCannotMakeACrystalAreRefused) {
  // One operator more than the 192 of the largest space groups. Each line is a valid identity, so
  // only their number can cause the refusal.
  std::string operators193 = "loop_\n_space_group_symop.operation_xyz\n";
  for (int i = 0; i < 193; ++i) operators193 += "x,y,z\n";
  struct Case {
    std::string text;
    const char* message;
  };
  // The texts have one thing wrong each, so that the message can be tied to it. The long operator,
  // for instance, adds only zeros and would read as x,y,z but for its length, and 231 is the first
  // number past the last group. Atoms are counted from 1 in the messages: Xx in the second row is
  // atom 2.
  const Case cases[] = {
      {"data_test\n_cell.length_a 4\n\"unclosed\n", "Parse error in file bad.cif"},
      {"# nothing\n", "bad.cif holds no data block"},
      {Block(""), "bad.cif cannot be read: it has no atom sites"},
      {Block("loop_\n_atom_site.type_symbol\n_atom_site.fract_x\nNa 0\nXx 0.5\n"),
       "_atom_site.type_symbol 'Xx' of atom 2 names no element"},
      {Block("loop_\n_atom_site.label_atom_id\n_atom_site.fract_x\n1 0\n"),
       "_atom_site.label_atom_id '1' of atom 1 names no element"},
      {Block(std::string(kTwoAtoms) + operators193), "holds 193 symmetry operators"},
      {Block(std::string(kTwoAtoms) + "loop_\n_space_group_symop.operation_xyz\n"
             "x+0+0+0+0+0+0+0+0+0+0+0+0+0+0+0+0+0+0+0+0+0+0+0+0+0+0+0+0+0+0+0+0,y,z\n"),
       "is longer than 63 characters"},
      {Block(std::string(kTwoAtoms) + "loop_\n_space_group_symop.operation_xyz\nx,y\n"),
       "the operator 'x,y' of _space_group_symop.operation_xyz does not read as x,y,z"},
      {Block(std::string(kTwoAtoms) + "_symmetry.space_group_name_H-M "
                                      "'P 1 2 3 4 5 6 7 8 9 10 11 12 13 14'\n"),
       "is longer than 31 characters"},
      {Block(std::string(kTwoAtoms) + "_symmetry.Int_Tables_number 231\n"),
       "_symmetry.int_tables_number '231' is no space-group number of 1 to 230"},
      {Block("loop_\n_atom_site.type_symbol\n_atom_site.fract_x\nNa zero\n"),
       "the value 'zero' of _atom_site.fract_x is no number"},
      {"data_t\n_cell.length_a 0\n" + std::string(kTwoAtoms), "cell edge 0"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.message);
    const TCifRead read = ReadCif(k.text, "bad.cif");
    EXPECT_FALSE(read.crystal);
    // A refusal is told once and alone, with no warnings beside it.
    ASSERT_EQ(read.messages.size(), 1u);
    EXPECT_NE(read.messages[0].find(k.message), std::string::npos) << read.messages[0];
  }
}

TEST(CifStructureReader, FilesAndDictionaries) {
  const auto folder = std::filesystem::temp_directory_path() / "qrvs-cif-reader";
  // Clears what a run that stopped at a failed ASSERT may have left, since the removal at the end
  // is then skipped; the copy below would fail on a file that already exists.
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  // One capture serves the whole test, so the counts below add up: 1 after the dictionaries, and 2
  // after the missing file only if the good file in between said nothing.
  TCapturedMessages captured;
  // Without its dictionaries the reader reads nothing.
  EXPECT_FALSE(TCifDictionaries::Load(folder));
  ASSERT_EQ(captured.messages.size(), 1u);
  EXPECT_EQ(captured.messages[0], "The CIF dictionary " + (folder / "ddl_core").string() +
                                      " cannot be opened");

  std::filesystem::copy_file(kCrystalFixtures / "structures" / "quartz_mmcif.cif",
                             folder / "quartz.cif");
  // No dictionaries are passed here and the folder holds none, so the failed Load above must not
  // affect this reading.
  const auto crystal = ReadFromCIFFile(folder / "quartz.cif");
  ASSERT_TRUE(crystal);
  // The crystal keeps the full path as its file and only the file's name as its title.
  EXPECT_EQ(crystal->mFileSpec, folder / "quartz.cif");
  EXPECT_STREQ(crystal->mTitle.data(), "quartz.cif");
  EXPECT_EQ(crystal->mNumAtoms, 9);
  EXPECT_FALSE(ReadFromCIFFile(folder / "missing.cif"));
  ASSERT_EQ(captured.messages.size(), 2u);
  EXPECT_EQ(captured.messages[1], "The CIF file " + (folder / "missing.cif").string() +
                                      " cannot be opened");
  std::filesystem::remove_all(folder);
}

namespace {

// Cartesian sites of an oblique (hexagonal) cell, a = b = 3 Å, c = 5 Å, γ = 120°, at the
// fractional positions (1/3, 2/3, 1/4) and (2/3, 1/3, 3/4): with a along x and b in the x-y
// plane they lie at (0, √3, 1.25) and (1.5, √3/2, 3.75) Å. Both the inverse orthogonalisation
// and the file's fractionalising matrix (1/a, 1/(a√3), 0; 0, 2/(b√3), 0; 0, 0, 1/c) must give
// the fractional positions back; dividing each coordinate by its cell length would not.
TEST(CifStructureReader, CartesianSitesOfAnObliqueCell) {
  const std::string cell =
      "data_hex\n_cell.length_a 3\n_cell.length_b 3\n_cell.length_c 5\n_cell.angle_alpha 90\n"
      "_cell.angle_beta 90\n_cell.angle_gamma 120\n";
  const std::string sites =
      "loop_\n_atom_site.type_symbol\n_atom_site.Cartn_x\n_atom_site.Cartn_y\n_atom_site.Cartn_z\n"
      "_atom_site.U_iso_or_equiv\nC 0 1.7320508 1.25 0.01\nN 1.5 0.8660254 3.75 0.01\n";
  // For C at (0, √3, 1.25) the rows give 0.19245 × 1.73205 = 1/3, 0.38490 × 1.73205 = 2/3 and 0.2
  // × 1.25 = 1/4. The off-diagonal term of the first row is what makes x differ from 0.
  const std::string matrix =
      "_atom_sites.fract_transf_matrix[1][1] 0.33333333\n_atom_sites.fract_transf_matrix[1][2] 0.19245009\n"
      "_atom_sites.fract_transf_matrix[1][3] 0\n_atom_sites.fract_transf_matrix[2][1] 0\n"
      "_atom_sites.fract_transf_matrix[2][2] 0.38490018\n_atom_sites.fract_transf_matrix[2][3] 0\n"
      "_atom_sites.fract_transf_matrix[3][1] 0\n_atom_sites.fract_transf_matrix[3][2] 0\n"
      "_atom_sites.fract_transf_matrix[3][3] 0.2\n";
  // The two atoms lie evenly about the middle of the cell, (1/3 + 2/3) / 2 = 1/2 along a and b and
  // (1/4 + 3/4) / 2 = 1/2 along c. Centring them when there is no matrix therefore moves nothing,
  // and both texts must give the same fractions.
  for (const std::string& text : {cell + sites, cell + matrix + sites}) {
    const TCifRead read = ReadCif(text);
    ASSERT_TRUE(read.crystal) << (read.messages.empty() ? "" : read.messages[0]);
    const TCrystal& c = *read.crystal;
    ASSERT_EQ(c.mNumBasisAtoms, 2);
    for (const TAtom& a : c.mBasisAtoms) {
      // The atoms are told apart by element, so the order in which the crystal stores them does
      // not matter.
      const bool carbon = a.atomicNumber == 6;
      EXPECT_NEAR(a.x, carbon ? 1.0 / 3 : 2.0 / 3, 1e-6);
      EXPECT_NEAR(a.y, carbon ? 2.0 / 3 : 1.0 / 3, 1e-6);
      EXPECT_NEAR(a.z, carbon ? 0.25 : 0.75, 1e-6);
      // B = 8π²U.
      EXPECT_NEAR(a.debyeWaller, 0.789568, 1e-5);
    }
  }
}

}  // namespace

// The trimmed dictionary the other suites read (tests/data/cif/cif_mm_trimmed.dic) makes of every
// structure file of the tests and the examples what the whole one makes of it: the same record,
// the same warnings, the same refusal.
TEST(CifStructureReader, TrimmedDictionaryReadsTheTestStructuresAsTheWholeOne) {
  namespace fs = std::filesystem;
  const fs::path folder = fs::temp_directory_path() / "qrvs-trimmed-dictionary";
  fs::remove_all(folder);
  fs::create_directories(folder);
  fs::create_symlink(fs::path(QRVS_RESOURCE_DIR) / "ddl_core", folder / "ddl_core");
  // Load looks for fixed names in its folder, so the trimmed dictionary is linked under the whole
  // one's name. The links are made in a cleared folder because an existing name would make them
  // fail, and removing the folder removes the links, not their targets.
  fs::create_symlink(fs::path(QRVS_TEST_DATA_DIR) / "cif" / "cif_mm_trimmed.dic", folder / "cif_mm.dic");
  TCapturedMessages captured;
  const std::unique_ptr<TCifDictionaries> trimmed = TCifDictionaries::Load(folder);
  ASSERT_TRUE(trimmed);
  TCifDictionaries* whole = TCifDictionaries::Bundled();
  ASSERT_TRUE(whole);
  // Counts of the files tried and of those that gave a record, for the lower bounds at the end.
  int files = 0, read = 0;
  for (const fs::path& top : {fs::path(QRVS_TEST_DATA_DIR), fs::path(QRVS_TEST_DATA_DIR) / ".." / ".." / "examples"})
    for (const auto& entry : fs::recursive_directory_iterator(top)) {
      if (entry.path().extension() != ".cif") continue;
      SCOPED_TRACE(entry.path().string());
      std::ifstream in(entry.path(), std::ios::binary);
      // The parentheses around the first iterator are needed: without them this line would declare
      // a function named text.
      const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      std::string errors[2];
      std::vector<std::string> warnings[2];
      // Both readings get the same title, because it appears in the messages and would otherwise
      // make equal refusals differ.
      const std::optional<TStructureRecord> records[2] = {
          ReadCifRecord(text, "s.cif", *whole, &errors[0], &warnings[0]),
          ReadCifRecord(text, "s.cif", *trimmed, &errors[1], &warnings[1])};
      ++files;
      EXPECT_EQ(errors[0], errors[1]);
      EXPECT_EQ(warnings[0], warnings[1]);
      // Must hold before the records are used: only the first is tested for emptiness below, and
      // the second is then dereferenced on the strength of this. A file that both refuse has
      // already had its errors compared and counts as agreement.
      ASSERT_EQ(records[0].has_value(), records[1].has_value());
      if (!records[0]) continue;
      ++read;
      const TStructureRecord &a = *records[0], &b = *records[1];
      EXPECT_EQ(a.spaceGroup, b.spaceGroup);
      EXPECT_EQ(a.alternateSetting, b.alternateSetting);
      // Compared without a tolerance: the same text must give the same floats whichever dictionary
      // names the items. Gathering them in a vector shows all six values when one differs.
      EXPECT_EQ(std::vector<float>({a.a, a.b, a.c, a.alpha, a.beta, a.gamma}),
                std::vector<float>({b.a, b.b, b.c, b.alpha, b.beta, b.gamma}));
      EXPECT_EQ(a.symopTexts, b.symopTexts);
      // Stops here on unequal counts, since the loop indexes both lists by the length of the
      // first. Atoms are compared in their stored order, which must agree as well.
      ASSERT_EQ(a.atoms.size(), b.atoms.size());
      for (std::size_t k = 0; k < a.atoms.size(); ++k) {
        const TAtom &p = a.atoms[k], &q = b.atoms[k];
        EXPECT_EQ(std::vector<float>({float(p.atomicNumber), p.x, p.y, p.z, p.debyeWaller, p.occupancy}),
                  std::vector<float>({float(q.atomicNumber), q.x, q.y, q.z, q.debyeWaller, q.occupancy}));
      }
    }
  // Keeps the test from passing on an empty or misplaced folder, or when both dictionaries refuse
  // nearly everything and so agree trivially.
  EXPECT_GT(files, 50);
  EXPECT_GT(read, 30);
  fs::remove_all(folder);
}
