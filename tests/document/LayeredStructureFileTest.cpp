// Layered documents: the stacking operations of the layer list, the layered structure file read,
// written and read again, its refusals line by line, and a layered document opened from its file
// whose stack of one stored silicon slice gives the plain multislice exit wave.

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include "tests/multislice/SimulationTestSupport.h"
#include "app/TStructureDocument.h"
#include "specimen/TQuorvalisDataRec.h"
#include "numeric/TArray.h"
#include "document/StructureFile.h"
#include "multislice/TLayeredSimulation.h"
#include "document/TQuorvalisDataObject.h"

namespace {

// Builds a list whose layers are named layer1, layer2 and so on, with no file set, so a test can
// predict the file name looked for. Sequence entries are layer numbers counted from 1, not indices
// into the table.
TLayerList LayersOf(std::vector<float> thicknesses, std::vector<std::int16_t> sequence = {}) {
  TLayerList list;
  for (std::size_t i = 0; i < thicknesses.size(); ++i)
    list.AddLayer({thicknesses[i], "layer" + std::to_string(i + 1), {}});
  // An empty argument leaves the new list's own sequence untouched, so Deposit can be tested from
  // nothing.
  if (!sequence.empty()) list.SetSequence(std::move(sequence));
  return list;
}

// Deposit adds half a slice to the amount, divides by the slice thickness and drops the fraction,
// so what it lays down is a whole number of slices and the total seldom equals the amount asked
// for.
TEST(LayerStacking, DepositRoundsToWholeSlices) {
  TSimulationMessages captured;
  // (4.0 + 0.97625) / 1.9525 = 2.549 → 2; 5.97625 / 1.9525 = 3.061 → 3; 0.961 → 0.
  const std::pair<float, int> cases[] = {{4.0f, 2}, {5.0f, 3}, {0.9f, 0}, {1.9525f, 1}};
  for (const auto& [amount, slices] : cases) {
    // Deposit appends to the sequence, so each case needs its own list for the length to equal the
    // slices of that one call.
    TLayerList list = LayersOf({1.9525f});
    // An amount that rounds to no slices, such as 0.9, still counts as success and leaves the list
    // empty.
    ASSERT_TRUE(list.Deposit(1, amount));
    EXPECT_EQ(list.SequenceLength(), slices) << amount;
    EXPECT_NEAR(list.mTotalThickness, slices * 1.9525f, 1e-5f);
  }
  // Layer numbers outside the table and a sequence past 5000 entries are refused unchanged.
  TLayerList list = LayersOf({1.9525f}, {1});
  EXPECT_FALSE(list.Deposit(0, 4));
  EXPECT_FALSE(list.Deposit(2, 4));
  // The amount alone makes exactly 5000 slices; with the one already in the list that is 5001, so
  // the limit applies to the resulting length and not to the amount added.
  EXPECT_FALSE(list.Deposit(1, 5000 * 1.9525f));
  EXPECT_EQ(list.mSequence, (std::vector<std::int16_t>{1}));
  // One message for each of the three refusals, and none from the four deposits that succeeded,
  // the one of zero slices included.
  EXPECT_EQ(captured.messages.size(), 3u);
}

// The new slices go behind the first slice whose summed thickness is greater than the depth. For
// depth 3 the sums 2 and 4 are tried and 4 stops the search, so two slices stay above. A negative
// depth puts them in front of everything, and a depth past the last sum puts them at the end.
TEST(LayerStacking, InsertFindsTheDepthBelowWhichTheSlicesGo) {
  // Four slices of 2 Å (summed 2, 4, 6, 8); one slice of layer 2 goes in.
  struct Case {
    float depth;
    std::vector<std::int16_t> sequence;
  };
  const Case cases[] = {{3.0f, {1, 1, 2, 1, 1}},
                        {4.0f, {1, 1, 1, 2, 1}},  // a sum equal to the depth does not stop the search
                        {-1.0f, {2, 1, 1, 1, 1}},
                        {100.0f, {1, 1, 1, 1, 2}}};
  for (const Case& c : cases) {
    TLayerList list = LayersOf({2.0f, 3.0f}, {1, 1, 1, 1});
    // An amount of 3.0 of the layer that is 3.0 thick is one slice, so the total becomes 4 × 2 + 3
    // = 11 wherever it goes in.
    ASSERT_TRUE(list.Insert(2, 3.0f, c.depth));
    EXPECT_EQ(list.mSequence, c.sequence) << c.depth;
    EXPECT_FLOAT_EQ(list.mTotalThickness, 11.0f);
  }
}

TEST(LayerStacking, RepeatAndTypedSequences) {
  TSimulationMessages captured;
  TLayerList list = LayersOf({2.0f, 3.0f, 1.0f}, {1, 2});
  // The argument is the number of copies in the result, not the number added: 1,2 becomes three
  // pairs, 3 × (2 + 3) = 15 thick. It follows that 0 is valid and empties the sequence, while a
  // negative count is refused.
  ASSERT_TRUE(list.Repeat(3));
  EXPECT_EQ(list.mSequenceText, "1,2,1,2,1,2");
  EXPECT_FLOAT_EQ(list.mTotalThickness, 15.0f);
  EXPECT_FALSE(list.Repeat(1000));  // 6000 entries
  EXPECT_FALSE(list.Repeat(-1));
  EXPECT_EQ(list.SequenceLength(), 6);
  ASSERT_TRUE(list.Repeat(0));
  EXPECT_EQ(list.SequenceLength(), 0);
  EXPECT_EQ(list.mSequenceText, "");

  // Empty fields between or after commas are skipped, and the stored text is rebuilt from the
  // numbers as 1,2,3, which the loop below relies on.
  ASSERT_TRUE(list.SetSequenceText("1,2,,3,,"));
  EXPECT_EQ(list.mSequence, (std::vector<std::int16_t>{1, 2, 3}));
  EXPECT_FLOAT_EQ(list.mTotalThickness, 6.0f);
  // ComputeThickness sums up to and including the given sequence index, which counts from 0: index
  // 1 gives 2 + 3 = 5, and -1 is before the first slice and gives 0.
  EXPECT_FLOAT_EQ(list.ComputeThickness(0), 2.0f);
  EXPECT_FLOAT_EQ(list.ComputeThickness(1), 5.0f);
  EXPECT_FLOAT_EQ(list.ComputeThickness(-1), 0.0f);
  // Only layers 1 to 3 exist, so 4, 0, a negative number, a non-number and a huge number all fail.
  // The sequence is replaced as a whole or not at all: the valid first entry of a bad text must
  // not get in.
  for (const char* bad : {"1,4", "1,0", "1,x", "2,-1", "99999999"}) {
    EXPECT_FALSE(list.SetSequenceText(bad)) << bad;
    EXPECT_EQ(list.mSequenceText, "1,2,3");
  }
}

TEST(LayerStacking, AnUnlocatedLayerIsLookedForBesideTheFileThenInTheWorkingFolder) {
  TTemporaryFolder beside, working;
  TLayerList list = LayersOf({2.0f});
  // With the file in neither folder the answer is still a path, the one beside the document, so a
  // returned path does not prove that the file exists.
  EXPECT_EQ(list.GetFileSpec(0, beside.Path(), working.Path()), beside / "layer1.pout");
  // The unnamed stream closes at the end of the statement, so the file is on disk before the next
  // lookup.
  std::ofstream(working / "layer1.pout") << "x";
  EXPECT_EQ(list.GetFileSpec(0, beside.Path(), working.Path()), working / "layer1.pout");
  std::ofstream(beside / "layer1.pout") << "x";
  EXPECT_EQ(list.GetFileSpec(0, beside.Path(), working.Path()), beside / "layer1.pout");
}

// Lines 9 and on of a layered file: the structure file's microscope and simulation lines.
const std::string kMicroscopeLines =
    "200_KV_LAB6 1.2000 60.00 0.5000 0.00 0.00 0.00 0.00 0.00 0.00 0.00 0.00 0.0000 0.010000 0 0.00 0.010000\n"
    "200.000000\n0.000000 0.000000\n24.000000\nNO\n-600.000000\n1.500000 0.000000\n 0.000000 0.000000 0.000000 "
    "0.000000\n";

// Puts the lines up to the layer sequence together. The counts are the number of layers and the
// sequence length; they are not checked against the lines that follow, so failing cases can make
// them disagree. A newline is added after the counts only: layer lines and sequence must bring
// their own.
std::string LayeredHead(const std::string& counts, const std::string& layerLines, const std::string& sequence) {
  return "Quorvalis Layered Structure File\n1\n5.430000 3.840000 4.000000 90.000000 90.000000 90.000000\n"
         "2.500000\n0 0 1\n" +
         counts + "\n" + layerLines + sequence;
}

TEST(LayeredStructureFile, ReadsTheLayersAndTheSequenceAcrossLines) {
  TSimulationMessages captured;
  std::string layers;
  std::string sequence;
  // Entries alternate 1, 2, 1 and so on, with a line break after the 30th, so the 31st, again a 1,
  // stands alone on a second line. That makes 16 slices of layer 1 and 15 of layer 2, the numbers
  // used for the total thickness below.
  for (int i = 0; i < 31; ++i) sequence += std::to_string(i % 2 + 1) + (i == 29 ? " \n" : " ");
  // The second layer line stops after the name, which shows that the two numbers after it are
  // optional.
  const std::string text = LayeredHead("2 31", "3.840000 silicon 0 -9999\n1.920000 other\n", sequence + "\n") +
                           kMicroscopeLines + "15\n0.1 0.2 30\n2 5.000000 1\n6.5\n";
  TQuorvalisDataRec record(true);
  TLayerList list;
  ASSERT_TRUE(ReadLayeredStructureFileText(text, record, list)) << captured.messages.back();
  EXPECT_EQ(record.mLayeredFlag, 1);
  EXPECT_EQ(record.mStructure.spaceGroup, 1);
  EXPECT_FLOAT_EQ(record.mStructure.a, 5.43f);
  EXPECT_FLOAT_EQ(record.mGMax, 2.5f);
  EXPECT_EQ(record.mZoneAxis3, TVector(0, 0, 1, 0));
  ASSERT_EQ(list.NumberOfLayers(), 2);
  EXPECT_EQ(list.mLayers[0].name, "silicon");
  EXPECT_FLOAT_EQ(list.mLayers[1].sliceThickness, 1.92f);
  EXPECT_TRUE(list.mLayers[0].file.empty());
  ASSERT_EQ(list.SequenceLength(), 31);
  EXPECT_EQ(list.mSequence[30], 1);
  EXPECT_NEAR(list.mTotalThickness, 16 * 3.84 + 15 * 1.92, 1e-3);
  EXPECT_EQ(record.mCalculationState, 31);  // a stored 15 is read as 31
  EXPECT_FLOAT_EQ(record.mVibrationAngle, 30);
  EXPECT_EQ(record.mAbsorptionType, 2);
  EXPECT_FLOAT_EQ(record.mLensIntensity, 6.5f);
  EXPECT_EQ(record.mMonoLayer, 0);
  EXPECT_FLOAT_EQ(record.mVoltage, 200);

  // A file that ends after the centres' line opens with the record's values.
  TQuorvalisDataRec shortRecord(true);
  // The list still holds the two layers and 31 entries of the first read, so a length of 0 also
  // shows that reading replaces the old sequence.
  EXPECT_TRUE(ReadLayeredStructureFileText(LayeredHead("1 0", "2 a\n", "") + kMicroscopeLines, shortRecord, list));
  EXPECT_EQ(list.SequenceLength(), 0);
  EXPECT_EQ(shortRecord.mCalculationState, 3);
}

TEST(LayeredStructureFile, EachFailureSaysWhichLineFailed) {
  const std::string name32(32, 'n');
  struct Case {
    const char* what;
    std::string text;
    const char* message;
  };
  // Each text is valid up to the point its message names, and the cases follow the order of
  // reading. A file that ends early and a line that is malformed can have different messages, as
  // for the zone axis. The last case is complete and well formed, and is refused for its values.
  const Case cases[] = {
      {"empty", "", "Error reading the title line"},
      {"title only", "T\n", "Error reading the space group number"},
      {"no cell", "T\n1\n", "Error reading a,b,c,alpha,beta,gamma"},
      {"no g-max", "T\n1\n5 5 5 90 90 90\n", "Error reading g-max"},
      {"ends before the zone", "T\n1\n5 5 5 90 90 90\n2\n", "Error reading the zone axis. EOF found"},
      {"two-index zone", "T\n1\n5 5 5 90 90 90\n2\n0 0\n", "Error reading the zone axis"},
      {"no counts", "T\n1\n5 5 5 90 90 90\n2\n0 0 1\n", "Error reading the File. EOF found"},
      {"one count", LayeredHead("2", "", ""), "Error reading the number of phase gratings or number of slices"},
      {"negative count", LayeredHead("-1 0", "", ""), "Error reading the number of phase gratings or number of slices"},
      {"too many layers", LayeredHead("5001 0", "", ""),
       "Error reading the number of phase gratings or number of slices"},
      {"too long a sequence", LayeredHead("1 5001", "", ""),
       "Error reading the number of phase gratings or number of slices"},
      {"layer line missing", LayeredHead("2 0", "2 a\n", ""), "Error reading the File. EOF found"},
      {"thickness only", LayeredHead("1 0", "2\n", ""),
       "Error reading the slicethicknesses or the names of the layers"},
      {"name over 31", LayeredHead("1 0", "2 " + name32 + "\n", ""),
       "Error reading the slicethicknesses or the names of the layers"},
      {"zero thickness", LayeredHead("1 0", "0 a\n", ""),
       "Error reading the slicethicknesses or the names of the layers"},
      {"sequence ends", LayeredHead("1 3", "2 a\n", "1 1\n"), "Error reading the phasegrating sequence"},
      {"entry names no layer", LayeredHead("1 2", "2 a\n", "1 2\n"), "Error reading the phasegrating sequence"},
      {"entry not a number", LayeredHead("1 2", "2 a\n", "1 x\n"), "Error reading the phasegrating sequence"},
      {"no microscope", LayeredHead("1 1", "2 a\n", "1\n"), "Error reading the microscope information"},
      {"zero cell", "T\n1\n0 5 5 90 90 90\n2\n0 0 1\n1 1\n2 a\n1\n" + kMicroscopeLines,
       "The layers' cell or g-max in the file cannot be used"},
  };
  for (const Case& c : cases) {
    TSimulationMessages captured;
    TQuorvalisDataRec record(true);
    TLayerList list;
    EXPECT_FALSE(ReadLayeredStructureFileText(c.text, record, list)) << c.what;
    // Exactly one message means that reading stops at the first failure without adding a second,
    // more general report. The assertion is fatal because the next line indexes the first message.
    ASSERT_EQ(captured.messages.size(), 1u) << c.what;
    EXPECT_EQ(captured.messages[0], c.message) << c.what;
  }
}

// A plain simulation of one slice of silicon [110] whose potential file is a layer.
void WriteSiliconLayer(const TTemporaryFolder& folder) {
  // The 5.43 × 3.84 face and the final 2.5 repeat the cell and g-max written by LayeredHead;
  // change them together, since the stack is calculated on the layer's grid.
  TSimulationSpecimen s = SiliconCell(5.43, 3.84, 3.84,
                                      {{{0, 0, 0}}, {{0.25, 0.5, 0.5}}, {{0.5, 0.5, 0.25}}, {{0.75, 0, 0.75}}}, 0.46f, 2.5f);
  s.thicknessRange = TVector(3.84f, 3.84f, 0, 0);
  // The base name must stay silicon: the layered document finds the potential file through the
  // layer's name, in the folder of the document.
  TSimulation plain(s, MicroscopeAt(200), folder / "silicon.at");
  ASSERT_TRUE(plain.CalculatePotential(false));
}

// Sets the global switch for layered work around each test. TearDown also runs when a fatal
// assertion ends the test early, so the setting does not leak into later tests of the same
// program.
class LayeredDocument : public ::testing::Test {
protected:
  void SetUp() override { LAYERED = 1; }
  void TearDown() override { LAYERED = 0; }
};

TEST_F(LayeredDocument, OpensRunsAndSavesTheSameFile) {
  TTemporaryFolder folder;
  TSimulationMessages captured;
  WriteSiliconLayer(folder);
  std::string sequence;
  for (int i = 0; i < 31; ++i) sequence += (i == 30 ? "\n1 " : "1 ");
  // The text is compared byte for byte with what the document writes, so decimals, the trailing 0
  // -9999, the space after each entry and the break after 30 entries must all match the writer's
  // format.
  const std::string text = LayeredHead("2 31", "3.840000 silicon 0 -9999\n1.920000 unused 0 -9999\n", sequence + "\n") +
                           kMicroscopeLines + "3\n0.000000 0.000000 0.000000\n1\n8.000000\n";
  const auto file = folder / "stack.lay";
  std::ofstream(file) << text;

  TQuorvalisDataObject document(file, nullptr);
  ASSERT_TRUE(document.IsOpen()) << captured.messages.back();
  EXPECT_FALSE(document.NeedsName());
  ASSERT_NE(document.LayerList(), nullptr);
  EXPECT_EQ(document.LayerList()->SequenceLength(), 31);
  // The cast checks that the document chose the layered kind of simulation, and gives access to
  // the count of layer loads below.
  auto* simulation = dynamic_cast<TLayeredSimulation*>(document.GetSimulation());
  ASSERT_NE(simulation, nullptr);
  EXPECT_EQ(simulation->mNumSlices, 31);
  // The thickness comes from the stack, 31 × 3.84 = 119.04, and not from the c of 4.0 in the cell
  // line.
  EXPECT_NEAR(simulation->mThicknessStart, 31 * 3.84, 1e-3);

  // Written back it is the file it was read from.
  EXPECT_EQ(document.StructureFileText(), text);
  document.SetDirty(true);
  ASSERT_TRUE(document.Save());
  std::ifstream in(file);
  const std::string saved((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(saved, text);

  // The stack of one stored slice is the crystal: its exit wave conserves the electrons the
  // aperture keeps, and the simulation read the layer's grid.
  ASSERT_TRUE(simulation->CalculateExitWaveFunctions(false)) << captured.messages.back();
  // Layer 1 occurs 31 times but is read once, and the layer named unused, for which the test makes
  // no file, is not read at all.
  EXPECT_EQ(simulation->mLayerLoads, 1);
  auto wave = simulation->ImageLoadExitWaveFunction(0, DisplayObjectType::kDisplayExitWaveComplex,
                                                     DataSpace::kRealSpace);
  ASSERT_TRUE(wave);
  double intensity = 0;
  for (long i = 0; i < wave->mCount; ++i)
    intensity += double(wave->mData[2 * i]) * wave->mData[2 * i] + double(wave->mData[2 * i + 1]) * wave->mData[2 * i + 1];
  // The mean of real² + imaginary² per pixel would be 1 if nothing were lost. The lower bound
  // allows for what the aperture removes, the upper one only for rounding.
  EXPECT_GT(intensity / double(wave->mCount), 0.9);
  EXPECT_LE(intensity / double(wave->mCount), 1.0 + 1e-4);
}

// With a count of 0 the microscope lines follow the layer line directly, without even a blank
// line, both in the file read and in the text written. The test makes no layer file, so neither
// step may depend on one.
TEST_F(LayeredDocument, AnEmptySequenceWritesNoSequenceLine) {
  TTemporaryFolder folder;
  TSimulationMessages captured;
  const std::string text = LayeredHead("1 0", "3.840000 silicon 0 -9999\n", "") + kMicroscopeLines +
                           "3\n0.000000 0.000000 0.000000\n1\n8.000000\n";
  std::ofstream(folder / "empty.lay") << text;
  TQuorvalisDataObject document(folder / "empty.lay", nullptr);
  ASSERT_TRUE(document.IsOpen()) << captured.messages.back();
  EXPECT_EQ(document.StructureFileText(), text);
}

}  // namespace
