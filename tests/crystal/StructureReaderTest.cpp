/*
 * Feeds structure files in three text formats to their readers and checks either the crystal that
 * comes out or the message that refuses the text. Cases held as strings go through ReadText, which
 * returns the crystal together with the messages raised while reading. The molecule test calls the
 * XYZ parser directly, because it needs the box corner to turn fractional positions back into the
 * source coordinates. The last test goes through the readers that open a file on disk. Tables of
 * cases run in loops under SCOPED_TRACE, so a failure names its row.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>

#include "crystal/StructureFileReaders.h"
#include "crystal/StructureTextParsers.h"
#include "crystal/TCrystal.h"
#include "numeric/Rounding.h"
#include "tests/crystal/CrystalTestSupport.h"

namespace {

// The structure part of an .at file as the program writes it, with the atom lines, the line
// after the flag line and the operator lines left for each case.
std::string AtFileText(const std::string& groupLine, const std::string& atoms, int numOperators,
                   const std::string& flagLines, const std::string& operators,
                   const std::string& cellLine = "5.431 5.431 5.431 90 90 90") {
  // The operator count is passed apart from the operator text, so a case can announce a number
  // that the text does not match. The atoms argument carries its own count line, and atoms,
  // flagLines and operators must each end in a newline or the next part would join their last
  // line.
  return "Silicon\n" + groupLine + "\n" + cellLine + "\n2.0\n0 0 1\n" +
         std::to_string(numOperators) + " 1\n" + atoms +
         "CM300 1.2 50 0.3 0 0 0 0\n300\n0 0\n100\n" + flagLines + "-600\n0.7\n 0 0 0 0\n" +
         operators + "1\n0 0 0\n1\n0\n";
}

// The second operator holds spaces after its commas on purpose: the first test expects its stored
// text without them.
const std::string kFourOperators = "x,y,z\n-x, -y+1/2, z+1/2\n-x+1/2,y+1/2,-z\nx+1/2,-y,-z+1/2\n";

// A null crystal means the text was refused. Messages can also accompany a crystal, as when an
// empty site is left out.
struct TReadResult {
  std::unique_ptr<TCrystal> crystal;
  std::vector<std::string> messages;
};

TReadResult ReadText(const std::string& text, TStructureFormat format,
                     const std::string& title = "test") {
  // Has to exist before the read to collect its messages. They are copied into the result because
  // this object ends with the function.
  TCapturedMessages captured;
  TReadResult read;
  read.crystal = ReadStructureText(text, format, title);
  read.messages = captured.messages;
  return read;
}

}  // namespace

TEST(StructureFile, ReadsTheStructurePart) {
  const TReadResult read = ReadText(AtFileText("227", "1 1\n1 Si 0.1 0.2 0.3 0.45 1.0\n", 4, "NO\n",
                                 kFourOperators),
                          TStructureFormat::kStructureFile, "Si.at");
  // The first message is taken only if there is one, since indexing an empty vector is undefined.
  ASSERT_TRUE(read.crystal) << (read.messages.empty() ? "" : read.messages[0]);
  const TCrystal& c = *read.crystal;
  EXPECT_TRUE(read.messages.empty());
  EXPECT_EQ(c.mSpaceGroup, 227);
  EXPECT_FLOAT_EQ(c.mA, 5.431f);
  // Angles are written in degrees in the file and held in radians: 90 becomes 1.5707964.
  EXPECT_NEAR(c.mGamma, 1.5707964f, 1e-6f);
  EXPECT_EQ(c.mNumSymops, 4);
  EXPECT_STREQ(c.mSymopText[1].data(), "-x,-y+1/2,z+1/2");
  // Column 3 of the matrix holds the translation, so row 2 of "-x, -y+1/2, z+1/2" gives 0.5.
  EXPECT_EQ(c.mSymops[1].m[2][3], 0.5f);
  ASSERT_EQ(c.mNumBasisAtoms, 1);
  EXPECT_STREQ(c.mBasisAtoms[0].symbol, "Si");
  EXPECT_EQ(c.mBasisAtoms[0].atomicNumber, 14);
  EXPECT_FLOAT_EQ(c.mBasisAtoms[0].debyeWaller, 0.45f);
  // One basis atom under four operators gives four distinct positions, for example (0.1, 0.2, 0.3)
  // and (-0.1, 0.3, 0.8). The count follows the operators listed in the file, although the group
  // line says 227.
  EXPECT_EQ(c.mNumAtoms, 4);
  EXPECT_EQ(c.mReadFromFile, 1);
  EXPECT_EQ(c.mModified, 1);
  EXPECT_EQ(c.mViewWidth, 512);
  EXPECT_GT(c.mNumScreenAtoms, 0);
  EXPECT_EQ(c.GetObjectInfoText(), "Crystal Si.at Zone = [0,0,1]");
}

TEST(StructureFile, SpaceGroupLines) {
  struct Case {
    const char* line;
    int group, hexagonal, alternate;
  };
  // The suffix "-h" selects hexagonal axes and "-2" the alternate setting, while an unknown suffix
  // such as "-x" changes neither flag. "0" and "P1" both read as group 1; a number above the
  // range, such as 231, is refused in the test of refused files.
  for (const Case& k : {Case{"166-h", 166, 1, 0}, Case{"227-2", 227, 0, 1}, Case{"0", 1, 0, 0},
                        Case{"P1", 1, 0, 0}, Case{"14-x", 14, 0, 0}}) {
    SCOPED_TRACE(k.line);
    const TReadResult read = ReadText(AtFileText(k.line, "1 1\n1 Si 0 0 0\n", 1, "NO\n", "x,y,z\n"),
                            TStructureFormat::kStructureFile);
    ASSERT_TRUE(read.crystal);
    EXPECT_EQ(read.crystal->mSpaceGroup, k.group);
    EXPECT_EQ(read.crystal->mHexagonalAxes, k.hexagonal);
    EXPECT_EQ(read.crystal->mAlternateSetting, k.alternate);
  }
}

TEST(StructureFile, AtomLinesAndLayout) {
  // Blank lines and any line end read alike.
  std::string text =
      AtFileText("225", "2 2\n1 Na 0 0 0 0.6 1\n\n2 Cl 0.5 0.5 0.5\n", 1, "NO\n", "x,y,z\n");
  std::string crlf;
  // Both branches have to be std::string for the conditional to compile with a two-character line
  // end on one side.
  for (const char ch : text) crlf += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
  std::string cr;
  for (const char ch : text) cr += ch == '\n' ? '\r' : ch;
  for (const std::string& variant : {text, crlf, cr}) {
    const TReadResult read = ReadText(variant, TStructureFormat::kStructureFile);
    ASSERT_TRUE(read.crystal);
    const TCrystal& c = *read.crystal;
    ASSERT_EQ(c.mNumBasisAtoms, 2);
    // An atom line of five values takes B and occupancy from the line before.
    EXPECT_FLOAT_EQ(c.mBasisAtoms[1].debyeWaller, 0.6f);
  }
  // Occupancy 0 leaves the atom out.
  const TReadResult empty =
      ReadText(AtFileText("1", "3 1\n1 Na 0 0 0 0.5 1\n1 K 0.1 0 0 0.5 0\n1 Cl 0.5 0 0 0.5 1\n", 1,
                          "NO\n", "x,y,z\n"),
               TStructureFormat::kStructureFile);
  ASSERT_TRUE(empty.crystal);
  // The file announces three atoms and the potassium line has occupancy 0, so two remain. This is
  // a note to the user and not a refusal.
  EXPECT_EQ(empty.crystal->mNumBasisAtoms, 2);
  EXPECT_EQ(empty.messages, std::vector<std::string>{"1 atom of occupancy 0 (an empty site) was left out"});
  // A flag line "YES" is followed by a count and that many index lines.
  const TReadResult indexed =
      ReadText(AtFileText("1", "1 1\n1 Na 0 0 0\n", 1, "YES\n2\n1 0 0\n0 1 0\n", "x,y,z\n"),
               TStructureFormat::kStructureFile);
  ASSERT_TRUE(indexed.crystal);
  // The operator line is still found after the flag block, so the count and its two index lines
  // were consumed in full.
  EXPECT_EQ(indexed.crystal->mNumSymops, 1);
  // Angles a cell line leaves out are right angles.
  const TReadResult short_ =
      ReadText(AtFileText("1", "1 1\n1 Na 0 0 0\n", 1, "NO\n", "x,y,z\n", "4 5 6"),
               TStructureFormat::kStructureFile);
  ASSERT_TRUE(short_.crystal);
  EXPECT_NEAR(short_.crystal->mBeta, 1.5707964f, 1e-6f);
  EXPECT_FLOAT_EQ(short_.crystal->mC, 6);
}

TEST(StructureFile, RefusedFilesSayWhy) {
  std::string longOperator = "x";
  // Thirty times "+0" after "x" makes 61 characters, and ",y,z" brings the operator to 65, past
  // the limit of 63. Its value is still plain x, so only the length can be the reason for refusal.
  for (int i = 0; i < 30; ++i) longOperator += "+0";
  longOperator += ",y,z\n";
  std::string operators193;
  // All 193 lines are supplied, so the refusal comes from the announced count and not from text
  // that runs out. A space group has at most 192 general positions in its conventional cell.
  for (int i = 0; i < 193; ++i) operators193 += "x,y,z\n";
  struct Case {
    std::string text;
    const char* message;
  };
  // The first rows cut the file off one item later each time. Further down, "x+y,y,z" sends b to
  // a+b: in the 120° cell that keeps the length but turns the angle to a from 120° into 60°.
  // "x-y,x,z" sends a to a+b, which in a cubic cell is longer by √2. The site at (3e38, -3e38, 0)
  // gives x-y = 6e38, beyond the largest float of about 3.4e38.
  const Case cases[] = {
      {"Title\n", "Error reading the space group number"},
      {"Title\n231\n", "Error interpreting the spacegroup number"},
      {"Title\n1\n", "Error reading a,b,c,alpha,beta,gamma"},
      {"Title\n1\n4 4\n", "Error reading a,b,c,alpha,beta,gamma"},
      {"Title\n1\n4 4 4 90 90 90\n", "Error reading g-max"},
      {"Title\n1\n4 4 4 90 90 90\n2\n", "Error reading zone axis"},
      {"Title\n1\n4 4 4 90 90 90\n2\n0 0 1\n", "Error reading the File. EOF found"},
      {"Title\n1\n4 4 4 90 90 90\n2\n0 0 1\n1 1\n", "Error reading the File. EOF found"},
      {"Title\n1\n4 4 4 90 90 90\n2\n0 0 1\n1 1\n2\n",
       "Error reading the number of atoms in the basis or different type of atoms"},
      {AtFileText("1", "0 1\n", 1, "NO\n", "x,y,z\n"), "The file contains no atoms"},
      {AtFileText("1", "-4 1\n", 1, "NO\n", "x,y,z\n"), "announces -4 atoms"},
      // A count beyond the integers read: more than their limit, not the limit itself.
      {AtFileText("1", "99999999999999999999 2\n", 1, "NO\n", "x,y,z\n"),
       "The file announces more than 9223372036854775807 atoms; 1 to"},
      {AtFileText("1", "2 1\n1 Na 0 0 0 0.5 0\n1 Cl 0.5\n", 1, "NO\n", "x,y,z\n"),
       "Error reading atom coordinates for atom #1"},
      {AtFileText("1", "1 1\n1 Na 0 0 0 0.5 0\n", 1, "NO\n", "x,y,z\n"), "The file contains no atoms"},
      {AtFileText("1", "1 1\n1 Qq 0 0 0\n", 1, "NO\n", "x,y,z\n"), "'Qq' is no element symbol"},
      // Only a true 0 is an empty site; the rest of what is no occupancy or B is refused with
      // its line, not dropped or carried on.
      {AtFileText("1", "2 1\n1 Si 0 0 0 nan nan\n1 O 0.4 0.3 0.8 0.5 1\n", 1, "NO\n", "x,y,z\n"),
       "Atom line #1 '1 Si 0 0 0 nan nan': the occupancy nan is not between 0 and 1"},
      {AtFileText("1", "2 1\n1 O 0.4 0.3 0.8 0.5 1\n1 Si 0 0 0 0.5 inf\n", 1, "NO\n", "x,y,z\n"),
       "Atom line #2 '1 Si 0 0 0 0.5 inf': the occupancy inf"},
      {AtFileText("1", "1 1\n1 Si 0 0 0 0.5 -0.5\n", 1, "NO\n", "x,y,z\n"), "the occupancy -0.5 is not"},
      {AtFileText("1", "1 1\n1 Si 0 0 0 0.5 1e30\n", 1, "NO\n", "x,y,z\n"), "the occupancy 1e+30 is not"},
      {AtFileText("1", "1 1\n1 Si 0 0 0 -1 1\n", 1, "NO\n", "x,y,z\n"),
       "the Debye-Waller factor -1 Å² is not 0 or more"},
      {AtFileText("1", "1 1\n1 Si 0 0 0 nan 1\n", 1, "NO\n", "x,y,z\n"), "the Debye-Waller factor nan"},
      {AtFileText("1", "1 1\n1 Na 0 0 0\n", 0, "NO\n", ""), "announces 0 symmetry operators"},
      {AtFileText("1", "1 1\n1 Na 0 0 0\n", 193, "NO\n", operators193), "announces 193 symmetry"},
      {AtFileText("1", "1 1\n1 Na 0 0 0\n", 1, "NO\n", longOperator), "longer than 63 characters"},
      {AtFileText("1", "1 1\n1 Na 0 0 0\n", 1, "NO\n", "x,y\n"), "'x,y' does not read as x,y,z"},
      // Operators that read but map no lattice onto itself, and a site whose image overflows.
      {AtFileText("1", "1 1\n1 Na 0 0 0\n", 1, "NO\n", "100000000000000000000x,y,z\n"),
       "symmetry operator #1 '100000000000000000000x,y,z' is no symmetry operation"},
      {AtFileText("1", "1 1\n1 Na 0 0 0\n", 2, "NO\n", "x,y,z\nx,,z\n"), "symmetry operator #2 'x,,z' is no"},
      {AtFileText("1", "1 1\n1 Na 0 0 0\n", 1, "NO\n", "0.5x,y,z\n"), "is no symmetry operation"},
      // Whole numbers and determinant 1, and no isometry of the cell: a shear of the hexagonal
      // cell, and a six-fold axis of a cubic one.
      {AtFileText("1", "1 1\n1 Na 0 0 0\n", 1, "NO\n", "x+y,y,z\n", "4.9134 4.9134 5.4052 90 90 120"),
       "symmetry operator #1 'x+y,y,z' is no symmetry operation: its rotation does not keep the lengths and angles "
       "of the cell"},
      {AtFileText("1", "1 1\n1 Na 0 0 0\n", 2, "NO\n", "x,y,z\nx-y,x,z\n"),
       "symmetry operator #2 'x-y,x,z' is no symmetry operation: its rotation does not keep"},
      {AtFileText("1", "1 1\n1 Na 3e38 -3e38 0\n", 1, "NO\n", "x-y,x,z\n", "4 4 5 90 90 120"),
       "atom #1 at (3e+38, -3e+38, 0) has an image under symmetry operator #1 that is not a number"},
      {AtFileText("1", "1 1\n1 Na 0 0 0\n", 1, "NO\n", "x,y,z\n", "4 -4 4"), "cell edge -4"},
      {"Title\n1\n4 4 4 90 90 90\n2\n0 0 1\n1 1\n1 1\n1 Na 0 0 0\n", "Error reading symmetry operator #1"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.message);
    const TReadResult read = ReadText(k.text, TStructureFormat::kStructureFile);
    EXPECT_FALSE(read.crystal);
    // A refused file gives one reason only, so a reader that carried on after the first error and
    // reported more would fail here.
    ASSERT_EQ(read.messages.size(), 1u);
    // The expected text is a fragment, which lets a row leave out the parts of the message it does
    // not test.
    EXPECT_NE(read.messages[0].find(k.message), std::string::npos) << read.messages[0];
  }
}

// Molecules of ase.build.molecule (tests/data/crystal/xyz, tools/make_crystal_fixtures.py):
// each fractional position times the box edge plus the box corner is ASE's position.
TEST(XYZFile, BoxesAroundAseMolecules) {
  for (const char* name : {"H2O", "CH3CH2OH", "C6H6"}) {
    SCOPED_TRACE(name);
    const std::string folder = std::string(QRVS_TEST_DATA_DIR) + "/crystal/xyz/";
    std::ifstream xyz(folder + name + ".xyz", std::ios::binary);
    std::ifstream positions(folder + name + "_positions.txt");
    ASSERT_TRUE(xyz && positions);
    const std::string text((std::istreambuf_iterator<char>(xyz)), std::istreambuf_iterator<char>());
    std::string error;
    std::vector<std::string> warnings;
    TVector corner;
    // The corner is returned separately because the record holds only fractional positions and box
    // edges, which no longer tell where the molecule stood.
    const auto record = ParseXYZText(text, &error, &warnings, &corner);
    ASSERT_TRUE(record) << error;
    EXPECT_TRUE(warnings.empty());
    std::string line;
    std::size_t i = 0;
    while (std::getline(positions, line)) {
      if (line.empty() || line[0] == '#') continue;
      std::istringstream in(line);
      std::string symbol;
      double p[3];
      in >> symbol >> p[0] >> p[1] >> p[2];
      // Stops the test before the index below could run past the atoms that were read.
      ASSERT_LT(i, record->atoms.size());
      const TAtom& a = record->atoms[i++];
      EXPECT_STREQ(a.symbol, symbol.c_str());
      EXPECT_NEAR(a.x * record->a + corner.x, p[0], 1e-4);
      EXPECT_NEAR(a.y * record->b + corner.y, p[1], 1e-4);
      EXPECT_NEAR(a.z * record->c + corner.z, p[2], 1e-4);
      // The XYZ line gives no Debye-Waller factor, so the atom takes the default of 0.5.
      EXPECT_EQ(a.debyeWaller, 0.5f);
    }
    // Without this, a positions file shorter than the molecule would pass with the remaining atoms
    // unchecked.
    EXPECT_EQ(i, record->atoms.size());
  }
}

TEST(XYZFile, BoxColoursAndCounts) {
  {
    const TReadResult read =
        ReadText("2\ncomment 1 2 3\nC 0 0 0\nO 1 2 3 1 0 0.5\n", TStructureFormat::kXYZ, "two.xyz");
    ASSERT_TRUE(read.crystal);
    const TCrystal& c = *read.crystal;
    // The box is the extent of the atoms plus 4 Å along each axis: the extents 1, 2 and 3 become
    // 5, 6 and 7.
    EXPECT_FLOAT_EQ(c.mA, 5);
    EXPECT_FLOAT_EQ(c.mB, 6);
    EXPECT_FLOAT_EQ(c.mC, 7);
    // Compared exactly: the cosine of the float nearest π/2 is about -4.4e-8, so a right angle has
    // to give a true zero.
    EXPECT_EQ(c.mCosAlpha, 0.0f);
    EXPECT_FLOAT_EQ(c.mVolume, 210);
    ASSERT_EQ(c.mNumBasisAtoms, 2);
    // The oxygen is looked up by atomic number, so the test does not depend on the order of the
    // basis atoms.
    const TAtom& o = c.mBasisAtoms[0].atomicNumber == 8 ? c.mBasisAtoms[0] : c.mBasisAtoms[1];
    // The corner lies 2 Å below the lowest atom on each axis, so the oxygen at (1, 2, 3) has the
    // fractions 3/5, 4/6 and 5/7.
    EXPECT_NEAR(o.x, 0.6f, 1e-6f);
    EXPECT_NEAR(o.y, 0.6666667f, 1e-6f);
    EXPECT_NEAR(o.z, 0.7142857f, 1e-6f);
    // Colour values from 0 to 1 scale to 65535 and are cut off, not rounded: 0.5 gives 32767.5 and
    // is stored as 32767.
    EXPECT_EQ(o.color, (platform::RGBColor{65535, 0, 32767}));
    EXPECT_EQ(c.GetObjectInfoText(), "Crystal two.xyz Zone = [0,0,1]");
  }
  struct Case {
    const char* text;
    int atoms;  // 0: refused
    const char* message;
  };
  // Unlike the .at format, an XYZ file with too few or too many atom lines is still read, with a
  // message: the incomplete fifth line is dropped in the first row, and the third atom in the
  // second. An unknown element or an absurd coordinate refuses the whole file.
  const Case cases[] = {
      {"5\n\nC 0 0 0\nC 1 0 0\nC 0 1 0\nC 0 0 1\nC 2 1\n", 4, "Found only 4 of 5 atoms"},
      {"2\n\nC 0 0 0\nC 1 0 0\nC 0 1 0\n", 2, "more than the 2 atoms it announces"},
      // The comment is the second line even when empty; a comment full of numbers is no atom.
      {"1\nH 5 5 5\nC 0 0 0\n", 1, nullptr},
      {"x\n", 0, "Error reading the number of atoms in the file"},
      {"0\n\nC 0 0 0\n", 0, "announces 0 atoms"},
      {"3\n\n\n", 0, "The file contains no atoms"},
      {"1\n\nXx 0 0 0\n", 0, "'Xx' is no element symbol"},
      {"1\n\nC 1e30 0 0\n", 0, "not a coordinate"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.text);
    const TReadResult read = ReadText(k.text, TStructureFormat::kXYZ);
    ASSERT_EQ(static_cast<bool>(read.crystal), k.atoms > 0);
    if (read.crystal) {
      EXPECT_EQ(read.crystal->mNumBasisAtoms, k.atoms);
      // Carbon here shows that the atom came from the third line; hydrogen would mean the comment
      // "H 5 5 5" was taken for an atom.
      if (k.atoms == 1) {
        EXPECT_EQ(read.crystal->mBasisAtoms[0].atomicNumber, 6);
      }
    }
    if (k.message) {
      ASSERT_EQ(read.messages.size(), 1u);
      EXPECT_NE(read.messages[0].find(k.message), std::string::npos) << read.messages[0];
    } else {
      EXPECT_TRUE(read.messages.empty());
    }
  }
}

TEST(EMSFile, CellLines) {
  struct Case {
    const char* cell;
    float a, b, c, gamma;  // gamma [degrees]; a = 0: refused
  };
  // Lengths are in nanometres and become ångströms, so 0.5431 gives 5.431. A missing edge takes
  // the last one given: "0.4 0.6" yields 4, 6, 6. Angles may be left out altogether, but one or
  // two of them alone refuse the file.
  const Case cases[] = {
      {"1 0.5431", 5.431f, 5.431f, 5.431f, 90},
      {"1 0.4 0.6", 4, 6, 6, 90},
      {"1 0.4 0.5 0.6", 4, 5, 6, 90},
      {"1 0.4 0.4 0.6 90 90 120", 4, 4, 6, 120},
      // Read like 0 followed by .5431.
      {"0.5431", 5.431f, 5.431f, 5.431f, 90},
      {"1", 0, 0, 0, 0},
      {"1 0.4 0.5 0.6 90", 0, 0, 0, 0},
      {"1 0.4 0.5 0.6 90 90", 0, 0, 0, 0},
      {"cell", 0, 0, 0, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.cell);
    // The oxygen line stops after y, so each accepted cell also checks that a missing z reads as
    // 0.
    const TReadResult read = ReadText(std::string("Title\n") + k.cell + "\nSi 0 0 0\nO 0.25 0.25\n",
                            TStructureFormat::kEMS, "x.ems");
    ASSERT_EQ(static_cast<bool>(read.crystal), k.a > 0);
    if (!read.crystal) {
      ASSERT_EQ(read.messages.size(), 1u);
      EXPECT_NE(read.messages[0].find("Error reading the cell"), std::string::npos);
      continue;
    }
    const TCrystal& c = *read.crystal;
    EXPECT_NEAR(c.mA, k.a, 1e-5f);
    EXPECT_NEAR(c.mB, k.b, 1e-5f);
    EXPECT_NEAR(c.mC, k.c, 1e-5f);
    EXPECT_NEAR(c.mGamma, DegreeToRad(k.gamma), 1e-6f);
    ASSERT_EQ(c.mNumBasisAtoms, 2);
    EXPECT_EQ(c.mBasisAtoms[1].z, 0.0f);
    EXPECT_EQ(c.mBasisAtoms[0].debyeWaller, 0.5f);
    EXPECT_EQ(c.GetObjectInfoText(), "Crystal x.ems Zone = [0,0,1]");
  }
  const TReadResult unknown = ReadText("Title\n1 0.5\n*\n", TStructureFormat::kEMS);
  EXPECT_FALSE(unknown.crystal);
  // A title and a valid cell without any atom line are not enough for a crystal.
  const TReadResult none = ReadText("Title\n1 0.5\n", TStructureFormat::kEMS);
  EXPECT_FALSE(none.crystal);
}

TEST(StructureFiles, ReadFromDiskAndRememberTheFile) {
  const auto folder = std::filesystem::temp_directory_path() / "qrvs-crystal-readers";
  std::filesystem::create_directories(folder);
  const auto file = folder / "quartz.ems";
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // file before it is read.
  std::ofstream(file) << "quartz\n1 0.49134 0.49134 0.54052 90 90 120\nSi 0.4697 0 0.6667\n";
  TCapturedMessages captured;
  const auto crystal = ReadFromEMSFile(file);
  ASSERT_TRUE(crystal);
  EXPECT_EQ(crystal->mFileSpec, file);
  // The title is the file name, not the "quartz" on the first line of the file; the full path is
  // kept in mFileSpec.
  EXPECT_STREQ(crystal->mTitle.data(), "quartz.ems");
  EXPECT_FALSE(ReadFromStructFile(folder / "missing.at"));
  // A count of one also shows that the successful read before it raised no message.
  ASSERT_EQ(captured.messages.size(), 1u);
  EXPECT_EQ(captured.messages[0], "Failed to open the file");
  // A valid file followed by 2 GB of zeros (sparse: nothing is written) is refused by its size
  // before a byte is read; no format's file of 10⁷ atoms is that large.
  captured.messages.clear();
  // Shifting the wide type gives 2147483648, which a 32-bit int could not hold. This comes last
  // because it spoils the valid file used above.
  std::filesystem::resize_file(file, std::uintmax_t{2} << 30);
  EXPECT_FALSE(ReadFromEMSFile(file));
  EXPECT_EQ(captured.messages,
            std::vector<std::string>{"The file quartz.ems is too large to be a structure file (2147483648 bytes)"});
  std::filesystem::remove_all(folder);
}
