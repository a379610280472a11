// Live control of a simulated image: a lens update is the lens alone on the kept exit wave, a
// thickness update the multislice run to the new thickness.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "tests/multislice/SimulationTestSupport.h"
#include "numeric/TArray.h"

namespace {

// The silicon slab with its potential, exit waves and images in the work files.
std::unique_ptr<TSimulation> SlabWithImages(const TTemporaryFolder& folder) {
  auto sim = SmallSiliconSimulation(folder, false);
  EXPECT_TRUE(sim->CalculatePotential(false));
  EXPECT_TRUE(sim->CalculateExitWaveFunctions(false));
  EXPECT_TRUE(sim->CalculateImages(false));
  return sim;
}

TEST(LiveControl, LensUpdateIsTheLensAloneOnTheKeptWave) {
  TTemporaryFolder folder;
  TSimulationMessages captured;
  auto sim = SlabWithImages(folder);
  gExitWFResolutionLimited = true;
  gExitWFResolution = 1.5f;
  auto live = sim->WorkerCopy();
  // Making the private copy leaves the display options alone.
  EXPECT_TRUE(gExitWFResolutionLimited);
  EXPECT_EQ(gExitWFResolution, 1.5f);
  gExitWFResolutionLimited = false;
  // Image 5: thickness index 2, focus index 0.
  ASSERT_TRUE(live->InitializeLiveMicroscopeControl({DisplayObjectType::kDisplayImage, 5, 0}));
  EXPECT_FLOAT_EQ(live->mCurrentThickness, 23.04f);
  EXPECT_FLOAT_EQ(live->mMicroscope.focusStart, -400);
  live->mMicroscope.focusStart = -500;
  live->UpdateLiveMicroscopeImage(DisplayObjectType::kDisplayImage);
  auto expected = sim->ImageLoadImage(5, DataSpace::kRealSpace);  // thickness 2, focus 1
  ASSERT_TRUE(expected);
  EXPECT_LT(Rms(*live->mImage, *expected), 1e-5 * expected->Mean());
}

TEST(LiveControl, ThicknessUpdateIsAFreshRun) {
  TTemporaryFolder folder;
  TSimulationMessages captured;
  auto sim = SlabWithImages(folder);
  auto live = sim->WorkerCopy();
  ASSERT_TRUE(live->InitializeLiveMicroscopeControl({DisplayObjectType::kDisplayImage, 5, 0}));
  live->mCurrentThickness = 15.36f;
  ASSERT_TRUE(live->UpdateLiveThicknessImage(DisplayObjectType::kDisplayImage));
  auto image = sim->ImageLoadImage(2, DataSpace::kRealSpace);  // thickness 1, focus 0
  ASSERT_TRUE(image);
  EXPECT_LT(Rms(*live->mImage, *image), 1e-4 * image->Mean());

  ASSERT_TRUE(live->UpdateLiveThicknessImage(DisplayObjectType::kDisplayExitWaveComplex));
  auto wave = sim->ImageLoadExitWaveFunction(1, DisplayObjectType::kDisplayExitWaveComplex, DataSpace::kRealSpace);
  ASSERT_TRUE(wave);
  EXPECT_LT(Rms(*live->mImage, *wave), 1e-5);

  // Below half a slice one slice is still run.
  live->mCurrentThickness = 0.1f;
  ASSERT_TRUE(live->UpdateLiveThicknessImage(DisplayObjectType::kDisplayExitWaveAmplitude));
  EXPECT_EQ(live->mCurrentSlice, 0);
  double deviation = 0;
  for (long i = 0; i < live->mImage->mCount; ++i) deviation = std::max(deviation, std::abs(live->mImage->mData[i] - 1.0));
  EXPECT_GT(deviation, 1e-3);  // the slice scattered
}

TEST(LiveControl, MissingWorkFilesAreSaid) {
  TTemporaryFolder folder;
  TSimulationMessages captured;
  auto sim = SmallSiliconSimulation(folder, false);
  auto live = sim->WorkerCopy();
  EXPECT_FALSE(live->InitializeLiveMicroscopeControl({DisplayObjectType::kDisplayImage, 1, 0}));
  ASSERT_EQ(captured.messages.size(), 1u);
  EXPECT_EQ(captured.messages[0], "Unable to open the Potential File");
  EXPECT_FALSE(live->mWave);
}

}  // namespace
