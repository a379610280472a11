// STEM, Ronchigram, frozen phonons and the plain calculation of a specimen that comes from a
// document: silicon [110] opened from the bundled example through the 'stem' command, and a
// polar cell (a different atom in each half along the beam) whose slices every path must meet in
// the same order.

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/multislice/SimulationTestSupport.h"
#include "app/TObjectWindow.h"
#include "document/TQuorvalisDataObject.h"
#include "image/ImageDisplayHooks.h"
#include "image/TImage.h"
#include "multislice/FrozenPhonons.h"
#include "multislice/STEMCommand.h"
#include "multislice/STEMImage.h"
#include "multislice/STEMRecord.h"
#include "multislice/TSimulation.h"
#include "numeric/TArray.h"
#include "specimen/TQuorvalisDataRec.h"
#include "specimen/TSpecimen.h"
#include "tests/crystal/CrystalTestSupport.h"

namespace {

namespace fs = std::filesystem;

const fs::path kSilicon = fs::path(QRVS_TEST_DATA_DIR) / ".." / ".." / "examples" / "Si110.at";

struct TShownImage {
  std::string name;
  std::vector<float> data;  // as the image holds them (complex: re, im pairs)
  long width = 0, height = 0;
};

// Keeps the program-wide STEM record and the display sinks, and collects what a run shows.
class DocumentSTEM : public testing::Test {
protected:
  void SetUp() override {
    mSavedRecord = gSTEMRecord;
    mPreviousSinks = ImageDisplayHooks();
    TImageDisplayHooks sinks = mPreviousSinks;
    sinks.openWindow = [this](TImage& image, ImageDisplayMode, const std::string&) -> TObjectWindow* {
      const long n = image.mData->mCount * (image.mData->mIsComplex ? 2 : 1);
      shown.push_back({image.mName, std::vector<float>(image.mData->mData, image.mData->mData + n), image.mWidth,
                       image.mHeight});
      return nullptr;
    };
    InstallImageDisplayHooks(std::move(sinks));
  }
  void TearDown() override {
    InstallSTEMCommandHooks({});
    InstallImageDisplayHooks(std::move(mPreviousSinks));
    gSTEMRecord = mSavedRecord;
  }
  // The 'stem' command with a dialog that sets the record as `edit` says; Option as given.
  bool RunCommand(TSimulation& simulation, std::function<void(STEMRecord&)> edit, bool option) {
    TSTEMCommandHooks hooks;
    hooks.runParameterDialog = [edit](TSimulation&, STEMRecord& r) {
      edit(r);
      return true;
    };
    hooks.optionKeyDown = [option] { return option; };
    InstallSTEMCommandHooks(std::move(hooks));
    TSTEMRunOptions options;
    options.maxThreads = 2;
    return RunSTEMCommand(simulation, &options);
  }
  // An aberration-free probe of 25 mrad (resolution 0.6 Å at 200 kV) on a 128-pixel grid of
  // 0.05 Å and an annular detector of 60 to 160 mrad.
  static void FineProbe(STEMRecord& r) {
    r.probePixels = 128;
    r.probeSampling = 0.05f;
    r.probeExtent = 6.4f;
    r.apertureAngle = 25;
    r.microscope.aberrations.focusA = 0, r.microscope.aberrations.csA = 0, r.microscope.aberrations.c5A = 0;
    r.microscope.aberrations.a1A = r.microscope.aberrations.a2A = r.microscope.aberrations.b2A = 0;
    r.detectorInnerAngle = 60, r.detectorOuterAngle = 160;
    r.sourceSize = 0;
    r.useFrozenPhonons = false;
    r.keepRadialProfiles = false;
    r.oversampleImage = false;
    r.scanStep = 1;
  }
  std::vector<TShownImage> shown;

private:
  STEMRecord mSavedRecord;
  TImageDisplayHooks mPreviousSinks;
};

// The example opened as the program opens it, its work files in a folder of the test's own.
std::unique_ptr<TQuorvalisDataObject> OpenSiliconExample(const TTemporaryFolder& folder) {
  fs::copy_file(kSilicon, folder / "Si110.at");
  return std::make_unique<TQuorvalisDataObject>(folder / "Si110.at", nullptr);
}

// A line scan across one dumbbell of silicon [110], from half a dumbbell before its first atom to
// half a dumbbell after its second: the dark-field signal peaks on the two atom columns, 1.36 Å
// apart, and dips between them. (A scan of an empty specimen gives about 10⁻¹³ everywhere.)
TEST_F(DocumentSTEM, Silicon110LineScanPeaksOnTheDumbbellColumns) {
  TTemporaryFolder folder;
  TSimulationMessages captured;
  auto document = OpenSiliconExample(folder);
  ASSERT_TRUE(document->IsOpen()) << (captured.messages.empty() ? "" : captured.messages.front());
  TSimulation& sim = *document->GetSimulation();
  sim.mThicknessStart = sim.mThicknessEnd = sim.mThicknessStep = float(2 * sim.mSpecimen.c);
  sim.mNumThickness = 1;

  // Two atoms whose projections along the beam lie a/4 = 1.358 Å apart, with the line through
  // them inside the cell.
  const double a = sim.mSpecimen.a, b = sim.mSpecimen.b, gamma = sim.mSpecimen.gamma;
  const std::vector<TCellAtom> atoms = document->GetSpecimen()->CellAtoms();
  ASSERT_EQ(atoms.size(), 8u);
  bool found = false;
  double start[2] = {0, 0}, end[2] = {0, 0};
  for (std::size_t i = 0; i < atoms.size() && !found; ++i)
    for (std::size_t j = 0; j < atoms.size() && !found; ++j) {
      const double dx = atoms[j].x - atoms[i].x, dy = atoms[j].y - atoms[i].y;
      const double length = std::hypot(dx * a + dy * b * std::cos(gamma), dy * b * std::sin(gamma));
      if (std::fabs(length - 5.431 / 4) > 0.01) continue;
      start[0] = atoms[i].x - 0.5 * dx, start[1] = atoms[i].y - 0.5 * dy;
      end[0] = atoms[j].x + 0.5 * dx, end[1] = atoms[j].y + 0.5 * dy;
      found = std::min({start[0], start[1], end[0], end[1]}) >= 0 && std::max({start[0], start[1], end[0], end[1]}) <= 1;
    }
  ASSERT_TRUE(found) << "no dumbbell of silicon [110] inside the cell";

  ASSERT_TRUE(RunCommand(
      sim,
      [&](STEMRecord& r) {
        FineProbe(r);
        r.scanMode = STEMScanMode::kLine;
        r.lineStartX = float(start[0]), r.lineStartY = float(start[1]);
        r.lineEndX = float(end[0]), r.lineEndY = float(end[1]);
      },
      false))
      << (captured.messages.empty() ? "" : captured.messages.back());
  ASSERT_EQ(shown.size(), 1u);
  ASSERT_EQ(shown[0].name.rfind("STEM Line Scan", 0), 0u) << shown[0].name;
  const std::vector<float>& signal = shown[0].data;
  const long count = long(signal.size());
  ASSERT_GT(count, 40);
  // Point k lies k pixels of the probe grid along the line.
  const double pixel = double(gSTEMRecord.probeExtent) / double(gSTEMRecord.probePixels);
  const double spacing = 5.431 / 4;
  auto peakIn = [&](long from, long to) { return std::max_element(signal.begin() + from, signal.begin() + to) - signal.begin(); };
  const long middle = std::lround(spacing / pixel);
  const long first = peakIn(0, middle), second = peakIn(middle, count);
  EXPECT_NEAR(double(first) * pixel, 0.5 * spacing, 0.15);
  EXPECT_NEAR(double(second) * pixel, 1.5 * spacing, 0.15);
  const double low = std::min(signal[std::size_t(first)], signal[std::size_t(second)]);
  EXPECT_GT(low, 1e-4);
  // Resolved: the signal between the columns falls well below either.
  EXPECT_LT(signal[std::size_t(middle)], 0.8 * low);
}

// The largest resident size of this process so far [bytes].
std::uint64_t PeakResidentBytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return std::uint64_t(usage.ru_maxrss) * 1024;
}

// Quartz (a = 4.91 Å, γ = 120°) scanned at samplings whose grid, or whose scan points, no memory
// given holds: weighed from the counts, the memory dialog asked (its OK taken) where the grid's
// sides make an array, and refused with the memory message, nothing large made or listed (the
// peak resident size grows by less than 64 MB, where 10⁻⁶ Å would list 10¹² points and 10⁻³ Å
// with a step of one pixel 2 × 10⁷).
TEST_F(DocumentSTEM, ScansNoMemoryHoldsAreRefusedFromTheirCounts) {
  struct Row {
    float sampling;
    std::int32_t step;
    std::uint64_t available;  // 0: what the machine has
    bool asked;
  };
  const Row rows[] = {
      {1e-6f, 5, 0, true}, {1e-30f, 5, 0, false}, {FLT_MIN, 1, 0, false}, {1e-3f, 1, 200'000'000, true}};
  TTemporaryFolder folder;
  fs::copy_file(fs::path(QRVS_TEST_DATA_DIR) / "builder" / "golden" / "quartz_h.at", folder / "quartz.at");
  TSimulationMessages captured;
  auto document = std::make_unique<TQuorvalisDataObject>(folder / "quartz.at", nullptr);
  ASSERT_TRUE(document->IsOpen()) << (captured.messages.empty() ? "" : captured.messages.front());
  TSimulation& sim = *document->GetSimulation();
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << row.sampling << " A, step " << row.step);
    captured.messages.clear();
    bool asked = false;
    TSTEMCommandHooks hooks;
    hooks.runParameterDialog = [&row](TSimulation&, STEMRecord& r) {
      FineProbe(r);
      r.probePixels = 256;
      r.probeSampling = row.sampling;
      r.probeExtent = 256 * row.sampling;
      r.scanStep = row.step;
      r.keepRadialProfiles = true;
      return true;
    };
    hooks.runMemoryDialog = [&asked](const STEM_RAM_Need&, TSTEMMemoryChoice&) { return asked = true; };
    hooks.optionKeyDown = [] { return false; };
    InstallSTEMCommandHooks(std::move(hooks));
    TSTEMRunOptions options;
    options.maxThreads = 2;
    options.availableBytes = row.available;
    const std::uint64_t before = PeakResidentBytes();
    EXPECT_FALSE(RunSTEMCommand(sim, &options));
    EXPECT_LT(PeakResidentBytes() - before, 64ull << 20);
    EXPECT_EQ(asked, row.asked);
    EXPECT_TRUE(shown.empty());
    ASSERT_FALSE(captured.messages.empty());
    EXPECT_EQ(captured.messages.back().rfind("The STEM calculation needs ", 0), 0u) << captured.messages.back();
    EXPECT_NE(captured.messages.back().find(" GB are available"), std::string::npos) << captured.messages.back();
  }
}

// The Ronchigram (Option held) of the probe through the crystal is not the probe through vacuum.
TEST_F(DocumentSTEM, Silicon110RonchigramIsNotTheVacuumOne) {
  TTemporaryFolder folder;
  TSimulationMessages captured;
  auto document = OpenSiliconExample(folder);
  ASSERT_TRUE(document->IsOpen());
  TSimulation& sim = *document->GetSimulation();
  ASSERT_FALSE(sim.mSpecimen.atoms.empty());
  auto edit = [](STEMRecord& r) {
    FineProbe(r);
    r.scanMode = STEMScanMode::kArea;
  };
  ASSERT_TRUE(RunCommand(sim, edit, true)) << (captured.messages.empty() ? "" : captured.messages.back());
  // The same run with the cell emptied.
  sim.mSpecimen.atoms.clear();
  ASSERT_TRUE(RunCommand(sim, edit, true));
  ASSERT_EQ(shown.size(), 2u);
  ASSERT_EQ(shown[0].name, "Ronchigram");
  ASSERT_EQ(shown[0].data.size(), shown[1].data.size());
  double difference = 0, vacuum = 0;
  for (std::size_t i = 0; i < shown[0].data.size(); ++i) {
    difference += std::pow(double(shown[0].data[i]) - shown[1].data[i], 2);
    vacuum += std::pow(double(shown[1].data[i]), 2);
  }
  ASSERT_GT(vacuum, 0);
  EXPECT_GT(difference / vacuum, 0.05);
}

// A cell of 4 × 4 × 6 Å with silicon at height 1/4 and oxygen at height 3/4, two slices along
// [001], and atoms that barely vibrate (B = 10⁻⁶ Å²; B = 0 would take the frozen-phonon default).
// The beam enters at the top: the oxygen slice comes first, in the plain calculation, in a
// frozen-phonon run (one configuration, its potentials and exit wave those of the plain run) and
// in a STEM scan one slice thick (its signal on the oxygen column).
TEST_F(DocumentSTEM, PolarCellSlicesComeInTheSameOrderOnEveryPath) {
  TTemporaryFolder folder;
  TSimulationMessages captured;
  auto crystal = std::make_unique<TCrystal>();
  SetCell(*crystal, 4.0f, 4.0f, 6.0f, 90, 90, 90);
  SetOperators(*crystal, ReferenceGroup(1).operators);
  SetBasis(*crystal, {MakeAtom(14, 0.25f, 0.25f, 0.25f, 1e-6f), MakeAtom(8, 0.75f, 0.75f, 0.75f, 1e-6f)});
  crystal->SetAtomTypes();
  ASSERT_TRUE(crystal->ApplySymmops());
  TQuorvalisDataRec record;
  record.mZoneAxis = record.mZoneAxis3 = TVector(0, 0, 1, 0);
  record.mThicknessStart = record.mThicknessEnd = record.mThicknessStep = 6.0f;
  record.mGMax = 3;
  record.mVoltage = 200;
  record.mSlicesPerCell = 2;
  record.mSubSlicing = 1;
  TQuorvalisDataObject document(std::move(crystal), record, folder / "polar.at");
  TSimulation& sim = *document.GetSimulation();
  ASSERT_EQ(sim.mNumPotentialSlices, 2);
  ASSERT_EQ(sim.mNumSlices, 2);
  ASSERT_TRUE(sim.CalculatePotential(false)) << (captured.messages.empty() ? "" : captured.messages.back());
  ASSERT_TRUE(sim.CalculateExitWaveFunctions(false));
  auto firstSlice = sim.ImageLoadPotential(0, DataSpace::kRealSpace);
  auto plainWave = sim.ImageLoadExitWaveFunction(0, DisplayObjectType::kDisplayExitWaveComplex, DataSpace::kRealSpace);
  ASSERT_TRUE(firstSlice && plainWave);
  // Column of the strongest potential: x = 3/4 (oxygen) in the first slice.
  auto columnOfPeak = [](const std::vector<float>& values, long width, long stride) {
    long best = 0;
    for (long i = 1; i < long(values.size()) / stride; ++i)
      if (values[std::size_t(stride * i)] > values[std::size_t(stride * best)]) best = i;
    return double(best % width) / double(width);
  };
  const std::vector<float> slice0(firstSlice->mData, firstSlice->mData + 2 * firstSlice->mCount);
  EXPECT_NEAR(columnOfPeak(slice0, firstSlice->mWidth, 2), 0.75, 0.05);

  TFrozenPhononSettings settings;
  settings.configurations = 1;
  settings.seed = 7;
  settings.slicePotentials = settings.exitWaves = true;
  TFrozenPhononResult phonons;
  ASSERT_TRUE(sim.CalculateFrozenPhononImages(settings, phonons));
  ASSERT_EQ(phonons.slicePotentials.size(), 1u);
  ASSERT_EQ(phonons.slicePotentials[0].size(), 2u);
  double peak = 0;
  for (long i = 0; i < firstSlice->mCount; ++i) peak = std::max(peak, double(std::fabs(firstSlice->mData[2 * i])));
  double worst = 0;
  for (long i = 0; i < firstSlice->mCount; ++i)
    worst = std::max(worst, std::fabs(double(phonons.slicePotentials[0][0]->mData[2 * i]) - firstSlice->mData[2 * i]));
  EXPECT_LT(worst, 1e-3 * peak) << "peak " << peak;
  ASSERT_EQ(phonons.exitWaves.size(), 1u);
  EXPECT_LT(Rms(*phonons.exitWaves[0][0], *plainWave), 1e-4);

  // A dark-field scan of the whole cell through the first slice alone.
  sim.mThicknessStart = sim.mThicknessEnd = sim.mThicknessStep = 3.0f;
  sim.mNumThickness = 1;
  STEMRecord scan;
  scan.microscope = ProbeLensOf(sim.mMicroscope, 0);
  FineProbe(scan);
  scan.probePixels = 64, scan.probeExtent = 6.4f;
  scan.detectorInnerAngle = 30, scan.detectorOuterAngle = 80;
  scan.scanStep = 2;
  scan.useSubSlices = true;
  TSTEMRunOptions options;
  options.maxThreads = 2;
  TSTEMResult result;
  ASSERT_TRUE(sim.CalculateMultisliceSTEMImage(scan, result, options)) << (captured.messages.empty() ? "" : captured.messages.back());
  ASSERT_EQ(result.images.size(), 1u);
  const TArray& image = *result.images[0];
  const std::vector<float> sums(image.mData, image.mData + image.mCount);
  EXPECT_NEAR(columnOfPeak(sums, image.mWidth, 1), 0.75, 0.1);
}

}  // namespace
