// Incoherently summed images: the tilt disc, the coherent limit, the mean over tilts and the
// refusals.

#include <gtest/gtest.h>

#include <cmath>

#include "tests/multislice/SimulationTestSupport.h"
#include "numeric/TArray.h"
#include "multislice/IncoherentSums.h"

namespace {

// The counts are those of the integer points (i, j) with i² + j² <= steps²: for two steps, 1 + 4 +
// 4 + 4 = 13. One step is the exception: a disc of radius 1 holds five points, but a single sample
// is expected.
TEST(IncoherentSums, TiltDiscCounts) {
  const std::pair<long, std::size_t> cases[] = {{1, 1}, {2, 13}, {3, 29}, {7, 149}};
  for (const auto& [steps, count] : cases) EXPECT_EQ(IncoherentTiltSamples(steps).size(), count) << steps;
  // At i = -2 and i = 2 only j = 0 lies within the radius, so the two ends pin an order that
  // starts at the lowest i and finishes at the highest.
  const auto two = IncoherentTiltSamples(2);
  EXPECT_EQ(two.front(), std::make_pair(-2, 0));
  EXPECT_EQ(two.back(), std::make_pair(2, 0));
}

// The silicon slab's exit waves in its work file, with divergence and focus spread set.
std::unique_ptr<TSimulation> SlabWithExitWaves(const TTemporaryFolder& folder) {
  auto sim = SmallSiliconSimulation(folder, true);
  sim->mMicroscope.convergenceRad = 0.0008f;
  sim->mMicroscope.focusSpread = 40;
  // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that returns
  // a value. The potential comes first, as the exit waves are computed from it.
  EXPECT_TRUE(sim->CalculatePotential(false));
  EXPECT_TRUE(sim->CalculateExitWaveFunctions(false));
  return sim;
}

TEST(IncoherentSums, OneTiltAndOneFocusIsTheCoherentLinearImage) {
  TTemporaryFolder folder;
  TSimulationMessages captured;
  auto sim = SlabWithExitWaves(folder);
  TIncoherentSettings settings;
  settings.tiltSteps = settings.focusSamples = 1;
  std::vector<std::unique_ptr<TArray>> images;
  ASSERT_TRUE(sim->CalculateIncoherentlySummedImages(settings, images));
  // Three exit waves at two focus values each.
  ASSERT_EQ(images.size(), 6u);
  // Both results come from the same exit waves and microscope settings, so only the way of forming
  // the image differs.
  ASSERT_TRUE(sim->CalculateImages(false));
  for (int n = 0; n < 6; ++n) {
    auto linear = sim->ImageLoadImage(n, DataSpace::kRealSpace);
    ASSERT_TRUE(linear);
    EXPECT_LT(Rms(*linear, *images[std::size_t(n)]), 1e-5 * linear->Mean()) << n;
  }
}

TEST(IncoherentSums, TheSumIsTheMeanOfTheTiltedCoherentIntensities) {
  // 13 tilts on a disc of radius 2δ, δ = α/(2λ), with the divergence switched off in each; the
  // square cell puts them on a square grid in 1/Å.
  TTemporaryFolder folder;
  TSimulationMessages captured;
  auto sim = SlabWithExitWaves(folder);
  TIncoherentSettings settings;
  settings.tiltSteps = 2;
  settings.focusSamples = 1;
  std::vector<std::unique_ptr<TArray>> images;
  ASSERT_TRUE(sim->CalculateIncoherentlySummedImages(settings, images));
  ASSERT_TRUE(sim->OpenExitWaveFunctionFile(FileCode::kRead));
  // The array has to exist before the load, which puts exit wave 0 into it; every tilt below
  // starts from this one wave.
  sim->mWave = std::make_unique<TArray>(sim->mNx, sim->mNy, kComplexArray);
  ASSERT_TRUE(sim->LoadExitWaveFunction(0));
  sim->CloseExitWaveFunctionFile();
  auto copy = sim->WorkerCopy();
  // Each pass must be coherent, since the tilts themselves stand for the divergence. The
  // simulation keeps its own angle, which delta needs below.
  copy->mMicroscope.convergenceRad = 0;
  copy->mWave = std::make_unique<TArray>(sim->mNx, sim->mNy, kComplexArray);
  copy->mImage = std::make_unique<TArray>(sim->mNx, sim->mNy, kComplexArray);
  // Two steps of delta make α/λ, so the outermost tilts lie at the full convergence angle.
  const double delta = sim->mMicroscope.convergenceRad / (2 * sim->mMicroscope.wavelength);
  std::vector<std::unique_ptr<TArray>> sums;
  sums.push_back(std::make_unique<TArray>(sim->mNx, sim->mNy, kRealArray));
  *sums[0] = 0.0f;
  int tilts = 0;
  for (int i = -2; i <= 2; ++i)
    for (int j = -2; j <= 2; ++j) {
      if (i * i + j * j > 4) continue;
      // The optic axis is given in reciprocal cell indices: a tilt in 1/Å times the cell edge in
      // Å, as a* = 1/a for a square cell.
      copy->mMicroscope.opticAxisH = float(delta * i * sim->mSpecimen.a);
      copy->mMicroscope.opticAxisK = float(delta * j * sim->mSpecimen.b);
      copy->mNumFocus = 1;
      // The call adds to the sum instead of replacing it, hence the zeroing before the loop and
      // the division by 13 after it.
      copy->FormSeriesImages(*sim->mWave, sums, 0);
      ++tilts;
    }
  ASSERT_EQ(tilts, 13);
  *sums[0] /= 13.0f;
  EXPECT_LT(Rms(*sums[0], *images[0]), 1e-5 * images[0]->Mean());
  // The tilts matter: the sum is not the untilted image.
  copy->mMicroscope.opticAxisH = copy->mMicroscope.opticAxisK = 0;
  *sums[0] = 0.0f;
  // A single pass on a cleared sum, so no division is needed.
  copy->FormSeriesImages(*sim->mWave, sums, 0);
  // This threshold is a hundred times the tolerance of the match above, so the two outcomes cannot
  // both hold.
  EXPECT_GT(Rms(*sums[0], *images[0]), 1e-3 * images[0]->Mean());
}

TEST(IncoherentSums, RefusesMissingExitWavesAndCountsBelowOne) {
  TTemporaryFolder folder;
  auto sim = SmallSiliconSimulation(folder, true);
  std::vector<std::unique_ptr<TArray>> images;
  // Pairs of tilt steps and focus samples: zero in either place, then a negative count.
  const std::pair<long, long> counts[] = {{0, 1}, {1, 0}, {-2, 3}};
  for (const auto& [t, f] : counts) {
    // A new capture for each case, so that a size of one means one message from this refusal
    // alone.
    TSimulationMessages captured;
    TIncoherentSettings settings;
    settings.tiltSteps = t, settings.focusSamples = f;
    EXPECT_FALSE(sim->CalculateIncoherentlySummedImages(settings, images));
    ASSERT_EQ(captured.messages.size(), 1u);
  }
  TSimulationMessages captured;
  // The default settings get past the check on the counts, which leaves the absent exit waves as
  // the reason for refusal.
  EXPECT_FALSE(sim->CalculateIncoherentlySummedImages(TIncoherentSettings{}, images));
  ASSERT_EQ(captured.messages.size(), 1u);
  EXPECT_EQ(captured.messages[0], "The exit waves are missing: calculate them first");
  EXPECT_TRUE(images.empty());
}

}  // namespace

namespace {

TEST(IncoherentSums, PipelineWithAPlateAndNoDivergenceGivesTheCoherentLinearImage) {
  TTemporaryFolder folder;
  TSimulationMessages captured;
  auto sim = SmallSiliconSimulation(folder, false);
  TPhasePlateShape plate;
  plate.phase = 0.5f;
  plate.innerRadius = 0.02f;
  plate.outerRadius = 0.03f;
  sim->mMicroscope.phasePlate = plate;
  sim->mMicroscope.phasePlateActive = true;
  ASSERT_TRUE(sim->CalculatePotential(false));
  ASSERT_TRUE(sim->CalculateExitWaveFunctions(false));
  ASSERT_TRUE(sim->CalculateImages(false));
  std::vector<std::unique_ptr<TArray>> summed;
  // Held in memory because the images are calculated again below without the plate, and the two
  // are compared.
  for (int n = 0; n < 6; ++n) summed.push_back(sim->ImageLoadImage(n, DataSpace::kRealSpace));
  sim->mLinearImaging = true;
  sim->mMicroscope.convergenceRad = 0.0f;
  // The plain linear lens through the plate, by the engine's coherent path.
  ASSERT_TRUE(sim->OpenExitWaveFunctionFile(FileCode::kRead));
  sim->mWave = std::make_unique<TArray>(sim->mNx, sim->mNy, kComplexArray);
  sim->mImage = std::make_unique<TArray>(sim->mNx, sim->mNy, kComplexArray);
  // Built while the plate is active and set before the lens is applied.
  sim->mPhasePlateTransfer = sim->PhasePlateTransfer();
  // Image 5 is exit wave 2 at the second focus, 2 · 2 + 1 = 5, as focus runs fastest; the focus
  // set below is therefore one step past the start.
  ASSERT_TRUE(sim->LoadExitWaveFunction(2));
  sim->CloseExitWaveFunctionFile();
  // The lens acts on the wave in reciprocal space; the inverse transform then has to come before
  // the intensity is taken.
  sim->mWave->FFT();
  ASSERT_TRUE(sim->SetImageReflections());
  sim->mCurrentFocus = sim->mFocusStart + sim->mFocusStep;
  sim->ApplyKinematicalLens(false);
  sim->mImage->IFFT(true, false);
  sim->mImage->Intensity(false);
  ASSERT_TRUE(summed[5]);
  EXPECT_LT(Rms(*sim->mImage, *summed[5]), 1e-5 * summed[5]->Mean());
  // Without the plate the image is another.
  sim->mMicroscope.phasePlateActive = false;
  ASSERT_TRUE(sim->CalculateImages(false));
  auto plain = sim->ImageLoadImage(5, DataSpace::kRealSpace);
  EXPECT_GT(Rms(*plain, *summed[5]), 1e-3 * summed[5]->Mean());
  // The working arrays were put in place by hand and are released the same way.
  sim->mWave.reset();
  sim->mImage.reset();
  sim->mPhasePlateTransfer.reset();
}

}  // namespace
