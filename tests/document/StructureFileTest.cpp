// The structure file: every read failure with its message, the shortest files other parts of the
// program write, the edge cases of the lines, and write -> read -> write round trips.

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/multislice/SimulationTestSupport.h"
#include "tests/platform/PipeWatch.h"
#include "crystal/TCrystal.h"
#include "specimen/TMicroscope.h"
#include "specimen/TQuorvalisDataRec.h"
#include "specimen/TSpecimen.h"
#include "document/StructureFile.h"
#include "document/TQuorvalisDataObject.h"
#include "multislice/TSimulation.h"

namespace {

// The peak-list export's file of two copper atoms: the shortest form of every line.
const std::string kPeakListHead = "peaks.at\n1\n10.000000 12.000000 1.0 90.0 90.0 90.0\n2.0\n0 0 1\n1 1\n2 1\n";
// Neither line gives a duplicate of the other, and the "2 1" that ends the head announces exactly
// these two lines and their one type; the counts must change with them.
const std::string kPeakListAtoms = "1 Cu 0.250000 0.500000 0.0 0.5 1.0\n1 Cu 0.750000 0.500000 0.0 0.5 1.0\n";
// The thickness and the defocus are single values here, not start, end and step. The text ends
// with one vibration value and no newline, so the last line is also read at the very end of the
// data.
const std::string kPeakListTail = "CM300 0.6 30.0 0.2\n800.0\n0.0 0.0\n10.0\nNO\n-400.0\n1.25\n 0.0 0.0 0.0 0.0\nx,y,z\n1\n0.0";

std::string PeakListFile() { return kPeakListHead + kPeakListAtoms + kPeakListTail; }

// Stops after the zone axis, so a case can add its own line of operator and slice counts, then its
// atom counts and atoms.
const std::string kHead = "Quorvalis Structure File\n1\n4.0 4.0 4.0 90 90 90\n2.0\n0 0 1\n";
// The lines from the microscope to the operators. It holds a single operator, so it fits only
// files whose operator count is 1; whatever a test appends after it falls in the optional tail.
const std::string kMicroscopeToOperators =
    "TEST 1.2 60 0.5\n200\n0 0\n100\nNO\n-600\n1.5\n 0 0 0 0\nx,y,z\n";

// The message is the whole text the reader must give, compared for equality and not searched for a
// part.
struct TReadCase {
  const char* name;
  std::string text;
  std::string message;
};

// Folds the outcome of a read into one string, so that a single comparison checks the result, the
// number of messages and their wording. An empty string means that the text was read and nothing
// was said. A successful read with a message, or a failed one with none or several, gives a text
// in parentheses that equals no expected message.
std::string ReadMessage(const std::string& text, TQuorvalisDataRec* out = nullptr) {
  TSimulationMessages captured;
  TQuorvalisDataRec record;
  const bool ok = ReadStructureFileText(text, record);
  // The record is handed out after a failed read too, so a caller has to compare the returned
  // string with "" before relying on the values.
  if (out) *out = record;
  if (ok) return captured.messages.empty() ? "" : "(read, yet said: " + captured.messages.front() + ")";
  if (captured.messages.size() != 1) return "(" + std::to_string(captured.messages.size()) + " messages)";
  return captured.messages.front();
}

TEST(StructureFileRead, EachFailureSaysWhichLineFailed) {
  // Atom is a complete atom line, and one is the two count lines before it: one operator and one
  // slice, then one atom of one type. Cases join them to get past the atoms and fail further down.
  const std::string atom = "1 Cu 0 0 0 0.5 1\n";
  const std::string one = "1 1\n1 1\n";
  const std::string longOperator = std::string(70, 'x');
  // The cases mostly follow the order of the lines in the file. Each text is good up to the line
  // under test and then ends or goes wrong there, since the first bad line decides the message: "1
  // 1" passes the counts, while "193 1", "0 1" and "1 0" stop at them.
  const std::vector<TReadCase> cases = {
      {"empty", "", "Error reading the title line"},
      {"title only", "T\n", "Error reading the space group number"},
      {"group 231", "T\n231\n", "Error interpreting the spacegroup number"},
      {"group -5", "T\n-5\n", "Error reading a,b,c,alpha,beta,gamma"},  // "" before the dash is group 1
      {"no cell", "T\n1\n", "Error reading a,b,c,alpha,beta,gamma"},
      {"no g-max", "T\n1\n4 4 4 90 90 90\n", "Error reading g-max"},
      {"no zone", "T\n1\n4 4 4 90 90 90\n2\n", "Error reading the zone axis. EOF found"},
      {"zone of two", "T\n1\n4 4 4 90 90 90\n2\n1 1\n", "Error reading the zone axis"},
      {"hex zone of three", "T\n1-h\n4 4 4 90 90 120\n2\n1 1 0\n", "Error reading the zone axis"},
      {"no slicing", kHead, "Error reading the File. EOF found"},
      {"one slicing value", kHead + "1\n", "Error reading number of symmetry operators and number of slices"},
      {"193 operators", kHead + "193 1\n", "Error reading number of symmetry operators and number of slices"},
      {"0 operators", kHead + "0 1\n", "Error reading number of symmetry operators and number of slices"},
      {"0 slices", kHead + "1 0\n", "Error reading number of symmetry operators and number of slices"},
      {"no atom count", kHead + "1 1\n", "Error reading the File. EOF found"},
      {"atom count alone", kHead + "1 1\n1\n",
       "Error reading the number of atoms in the basis or different type of atoms"},
      {"negative atom count", kHead + "1 1\n-1 1\n",
       "Error reading the number of atoms in the basis or different type of atoms"},
      {"no atoms", kHead + "1 1\n0 1\n", "The file contains no atoms"},
      {"short atom line", kHead + one + "1 Cu 0 0\n", "Error reading atom coordinates for atom #1"},
      {"missing atom", kHead + "1 1\n2 1\n" + atom, "Error reading atom coordinates for atom #2"},
      {"unknown element", kHead + one + "1 Qq 0 0 0\n",
       "Unsupported atomic element number: -1 from atomic symbol Qq for atom number 1"},
      {"element 94", kHead + one + "1 Pu 0 0 0\n",
       "Unsupported atomic element number: -1 from atomic symbol Pu for atom number 1"},
      {"long symbol", kHead + one + "1 Cuuuuuuuu 0 0 0\n",
       "Unsupported atomic element number: -1 from atomic symbol Cuuuuuuuu for atom number 1"},
      {"skipped atom not counted", kHead + "1 1\n3 1\n1 Cu 0 0 0 0.5 0\n1 Cu 0 0 0.5\n1 Cu 0 0\n",
       "Error reading atom coordinates for atom #2"},
      {"no microscope", kHead + one + atom, "Error reading the microscope information"},
      {"short microscope", kHead + one + atom + "TEST 1.2 60\n", "Error reading the microscope information"},
      {"five arms", kHead + one + atom + "T 1 2 3 0 0 0 0 0 0 0 0 0.5 0.1 0 0 0.2 5 0.01 0 0 0 0 1\n",
       "Error reading the microscope information"},
      {"no voltage", kHead + one + atom + "T 1 2 3\n", "Error reading the voltage"},
      {"voltage text", kHead + one + atom + "T 1 2 3\nkV\n", "Error reading the voltage"},
      {"no Laue", kHead + one + atom + "T 1 2 3\n200\n", "Error reading the Cent of Laue circle"},
      {"Laue of one", kHead + one + atom + "T 1 2 3\n200\n0\n", "Error reading the Cent of Laue circle"},
      {"no thickness", kHead + one + atom + "T 1 2 3\n200\n0 0\n",
       "Error reading the File. EOF found. Expected thickness information"},
      {"no flag", kHead + one + atom + "T 1 2 3\n200\n0 0\n100\n",
       "Error reading the File. EOF found. Expected pendellosung flag information"},
      {"no count", kHead + one + atom + "T 1 2 3\n200\n0 0\n100\nYES\n",
       "Error reading the Pendellosung Option Indices"},
      {"negative count", kHead + one + atom + "T 1 2 3\n200\n0 0\n100\nYES\n-2\n",
       "Error reading the Pendellosung Option Indices"},
      {"short index", kHead + one + atom + "T 1 2 3\n200\n0 0\n100\nYES\n1\n1 1\n",
       "Error reading the Pendellosung Option Indices"},
      {"no defocus", kHead + one + atom + "T 1 2 3\n200\n0 0\n100\nNO\n", "Error reading the defocus information"},
      {"no aperture", kHead + one + atom + "T 1 2 3\n200\n0 0\n100\nNO\n-600\n",
       "Error reading microscope objective lens aperture"},
      {"no centres", kHead + one + atom + "T 1 2 3\n200\n0 0\n100\nNO\n-600\n1.5\n",
       "Error reading microscope information"},
      {"three centres", kHead + one + atom + "T 1 2 3\n200\n0 0\n100\nNO\n-600\n1.5\n0 0 0\n",
       "Error reading the center of the Laue circle and optic axis parameters"},
      {"missing operator", kHead + "2 1\n1 1\n" + atom + "T 1 2 3\n200\n0 0\n100\nNO\n-600\n1.5\n0 0 0 0\nx,y,z\n",
       "Error reading symmetry operator #2"},
      {"operator too long", kHead + one + atom + "T 1 2 3\n200\n0 0\n100\nNO\n-600\n1.5\n0 0 0 0\n" + longOperator,
       "Error reading symmetry operator #1"},
      {"operator unreadable", kHead + one + atom + "T 1 2 3\n200\n0 0\n100\nNO\n-600\n1.5\n0 0 0 0\nq,r,s\n",
       "Error reading symmetry operator #1"},
      {"title too long", std::string(300, 'T') + "\n1\n", "Error reading the title line"},
      // Not-a-number and infinity, where they used to be read as P1 or passed over.
      {"group nan", "T\nnan\n", "The space-group number in the file is not a number"},
      {"group inf", "T\ninf\n", "The space-group number in the file is not a number"},
      {"state nan", kHead + one + atom + kMicroscopeToOperators + "nan\n0.0\n",
       "The calculation state in the file is not a number"},
      {"vibration inf", kHead + one + atom + kMicroscopeToOperators + "1\n0.1 inf 0\n",
       "The thermal vibration in the file is not a number"},
      {"microscope line too long", kHead + one + atom + "T" + std::string(300, ' ') + "1 2 3\n",
       "Error reading the microscope information"},
  };
  // EXPECT and not ASSERT, so one wrong message does not hide the cases after it; the name tells
  // which text it was.
  for (const auto& c : cases) EXPECT_EQ(ReadMessage(c.text), c.message) << c.name;
}

// A structure file that cannot be read is one message that says why: a folder, a named pipe
// (not waited on) and a file gone since it was chosen.
TEST(StructureFileRead, AFileThatCannotBeReadSaysWhy) {
  // The process id in the name keeps test processes running at the same time out of each other's
  // folder.
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("qrvs_structure_unread_" + std::to_string(::getpid()));
  // An earlier run that stopped before its clean-up may have left a folder with the same process
  // id, and making the pipe again would then fail.
  std::filesystem::remove_all(folder);
  // Makes the test's own folder and, inside it, a folder with the name of a structure file, in one
  // call.
  std::filesystem::create_directories(folder / "folder.at");
  ASSERT_TRUE(test_files::MakeNamedPipe(folder / "pipe.at"));
  // Opening a named pipe for reading normally blocks until something opens it for writing. The
  // watch has to exist before the loop opens the pipe, so that a reader that does wait is noticed
  // and does not hang the test.
  test_files::TPipeWatch watch(folder / "pipe.at", std::chrono::seconds(10));
  const struct {
    const char* name;
    const char* why;
  } cases[] = {{"folder.at", "is a folder"}, {"pipe.at", "is not a regular file"}, {"gone.at", "does not exist"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TSimulationMessages captured;
    TQuorvalisDataObject document(folder / c.name, nullptr);
    // Comparing the whole list checks that there is exactly one message as well as its text, which
    // names the file without its folder.
    EXPECT_EQ(captured.messages,
              std::vector<std::string>{"The file " + std::string(c.name) + " could not be read: it " + c.why});
  }
  EXPECT_FALSE(watch.Released()) << "the reader waited for a writer";
  std::filesystem::remove_all(folder);
}

// Quartz with a shear for x,y,z (whole numbers and determinant 1, no isometry of the cell) is
// refused naming the operator, where it used to place an O atom by the shear.
TEST(StructureFileRead, AShearOfTheCellIsNoSymmetryOperation) {
  const std::filesystem::path folder = std::filesystem::path(QRVS_TEST_DATA_DIR) / "crystal" / "structures";
  // The operator x+y,y,z takes the axis b to a+b. With a = b and 120° between them, a+b is still
  // as long as a but lies at 60° to it, so the angle gives it away. With x+64y the new axis is
  // about 63.5 times as long, so the length does too.
  for (const char* name : {"q_shear1.at", "q_shear64.at"}) {
    SCOPED_TRACE(name);
    TSimulationMessages captured;
    TQuorvalisDataObject document(folder / name, nullptr);
    EXPECT_FALSE(document.IsOpen());
    // Has to stop the test when the count differs, because the next check reads messages[0].
    ASSERT_EQ(captured.messages.size(), 1u);
    const std::string op = std::string(name) == "q_shear1.at" ? "x+y,y,z" : "x+64y,y,z";
    EXPECT_NE(captured.messages[0].find("symmetry operator #1 '" + op +
                                        "' is no symmetry operation: its rotation does not keep the lengths and "
                                        "angles of the cell"),
              std::string::npos)
        << captured.messages[0];
  }
}

TEST(StructureFileRead, ThePeakListFileReadsWithItsTail) {
  TQuorvalisDataRec r;
  // An ASSERT, because the checks below mean nothing if the read failed or gave a message.
  ASSERT_EQ(ReadMessage(PeakListFile(), &r), "");
  EXPECT_EQ(r.mTitle, "peaks.at");
  EXPECT_EQ(r.mStructure.spaceGroup, 1);
  EXPECT_FLOAT_EQ(r.mStructure.a, 10);
  EXPECT_FLOAT_EQ(r.mStructure.b, 12);
  // Both atoms lie in z = 0 at different x: both are kept.
  ASSERT_EQ(r.mStructure.numBasisAtoms, 2);
  EXPECT_EQ(r.mMicroscopeName, "CM300");
  EXPECT_FLOAT_EQ(r.mCsMm, 0.6f);
  EXPECT_FLOAT_EQ(r.mConvergenceMrad, 0.2f);
  EXPECT_FLOAT_EQ(r.mVoltage, 800);
  // The single thickness 10.0 becomes both the start and the end, with a step of 0.
  EXPECT_FLOAT_EQ(r.mThicknessStart, 10);
  EXPECT_FLOAT_EQ(r.mThicknessEnd, 10);
  EXPECT_FLOAT_EQ(r.mThicknessStep, 0);
  EXPECT_FLOAT_EQ(r.mFocus, -400);
  EXPECT_FLOAT_EQ(r.mAperture, 1.25f);
  EXPECT_EQ(r.mSliceMethod, 0);
  EXPECT_EQ(r.mCalculationState, 1);
  EXPECT_FLOAT_EQ(r.mVibrationX, 0);
  EXPECT_FLOAT_EQ(r.mVibrationY, 0);
  // The file ends before the line that would give this value, so it is the default.
  EXPECT_FLOAT_EQ(r.mLensIntensity, 8);

  // Ending right after the operators keeps every optional default.
  TQuorvalisDataRec bare;
  const std::string text = PeakListFile();
  // The 6 is the five characters of "x,y,z" and its newline, so the text is cut right after the
  // operator line, before the state and the vibration.
  ASSERT_EQ(ReadMessage(text.substr(0, text.find("x,y,z") + 6), &bare), "");
  EXPECT_EQ(bare.mCalculationState, 1);
  EXPECT_EQ(bare.mAbsorptionType, 1);
  EXPECT_FLOAT_EQ(bare.mLensIntensity, 8);
}

TEST(StructureFileRead, LinesOfTheEdgeCases) {
  // The counts of operators and slices, the counts of atoms and types, and an atom line without B
  // and occupancy.
  const std::string atoms = "1 1\n1 1\n1 Cu 0 0 0\n";
  // Uses EXPECT because an ASSERT cannot return from a function that has a result. After a failed
  // read the record still comes back, and the checks on it may then fail too.
  auto read = [](const std::string& text) {
    TQuorvalisDataRec r;
    EXPECT_EQ(ReadMessage(text, &r), "") << text;
    return r;
  };
  // The cell has a = b and 120° between them, so the same text serves groups with "-h", whose
  // zones have four indices, and groups without it, whose zones have three.
  auto withZone = [&](const std::string& group, const std::string& zone) {
    return read("T\n" + group + "\n4 4 5 90 90 120\n2\n" + zone + "\n" + atoms + kMicroscopeToOperators);
  };
  struct TZoneCase {
    const char* group;
    const char* zone;
    TVector given, three;
  };
  // A zone of 0 0 0 becomes 0 0 1 in both forms. The three-index form of 2 4 6 is 1 2 3, while 4 6
  // 0 stays as it is. With four indices the redundant one comes last and is subtracted from the
  // first two: 1 0 0 -1 gives 1+1, 0+1, 0, which is 2 1 0, and 1 1 0 -2 gives 3 3 0, reduced to 1
  // 1 0.
  for (const auto& c : {TZoneCase{"1", "0 0 0", {0, 0, 1, 0}, {0, 0, 1, 0}},
                        TZoneCase{"1", "2 4 6", {2, 4, 6, 0}, {1, 2, 3, 0}},
                        TZoneCase{"1", "4 6 0", {4, 6, 0, 0}, {4, 6, 0, 0}},
                        TZoneCase{"194-h", "1 0 0 -1", {1, 0, 0, -1}, {2, 1, 0, 0}},
                        TZoneCase{"-h", "1 1 0 -2", {1, 1, 0, -2}, {1, 1, 0, 0}}}) {
    const TQuorvalisDataRec r = withZone(c.group, c.zone);
    EXPECT_EQ(r.mZoneAxis, c.given) << c.group << " " << c.zone;
    EXPECT_EQ(r.mZoneAxis3, c.three) << c.group << " " << c.zone;
  }
  // The "-h" is a suffix to the number and not part of it; with no number before it the group is
  // 1.
  EXPECT_EQ(withZone("194-h", "0 0 0 1").mStructure.spaceGroup, 194);
  EXPECT_EQ(withZone("-h", "0 0 0 1").mStructure.spaceGroup, 1);
  // The "-2" asks for the second setting, stored as alternateSetting 1, and must not be taken for
  // the "-h" of hexagonal axes.
  const TQuorvalisDataRec second = withZone("227-2", "0 0 1");
  EXPECT_EQ(second.mStructure.spaceGroup, 227);
  EXPECT_EQ(second.mStructure.alternateSetting, 1);
  EXPECT_EQ(second.mStructure.hexagonalAxes, 0);

  // Duplicates in z = 0 go; at z = 0.5 both stay. B and occupancy missing from a line are 0.5
  // and 1, whatever the line before gave.
  const TQuorvalisDataRec atomsRead = read(kHead + "1 1\n5 2\n1 Cu 0.5 0.5 0 0.8 0.9\n1 Cu 0.5 0.5 0\n"
                                                   "2 O 0.5 0.5 0\n1 Cu 0.2 0.2 0.5\n1 Cu 0.2 0.2 0.5\n" +
                                           kMicroscopeToOperators);
  // Five lines give four atoms: the second copper repeats the first in z = 0 and goes. The oxygen
  // has the same position but is another element, so it stays and moves up to index 1.
  ASSERT_EQ(atomsRead.mStructure.atoms.size(), 4u);
  EXPECT_FLOAT_EQ(atomsRead.mStructure.atoms[0].debyeWaller, 0.8f);
  EXPECT_FLOAT_EQ(atomsRead.mStructure.atoms[1].debyeWaller, 0.5f);  // the oxygen
  EXPECT_FLOAT_EQ(atomsRead.mStructure.atoms[1].occupancy, 1.0f);
  EXPECT_EQ(atomsRead.mStructure.atoms[1].atomicNumber, 8);

  // The tail is what follows the operators; the other members are what the record must hold after
  // reading it.
  struct TTailCase {
    const char* tail;
    std::int16_t state;
    float vibrationY, lensIntensity;
  };
  // State 15 is read as 31, which adds the bit of value 16, while 7 stays 7. One vibration value
  // alone serves for y as well. In the last three cases the final line is the lens intensity: 0.5
  // is taken, but 20 and 0.05 are not and leave the default 8.
  for (const auto& c : {TTailCase{"15\n", 31, 0, 8}, TTailCase{"7\n0.5\n", 7, 0.5f, 8},
                        TTailCase{"1\n0 0 0\n1\n0 0.5 0.5 0.5 0.5 0.5 0.5 0.5 0.5 0.5 0 4 4 4\n0.5\n", 1, 0, 0.5f},
                        TTailCase{"1\n0 0 0\n1\n0\n20\n", 1, 0, 8}, TTailCase{"1\n0 0 0\n1\n0\n0.05\n", 1, 0, 8}}) {
    // The first four characters of atoms are its line "1 1" with the newline; the atom counts and
    // the atom are then written out again.
    const TQuorvalisDataRec r = read(kHead + atoms.substr(0, 4) + "1 1\n1 Cu 0 0 0\n" + kMicroscopeToOperators + c.tail);
    EXPECT_EQ(r.mCalculationState, c.state) << c.tail;
    EXPECT_FLOAT_EQ(r.mVibrationY, c.vibrationY) << c.tail;
    EXPECT_FLOAT_EQ(r.mLensIntensity, c.lensIntensity) << c.tail;
  }
  // Here thickness and defocus are start, end and step joined by commas, YES is followed by a
  // count and that many index lines, and the aperture line has a second value, the inner aperture.
  const TQuorvalisDataRec series =
      read(kHead + "1 1\n1 1\n1 Cu 0 0 0\nT 1 2 3\n200\n0 0\n100,200,10\nYES\n2\n1 0 0\n0 2 0\n-600,-300,50\n1.5 0.2\n"
                   " 0 0 0 0\nx,y,z\n");
  EXPECT_FLOAT_EQ(series.mThicknessEnd, 200);
  EXPECT_FLOAT_EQ(series.mThicknessStep, 10);
  EXPECT_EQ(series.StoredReflectionCount(), 2);
  // The second reflection is 0 2 0, so a 2 at index 1 shows that the reflections are kept in the
  // order of the file.
  EXPECT_EQ(series.mStoredK[1], 2);
  EXPECT_FLOAT_EQ(series.mFocusStep, 50);
  EXPECT_FLOAT_EQ(series.mInnerAperture, 0.2f);
}

// A document of the file's text; the text it writes.
std::string WrittenAgain(const std::string& text, const TTemporaryFolder& folder, const char* name) {
  const auto file = folder / name;
  // The stream is a temporary that closes at the end of this statement, so the text is completely
  // on disk before the document opens the file.
  std::ofstream(file, std::ios::binary) << text;
  TSimulationMessages captured;
  TQuorvalisDataObject document(file, nullptr);
  EXPECT_TRUE(document.IsOpen()) << (captured.messages.empty() ? name : captured.messages.front());
  // The empty string stands for a file that did not open; RoundTrips relies on it.
  if (!document.IsOpen()) return {};
  return document.StructureFileText();
}

::testing::AssertionResult RoundTrips(const std::string& text, const char* name) {
  TTemporaryFolder folder;
  const std::string first = WrittenAgain(text, folder, name);
  // Compares the writer's output with what it writes after reading that output. The given text
  // itself is not compared, since it may use shorter forms than the writer does, such as 4 for
  // 4.000000.
  const std::string second = WrittenAgain(first, folder, name);
  // Without the test for empty, two reads that both failed would give two equal empty strings and
  // pass as a round trip.
  if (!first.empty() && first == second) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "first:\n" << first << "\nsecond:\n" << second;
}

TEST(StructureFileWrite, WrittenFilesReadBackToTheSameFile) {
  // The atom lies off the cell's corner at 1/3, 2/3, given to six decimals, so a loss of digits in
  // writing would show in the second pass.
  const std::string atoms = "1 1\n1 1\n1 Zn 0.333333 0.666667 0 0.5 1\n";
  const std::string rest =
      "LAB6 1.2 60 0.5\n200\n0 0\n100\nNO\n-600\n1.5\n 0 0 0 0\nx,y,z\n";
  // A three-index zone of a hexagonal crystal, given without "-h": written with four indices
  // that read back as the same zone.
  const std::string threeIndex = "T\n194\n3.0 3.0 5.0 90 90 120\n2.0\n2 1 0\n" + atoms + rest;
  EXPECT_TRUE(RoundTrips(threeIndex, "hex3.at"));
  TTemporaryFolder folder;
  const std::string written = WrittenAgain(threeIndex, folder, "hex3.at");
  // The writer adds the "-h" that the given text lacked; without it the reader would expect three
  // indices on the zone line.
  EXPECT_NE(written.find("194-h\n"), std::string::npos);
  // From 2 1 0 the first two indices are (2·2 − 1)/3 = 1 and (2·1 − 2)/3 = 0, the third stays 0,
  // and the last is minus the sum of the first two, -1.
  EXPECT_NE(written.find("\n1.000000 0.000000 0.000000 -1.000000\n"), std::string::npos) << written;
  TQuorvalisDataRec back;
  ASSERT_EQ(ReadMessage(written, &back), "");
  // The round trip alone would also pass if a wrong zone were written the same way twice; this
  // checks that the zone is still the one given.
  EXPECT_EQ(back.mZoneAxis3, TVector(2, 1, 0, 0));

  EXPECT_TRUE(RoundTrips("T\n194-h\n3.0 3.0 5.0 90 90 120\n2.0\n1 1 -2 0\n" + atoms + rest, "hex4.at"));
  // A phase plate of 24 items, a mono-layer tail, absorption of both kinds.
  const std::string plate = "T\n1\n4 4 4 90 90 90\n2.0\n0 0 1\n1 1\n1 1\n1 Cu 0 0 0\n"
                            "P 1.2 60 0.5 10 30 20 40 5 50 3 60 0.5 0.05 1 2 0.2 3 0.01 10 130 250 0 1\n"
                            "300\n0.1 0.2\n100,300,20\nYES\n1\n2 0 0\n-600,-100,100\n1.5 0.1\n 1 2 3 4\nx,y,z\n"
                            "7\n0.1 0.2 30\n3 0.1 0.2 0.3 1\n1 0.2 0 0 0 0.3 0 0 0 0.4 1 5 6 7\n6\n";
  EXPECT_TRUE(RoundTrips(plate, "plate.at"));
  // The round trip shows only that two outputs agree, so the text itself is searched below for the
  // values that went in.
  const std::string plateWritten = WrittenAgain(plate, folder, "plate.at");
  EXPECT_NE(plateWritten.find(" 3 0.010000 10.000000 130.000000 250.000000 0.000000 1\n"), std::string::npos)
      << plateWritten;
  // The exit waves the file says were made (state 7) lie nowhere beside it: written as not made.
  EXPECT_NE(plateWritten.find("\nx,y,z\n1\n0.100000 0.200000 30.000000\n"), std::string::npos) << plateWritten;
  // The shortest forms go through here: the first pass writes them in the writer's own form, and
  // the second must reproduce that.
  EXPECT_TRUE(RoundTrips(PeakListFile(), "peaks.at"));
  EXPECT_TRUE(RoundTrips("T\n1\n4 4 4 90 90 90\n2.0\n0 0 1\n1 1\n1 1\n1 Cu 0 0 0\nX 1.2 60 0.5\n200\n0 0\n100\nNO\n"
                         "-600\n1.5\n 0 0 0 0\nx,y,z\n2\n0 0 0\n2 10 1\n",
                         "absorption.at"));
}

TEST(StructureFileWrite, AnEmptyMicroscopeNameIsWrittenAsUnknown) {
  // The name is the first word of the microscope line and numbers follow it, separated by blanks.
  // An empty name, or one with blanks in it, would shift those numbers, so it is replaced or
  // joined with underscores.
  EXPECT_EQ(MicroscopeNameForFile(""), "Unknown");
  EXPECT_EQ(MicroscopeNameForFile("200 KV LAB6"), "200_KV_LAB6");
}

}  // namespace
