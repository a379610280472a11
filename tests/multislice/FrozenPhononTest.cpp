// Frozen-phonon images: the displacement law, the thermal average of the potential, agreement
// with a plain multislice of the same displaced potentials, and independence of the thread count.

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>

#include "tests/multislice/SimulationTestSupport.h"
#include "app/Progress.h"
#include "app/StopRequests.h"
#include "numeric/FloatBlockAccounting.h"
#include "numeric/KeptWorkspaces.h"
#include "platform/SystemMemory.h"
#include "numeric/RandomNumbers.h"
#include "numeric/TArray.h"
#include "multislice/FrozenPhonons.h"
#include "multislice/MultisliceStep.h"
#include "multislice/RandomDisplacement.h"
#include "multislice/RunInParallel.h"
#include "specimen/ProjectedPotential.h"

namespace {

TEST(FrozenPhonons, DisplacementsAreGaussianWithVarianceBOver8PiSquaredPerAxis) {
  // χ² of 200000 x components against the normal law of variance B/8π², in 12 bins of equal
  // probability; and the y components' variance.
  const float thermal = 1.2f;
  TSimulationSpecimen s = SiliconCell(10, 10, 5, {}, thermal, 1);
  const double sigma = std::sqrt(thermal / (8 * std::numbers::pi * std::numbers::pi));
  SeedRandomNumberGenerator(12345);
  constexpr int kBins = 12, kDraws = 200000;
  std::vector<int> counts(kBins);
  double sumY2 = 0;
  for (int i = 0; i < kDraws; ++i) {
    double fx = 0, fy = 0;
    FrozenPhononDisplacement(s, thermal, GuassianRandomNumber(), GuassianRandomNumber(), fx, fy);
    const double z = fx * s.a / sigma;
    const double p = 0.5 * std::erfc(-z / std::sqrt(2.0));
    ++counts[std::size_t(std::min(kBins - 1, int(p * kBins)))];
    sumY2 += std::pow(fy * s.b, 2);
  }
  double chi2 = 0;
  const double expected = double(kDraws) / kBins;
  for (int c : counts) chi2 += std::pow(c - expected, 2) / expected;
  EXPECT_LT(chi2, 31.3);  // 11 degrees of freedom, p = 0.001
  EXPECT_NEAR(sumY2 / kDraws, sigma * sigma, 0.02 * sigma * sigma);
}

TEST(FrozenPhonons, MeanPotentialApproachesTheDebyeWallerDampedPotential) {
  // One silicon atom with B = 2 Å²: each Fourier coefficient of the mean over configurations of
  // the displaced potential (taken without damping) is the undamped one times e^(−B g²/4), within
  // the sampling error (the variance of cos 2πg·u is at most 1/2 per configuration).
  TSimulationMessages captured;
  const float thermal = 2.0f;
  TSimulationSpecimen s = SiliconCell(6, 6, 4, {{{0.5, 0.5, 0.5}}}, thermal, 4);
  // Summed directly, and through the non-uniform transforms.
  for (const TStructureFactorSum sum : {TStructureFactorSum::kDirect, TStructureFactorSum::kNonUniform}) {
    TArray mean(64, 64, kComplexArray), one(64, 64, kComplexArray);
    mean = 0.0f;
    SeedRandomNumberGenerator(77);
    constexpr int kConfigurations = 600;
    for (int i = 0; i < kConfigurations; ++i) {
      ASSERT_TRUE(CalculateFrozenPhononPotential(one, s, 0, 1, sum));
      mean += one;
    }
    mean /= float(kConfigurations);
    TArray bare(64, 64, kComplexArray);
    TPotentialRequest request;
    request.zLow = -1e9, request.zHigh = 1e9;
    std::vector<TPotentialAtom> still = s.atoms;
    still[0].thermal = 0;
    ASSERT_TRUE(CalculateProjectedPotential(bare, s.potentialCell, still, s.scatteringFactors, request));
    mean.FFT();
    bare.FFT();
    const double tolerance = 4 * std::sqrt(0.5 / kConfigurations);
    int checked = 0;
    for (long h = -9; h <= 9; h += 3)
      for (long k = -9; k <= 9; k += 3) {
        const double g2 = double(h * h + k * k) / 36.0;
        const std::complex<double> m(*mean.GetRealHK(h, k), *mean.GetImagHK(h, k));
        const std::complex<double> b(*bare.GetRealHK(h, k), *bare.GetImagHK(h, k));
        EXPECT_NEAR((m / b).real(), std::exp(-thermal * g2 / 4), tolerance) << h << "," << k;
        ++checked;
      }
    EXPECT_EQ(checked, 49);
  }
}

TEST(FrozenPhonons, OneConfigurationIsThePlainMultisliceOfItsPotentials) {
  TTemporaryFolder folder;
  TSimulationMessages captured;
  // The last case follows runs of another voltage in the same process: nothing of theirs (such as
  // a propagator kept between runs) may carry over.
  struct TCase {
    bool linear;
    float kilovolts;  // 0: as made
  };
  for (const TCase c : {TCase{true, 0}, TCase{false, 0}, TCase{false, 120}}) {
    const bool linear = c.linear;
    auto simulation = SmallSiliconSimulation(folder, linear);
    TSimulation& sim = *simulation;
    if (c.kilovolts > 0) sim.mMicroscope.SetVoltage(c.kilovolts);
    ASSERT_EQ(sim.mNumThickness, 3);
    ASSERT_EQ(sim.mNumFocus, 2);
    TFrozenPhononSettings settings;
    settings.configurations = 1;
    settings.seed = 99;
    settings.slicePotentials = settings.exitWaves = true;
    TFrozenPhononResult result;
    ASSERT_TRUE(sim.CalculateFrozenPhononImages(settings, result));
    ASSERT_EQ(result.images.size(), 6u);
    ASSERT_EQ(result.slicePotentials.size(), 1u);
    ASSERT_EQ(result.slicePotentials[0].size(), std::size_t(sim.mNumSlices));
    ASSERT_EQ(result.exitWaves.size(), 3u);

    // The same potentials through the plain slice kernel.
    TArray propagator(sim.mNx, sim.mNy, kComplexArray), wave(sim.mNx, sim.mNy, kComplexArray);
    sim.mPropagator = std::make_unique<TArray>(sim.mNx, sim.mNy, kComplexArray);
    sim.CalculatePropagator();
    propagator = *sim.mPropagator;
    wave = 1.0f;
    int output = 0;
    auto copy = sim.WorkerCopy();
    copy->mWave = std::make_unique<TArray>(sim.mNx, sim.mNy, kComplexArray);
    copy->mImage = std::make_unique<TArray>(sim.mNx, sim.mNy, kComplexArray);
    for (int n = 0; n < sim.mNumSlices; ++n) {
      TArray grating(*result.slicePotentials[0][std::size_t(n)]);
      FillPhaseGrating(grating, sim.mAbsorption, double(sim.mSliceThickness) * sim.mMicroscope.sigma);
      ASSERT_TRUE(MultisliceStep(wave, grating, propagator));
      if (output < sim.mNumThickness && sim.OutputSliceOfThickness(output) == n + 1) {
        EXPECT_EQ(Rms(wave, *result.exitWaves[std::size_t(output)][0]), 0.0);
        std::vector<std::unique_ptr<TArray>> sums;
        for (int f = 0; f < 2; ++f) {
          sums.push_back(std::make_unique<TArray>(sim.mNx, sim.mNy, kRealArray));
          *sums.back() = 0.0f;
        }
        copy->FormSeriesImages(wave, sums, 0);
        for (int f = 0; f < 2; ++f)
          EXPECT_EQ(Rms(*sums[std::size_t(f)], *result.images[std::size_t(output * 2 + f)]), 0.0);
        ++output;
      }
    }
    EXPECT_EQ(output, 3);
    ASSERT_EQ(result.names.size(), 6u);
    EXPECT_EQ(result.names[3], "Image # 4 F = -500A T = 15A");
    // The images are images: positive mean intensity near 1 for a thin crystal.
    EXPECT_NEAR(result.images[0]->Mean(), 1.0, 0.2);
  }
}

TEST(FrozenPhonons, OneThreadAndAllThreadsAgreeExactly) {
  TTemporaryFolder folder;
  TSimulationMessages captured;
  auto simulation = SmallSiliconSimulation(folder, false);
  TSimulation& sim = *simulation;
  TFrozenPhononSettings settings;
  settings.configurations = 6;
  settings.seed = 4242;
  settings.maxThreads = 1;
  TFrozenPhononResult single, many;
  ASSERT_TRUE(sim.CalculateFrozenPhononImages(settings, single));
  settings.maxThreads = 0;
  ASSERT_TRUE(sim.CalculateFrozenPhononImages(settings, many));
  ASSERT_EQ(single.images.size(), many.images.size());
  for (std::size_t i = 0; i < single.images.size(); ++i) EXPECT_EQ(Rms(*single.images[i], *many.images[i]), 0.0);
  // Different configurations differ: six of them are not six copies of the first.
  settings.configurations = 1;
  TFrozenPhononResult first;
  ASSERT_TRUE(sim.CalculateFrozenPhononImages(settings, first));
  EXPECT_GT(Rms(*first.images[0], *many.images[0]), 1e-4);
}

TEST(FrozenPhonons, ExitWavesThroughNonUniformSumsAreThoseOfTheDirectSums) {
  // Si [110], a 3 × 4 supercell (16.3 × 15.4 Å, 48 atoms), three configurations with a fixed
  // seed: the exit waves of every thickness agree within 1e-5 in |ψ|, and the transforms give
  // the same images on one thread as on all of them.
  TTemporaryFolder folder;
  TSimulationMessages captured;
  std::vector<std::array<double, 3>> sites;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 4; ++j)
      for (const auto& site : {std::array<double, 3>{0, 0, 0}, {0.25, 0.5, 0.5}, {0.5, 0.5, 0.25}, {0.75, 0, 0.75}})
        sites.push_back({(site[0] + i) / 3, (site[1] + j) / 4, site[2]});
  TSimulationSpecimen s = SiliconCell(5.43 * 3, 3.84 * 4, 3.84, sites, 0.46f, 2.5f);
  s.slicesPerCell = 2;
  s.thicknessRange = TVector(7.68f, 23.04f, 7.68f, 0);
  TSimulationMicroscope m = MicroscopeAt(200);
  m.aberrations.csA = 1.0e7f;
  m.focusStart = -400, m.focusEnd = -400, m.focusStep = 0;
  m.outerAperture = 1.0f;
  TSimulation sim(s, m, folder / "si.at");
  TFrozenPhononSettings settings;
  settings.configurations = 3;
  settings.seed = 2718;
  settings.maxThreads = 1;
  settings.exitWaves = true;
  TFrozenPhononResult direct, fast, fastAllThreads;
  settings.structureFactorSum = TStructureFactorSum::kDirect;
  ASSERT_TRUE(sim.CalculateFrozenPhononImages(settings, direct));
  settings.structureFactorSum = TStructureFactorSum::kNonUniform;
  ASSERT_TRUE(sim.CalculateFrozenPhononImages(settings, fast));
  settings.maxThreads = 0;
  ASSERT_TRUE(sim.CalculateFrozenPhononImages(settings, fastAllThreads));
  ASSERT_GE(sim.mNx, 64);
  ASSERT_EQ(direct.exitWaves.size(), 3u);
  ASSERT_EQ(fast.exitWaves.size(), 3u);
  double worst = 0;
  for (std::size_t t = 0; t < 3; ++t)
    for (std::size_t c = 0; c < 3; ++c) {
      const TArray& a = *direct.exitWaves[t][c];
      const TArray& b = *fast.exitWaves[t][c];
      ASSERT_EQ(a.mCount, b.mCount);
      for (long p = 0; p < a.mCount; ++p)
        worst = std::max(worst, std::abs(std::hypot(double(a.mData[2 * p]), double(a.mData[2 * p + 1])) -
                                         std::hypot(double(b.mData[2 * p]), double(b.mData[2 * p + 1]))));
    }
  EXPECT_LT(worst, 1e-5);
  // The waves were scattered: the exit wave is not the incident one.
  EXPECT_GT(Rms(*direct.exitWaves[2][0], *direct.exitWaves[0][0]), 1e-2);
  ASSERT_EQ(fast.images.size(), fastAllThreads.images.size());
  for (std::size_t i = 0; i < fast.images.size(); ++i) EXPECT_EQ(Rms(*fast.images[i], *fastAllThreads.images[i]), 0.0);
}

TEST(FrozenPhonons, RefusesFewerThanOneConfigurationAndStopsOnAbort) {
  TTemporaryFolder folder;
  auto simulation = SmallSiliconSimulation(folder, false);
  TSimulation& sim = *simulation;
  TFrozenPhononResult result;
  for (long n : {0L, -3L}) {
    TSimulationMessages captured;
    TFrozenPhononSettings settings;
    settings.configurations = n;
    EXPECT_FALSE(sim.CalculateFrozenPhononImages(settings, result));
    ASSERT_EQ(captured.messages.size(), 1u);
  }
  TSimulationMessages stopping(2);
  TFrozenPhononSettings settings;
  settings.configurations = 40;
  settings.seed = 5;
  EXPECT_FALSE(sim.CalculateFrozenPhononImages(settings, result));
  EXPECT_TRUE(result.images.empty());
}

// A stop asked a moment before the run began (after the command was chosen, before its first
// configuration) stops it: no configuration is computed and nothing is said. The next run, a new
// command, is not touched by that stop.
TEST(FrozenPhonons, AStopAskedBeforeTheRunStopsIt) {
  TTemporaryFolder folder;
  auto simulation = SmallSiliconSimulation(folder, false);
  TFrozenPhononSettings settings;
  settings.configurations = 3;
  settings.seed = 5;
  {
    TSimulationMessages command;
    RequestStop();
    TFrozenPhononResult result;
    EXPECT_FALSE(simulation->CalculateFrozenPhononImages(settings, result));
    EXPECT_TRUE(result.images.empty());
    EXPECT_TRUE(command.messages.empty());
  }
  TSimulationMessages nextCommand;
  TFrozenPhononResult result;
  EXPECT_TRUE(simulation->CalculateFrozenPhononImages(settings, result));
  EXPECT_FALSE(result.images.empty());
  EXPECT_TRUE(nextCommand.messages.empty());
}

// Under a memory ceiling too low for the run, wherever the allocation fails (before the run or
// inside a configuration), the user is told "Out of Memory" once and no images come back; with
// room enough the same run succeeds.
TEST(FrozenPhonons, RunningOutOfMemorySaysSoOnce) {
  TTemporaryFolder folder;
  auto simulation = SmallSiliconSimulation(folder, false);
  TFrozenPhononSettings settings;
  settings.configurations = 4;
  settings.seed = 7;
  settings.maxThreads = 2;
  bool succeeded = false;
  int failures = 0;
  for (std::uint64_t room = 4096; room < (std::uint64_t(1) << 34) && !succeeded; room *= 2) {
    SCOPED_TRACE("room " + std::to_string(room));
    TFrozenPhononResult result;
    TSimulationMessages captured;
    // What earlier runs kept would give way under the ceiling, and so add to the room.
    numeric::ReleaseKeptWorkspaces();
    const std::uint64_t held = FloatBytesHeld();
    const std::uint64_t before = SetFloatBytesCeiling(held + room);
    succeeded = simulation->CalculateFrozenPhononImages(settings, result);
    SetFloatBytesCeiling(before);
    if (succeeded) {
      EXPECT_FALSE(result.images.empty());
      break;
    }
    ++failures;
    EXPECT_EQ(captured.messages, std::vector<std::string>{"Out of Memory"});
    EXPECT_TRUE(result.images.empty());
    EXPECT_FALSE(gAbort);
  }
  EXPECT_TRUE(succeeded);
  EXPECT_GT(failures, 0);
}

TEST(ParallelRuns, MemoryDecidesTheWorkers) {
  TSimulationMessages captured;
  TParallelRun run;
  run.items = 16;
  run.maxWorkers = 8;
  run.bytesPerWorker = 1000;
  run.sharedBytes = 500;
  run.availableBytes = 3600;
  EXPECT_EQ(ChooseParallelWorkers(run), 3);
  run.availableBytes = 1200;
  EXPECT_EQ(ChooseParallelWorkers(run), 0);
  ASSERT_EQ(captured.messages.size(), 1u);
  EXPECT_EQ(captured.messages[0], "The calculation needs 0.00 GB, 0.00 GB are available");
}

// Before a run is refused for memory, what earlier runs kept gives way.
TEST(ParallelRuns, ARunShortOfMemoryFreesWhatIsKeptFirst) {
  if (AvailableMemoryBytes() == 0) GTEST_SKIP() << "the available memory is not known here";
  TSimulationMessages captured;
  { const numeric::TKeptWorkspace block("refused run", 1 << 20); }
  ASSERT_GT(numeric::KeptWorkspaceBytes(), 0u);
  TParallelRun run;
  run.items = 2;
  run.bytesPerWorker = std::uint64_t(1) << 62;
  EXPECT_EQ(ChooseParallelWorkers(run), 0);
  EXPECT_EQ(numeric::KeptWorkspaceBytes(), 0u);
  EXPECT_EQ(captured.messages.size(), 1u);
}

TEST(ParallelRuns, ProgressWindowFollowsTheFinishedItemsWithTheTimeLeft) {
  // The time left is the time per item so far times the items still to do.
  EXPECT_DOUBLE_EQ(TProgressReport::SecondsLeft(10.0, 2, 8), 30.0);
  EXPECT_DOUBLE_EQ(TProgressReport::SecondsLeft(10.0, 8, 8), 0.0);
  EXPECT_LT(TProgressReport::SecondsLeft(10.0, 0, 8), 0.0);

  TSimulationMessages captured;
  std::vector<std::string> titles, messages;
  std::vector<float> percents;
  std::vector<double> left;
  int ends = 0;
  TProgressSinks sinks;
  sinks.begin = [&](std::string_view title) { titles.emplace_back(title); };
  sinks.show = [&](float percent, std::string_view message, double secondsLeft) {
    percents.push_back(percent);
    messages.emplace_back(message);
    left.push_back(secondsLeft);
  };
  sinks.end = [&] { ++ends; };
  TProgressSinks previous = InstallProgressSinks(std::move(sinks));
  TParallelRun run;
  run.items = 4;
  run.maxWorkers = 2;
  run.progressText = "Configuration";
  EXPECT_TRUE(RunInParallel(run, [](long, int, std::stop_token) { return true; }, [](long) { return true; }).Done());
  InstallProgressSinks(std::move(previous));
  EXPECT_EQ(titles, std::vector<std::string>{"Configuration"});
  EXPECT_EQ(percents, (std::vector<float>{25, 50, 75, 100}));
  EXPECT_EQ(messages.back(), "Configuration 4 of 4");
  ASSERT_EQ(left.size(), 4u);
  for (double s : left) EXPECT_GE(s, 0.0);
  EXPECT_EQ(left.back(), 0.0);
  EXPECT_EQ(ends, 1);
}

}  // namespace

namespace {

TEST(RandomDisplacements, LengthsAreNormalAndDirectionsUniform) {
  // Create2DGaussianDisplacement: the length over the width is |N(0, 1)| (χ² in 10 bins of equal
  // probability), and the quadrants are equally filled.
  SeedRandomNumberGenerator(31337);
  constexpr int kBins = 10, kDraws = 100000;
  std::vector<int> counts(kBins), quadrants(4);
  for (int i = 0; i < kDraws; ++i) {
    float x = 0, y = 0;
    Create2DGaussianDisplacement(2.0f, &x, &y);
    const double r = std::hypot(x, y) / 2.0;
    const double p = std::erf(r / std::sqrt(2.0));  // P(|N| ≤ r)
    ++counts[std::size_t(std::min(kBins - 1, int(p * kBins)))];
    ++quadrants[std::size_t((x >= 0 ? 0 : 1) + (y >= 0 ? 0 : 2))];
  }
  double chi2 = 0;
  for (int c : counts) chi2 += std::pow(c - kDraws / double(kBins), 2) / (kDraws / double(kBins));
  EXPECT_LT(chi2, 27.9);  // 9 degrees of freedom, p = 0.001
  for (int q : quadrants) EXPECT_NEAR(q, kDraws / 4.0, 600);
  // The diagnostic counts what falls on its grid, symmetric about the centre.
  auto image = DisplacementDistribution(20000, 5);
  double total = 0, left = 0;
  for (long i = 0; i < image->mCount; ++i) {
    total += image->mData[i];
    if (i % 512 < 256) left += image->mData[i];
  }
  // Lengths above 4 widths (probability 6·10⁻⁵) fall outside.
  EXPECT_LE(total, 20000);
  EXPECT_GE(total, 19990);
  EXPECT_NEAR(left / total, 0.5, 0.02);
}

}  // namespace
