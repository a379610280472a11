// Tilt series: the count and sign of the tilts, the movement of an atom under tilt, the work
// files it leaves alone, and the MRC stack it writes. With QRVS_KEEP_TILT_SERIES_MRC=<prefix> the
// stacks are kept as <prefix><mode>.mrc for an outside MRC 2014 validator.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <numbers>

#include "tests/multislice/SimulationTestSupport.h"
#include "image/TMRCFileHeader.h"
#include "numeric/TArray.h"
#include "platform/FileReplace.h"
#include "multislice/CalculationRecords.h"
#include "multislice/TiltSeries.h"
#include "app/StopRequests.h"

namespace {

TEST(TiltSeries, CountAndSignedStep) {
  struct Case {
    float start, end, step;
    long count;
    float signedStep;
  };
  const Case cases[] = {{-90, 90, 1, 181, 1}, {10, 0, 3, 4, -3}, {10, 0, -3, 4, -3}, {0, 30, -10, 4, 10}, {5, 5, 2, 1, -2},
                        {0, 40, 0, 1, 0}};
  for (const Case& c : cases) {
    const TTiltSeriesGeometry g = TiltSeriesGeometryOf(c.start, c.end, c.step);
    EXPECT_EQ(g.count, c.count) << c.start << " " << c.end << " " << c.step;
    EXPECT_EQ(g.step, c.signedStep) << c.start << " " << c.end << " " << c.step;
  }
}

TTiltSeriesRecord RecordOf(int kind, float start, float end, float step) {
  TTiltSeriesRecord r;
  r.outputKind = std::int16_t(kind);
  r.startAngle = start, r.endAngle = end, r.stepAngle = step;
  r.rotationAxis = 0;  // about y
  r.sliceCount = 1;
  r.fileBase = "tilt_";
  r.scale = 1, r.offset = 0;
  r.outputDataType = 7;
  return r;
}

// The column of the largest value of an image.
long PeakColumn(const TArray& image) {
  long best = 0;
  for (long i = 1; i < image.mCount; ++i)
    if (image.mData[i] > image.mData[best]) best = i;
  return best % image.mWidth;
}

TEST(TiltSeries, AnAtomAboveTheCentreMovesAlongXWithTheTilt) {
  // An atom 2 Å above the cell's centre: a tilt of θ about y moves its projection by 2 sin θ Å
  // along x, the turn the tilt-series dialog previews (the tilts here are 0°, −30° and −60°).
  TTemporaryFolder folder;
  TSimulationMessages captured;
  TSimulationSpecimen s = SiliconCell(8, 8, 8, {{{0.5, 0.5, 0.75}}}, 0.5f, 3);
  TSimulation sim(s, MicroscopeAt(200), folder / "atom.at");
  TTiltSeriesResult result;
  ASSERT_TRUE(sim.CalculateTiltSeries(RecordOf(0, 0, -60, 30), result));
  ASSERT_EQ(result.images.size(), 3u);
  EXPECT_EQ(result.stackName, "Calculated Potentials");
  const double pixel = 8.0 / double(sim.mNx);
  const long centre = PeakColumn(*result.images[0]);
  for (int t = 1; t < 3; ++t) {
    const double shift = 2 * std::sin(-30.0 * t * std::numbers::pi / 180);
    EXPECT_NEAR(double(PeakColumn(*result.images[std::size_t(t)]) - centre) * pixel, shift, pixel) << t;
  }
  // The simulation's own layer is untilted afterwards.
  EXPECT_DOUBLE_EQ(sim.mSpecimen.atoms[0].z, 0.75);
  // Each potential is also a raw binary file of its own, numbered from 1, as 32-bit floats of the
  // square cell's pixels; the status line says where they went.
  ASSERT_FALSE(captured.statuses.empty());
  EXPECT_EQ(captured.statuses.back(), "Tilt series written to " + folder.Path().string() + ": 3 files, tilt_1.bin to tilt_3.bin");
  for (int t = 0; t < 3; ++t) {
    const auto file = folder / ("tilt_" + std::to_string(t + 1) + ".bin");
    ASSERT_TRUE(std::filesystem::exists(file)) << t;
    ASSERT_EQ(std::filesystem::file_size(file), std::size_t(sim.mNx * sim.mNy * 4));
    std::ifstream in(file, std::ios::binary);
    std::vector<float> values(std::size_t(sim.mNx * sim.mNy));
    in.read(reinterpret_cast<char*>(values.data()), std::streamsize(values.size() * 4));
    for (std::size_t i = 0; i < values.size(); i += 97) ASSERT_EQ(values[i], result.images[std::size_t(t)]->mData[i]);
  }
  EXPECT_FALSE(std::filesystem::exists(folder / "tilt_4.bin"));
}

TEST(TiltSeries, ExitWavesLeaveTheOrdinaryWorkFilesAlone) {
  TTemporaryFolder folder;
  TSimulationMessages captured;
  auto sim = SmallSiliconSimulation(folder, false);
  ASSERT_TRUE(sim->CalculatePotential(false));
  const auto potentialFile = sim->WorkFilePath(".pout");
  const auto before = std::filesystem::file_size(potentialFile);
  const std::int16_t slices = sim->mNumPotentialSlices, numSlices = sim->mNumSlices;
  TTiltSeriesRecord record = RecordOf(3, -10, 10, 10);
  record.outputDataType = 3;
  record.sliceCount = 4;
  record.useSliceCount = true;
  TTiltSeriesResult result;
  ASSERT_TRUE(sim->CalculateTiltSeries(record, result));
  EXPECT_EQ(result.images.size(), 3u);
  EXPECT_EQ(std::filesystem::file_size(potentialFile), before);
  EXPECT_EQ(std::filesystem::file_size(sim->WorkFilePath("_tilt.pout")), 80 + 4 * std::size_t(sim->mNx * sim->mNy * 8));
  EXPECT_EQ(sim->mNumPotentialSlices, slices);
  EXPECT_EQ(sim->mNumSlices, numSlices);
  // Phases are written as floats whatever the record's type.
  for (int t = 1; t <= 3; ++t) EXPECT_EQ(std::filesystem::file_size(folder / ("tilt_" + std::to_string(t) + ".bin")) % 4, 0u);
  EXPECT_EQ(TiltSeriesFileType(3, 3), ImageDataType::kFloat32);
  EXPECT_EQ(TiltSeriesFileType(1, 3), ImageDataType::kComplex32);
  EXPECT_EQ(TiltSeriesFileType(4, 3), ImageDataType::kSigned16);
  // Phases lie in (−π, π].
  for (long i = 0; i < result.images[1]->mCount; ++i) ASSERT_LE(std::abs(result.images[1]->mData[i]), 3.1416f);
}

TEST(TiltSeries, OneMRCStackWithTheHeaderOfWhatWasWritten) {
  TTemporaryFolder folder;
  TSimulationMessages captured;
  auto sim = SmallSiliconSimulation(folder, false);
  struct Case {
    int kind, dataType;
    float scale;
    int mode;
    long sections;
  };
  const Case cases[] = {{2, 3, 1e5f, 1, 3}, {2, 7, 1, 2, 3}, {1, 3, 1, 4, 3}, {4, 1, 1, 0, 6}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    TTiltSeriesRecord record = RecordOf(c.kind, 0, 20, 10);
    record.oneMRCFile = 1;
    record.outputDataType = c.dataType;
    record.scale = c.scale;
    record.focusSeries = true;
    record.focusStart = -400, record.focusEnd = -500, record.focusStep = 100;
    TTiltSeriesResult result;
    ASSERT_TRUE(sim->CalculateTiltSeries(record, result));
    EXPECT_EQ(result.sectionsWritten, c.sections);
    TMRCFileHeader header;
    ASSERT_EQ(header.Load(result.mrcFile), "");
    EXPECT_EQ(header.mode, c.mode);
    if (const char* keep = std::getenv("QRVS_KEEP_TILT_SERIES_MRC"))
      std::filesystem::copy_file(result.mrcFile, std::string(keep) + std::to_string(c.mode) + ".mrc",
                                 std::filesystem::copy_options::overwrite_existing);
    EXPECT_EQ(header.nz, c.sections);
    EXPECT_EQ(header.mz, c.sections);
    EXPECT_EQ(header.nx, sim->mNx);
    EXPECT_NEAR(header.zlen, c.sections * 3.84, 1e-3);
    EXPECT_EQ(std::filesystem::file_size(result.mrcFile),
              1024 + std::size_t(c.sections) * std::size_t(sim->mNx * sim->mNy) * TMRCFileHeader::ElementBytes(c.mode));
    if (c.mode == 1) {
      // 10⁵ times amplitudes near 1 clamp to the largest 16-bit value.
      EXPECT_EQ(header.dmax, 32767.0f);
      EXPECT_LE(header.dmin, header.dmean);
    }
  }
  // A data type an MRC file cannot hold is refused before anything is written.
  TTiltSeriesRecord record = RecordOf(4, 0, 20, 10);
  record.oneMRCFile = 1;
  record.outputDataType = 9;
  TTiltSeriesResult result;
  EXPECT_FALSE(sim->CalculateTiltSeries(record, result));
  EXPECT_EQ(captured.messages.back(), "An MRC file holds signed 8-bit, 16-bit or floating-point values only");
}

TEST(TiltSeries, StopKeepsWhatWasMade) {
  TTemporaryFolder folder;
  auto sim = SmallSiliconSimulation(folder, false);
  TTiltSeriesRecord record = RecordOf(2, 0, 50, 10);
  record.oneMRCFile = 1;
  {
    // Ctrl+period during the first tilt (the turn after it is the second call of the rotation).
    TSimulationMessages stopping;
    int turns = 0;
    TTiltSeriesResult result;
    EXPECT_FALSE(sim->CalculateTiltSeries(record, result, [&](float, int) {
      if (++turns == 2) RequestStop();
    }));
    EXPECT_FALSE(gAbort);
    EXPECT_EQ(result.sectionsWritten, 1);
    TMRCFileHeader header;
    ASSERT_EQ(header.Load(result.mrcFile), "");
    EXPECT_EQ(header.nz, 1);
  }
  {
    // Stopped before the first section: no stack is made, the one of the last run stays as it
    // was and no temporary is left beside it.
    TSimulationMessages stopping;
    TTiltSeriesResult result;
    EXPECT_FALSE(sim->CalculateTiltSeries(record, result, [](float, int) { RequestStop(); }));
    EXPECT_EQ(result.sectionsWritten, 0);
    EXPECT_TRUE(result.mrcFile.empty());
    TMRCFileHeader header;
    ASSERT_EQ(header.Load(folder / "tilt_.mrc"), "");
    EXPECT_EQ(header.nz, 1);
    EXPECT_FALSE(std::filesystem::exists(platform::ReplacementFileFor(folder / "tilt_.mrc")));
  }
}

}  // namespace

namespace {

// A step of a tilt series names its zone and leaves the exit waves of the last zone undone, and
// with them the images made from them; the potential keeps its mark.
TEST(TiltSeries, ChangingTheZoneClearsTheExitWavesAndWhatWasMadeFromThem) {
  TTemporaryFolder folder;
  TSimulationMessages captured;
  TSimulation sim(SiliconCell(8, 8, 8, {{{0.5, 0.5, 0.5}}}, 0.5f, 3), MicroscopeAt(200), folder / "zone.at");
  sim.mCalculationState = calcstate::kSetUp | calcstate::kPotential | calcstate::kExitWaves | calcstate::kImages;
  sim.ChangeZoneAxis(TVector(1, 1, 0, 0));
  EXPECT_EQ(sim.mCurrentZoneAxis, TVector(1, 1, 0, 0));
  EXPECT_EQ(sim.mCalculationState, calcstate::kSetUp | calcstate::kPotential);
}

}  // namespace
