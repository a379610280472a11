// The simulation's computed diffraction patterns: the transform of a result from the work files
// with the simulation's pattern defaults, titled for the result, placed through the display hook
// or written as a reflection file; a missing result is said and makes nothing.

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <fstream>
#include <memory>
#include <sstream>

#include "tests/multislice/SimulationTestSupport.h"
#include "app/TObject.h"
#include "app/TObjectInfo.h"
#include "numeric/TArray.h"
#include "multislice/SimulationDisplayHooks.h"
#include "multislice/TDiffractionPattern.h"
#include "document/TQuorvalisDataObject.h"
#include "multislice/TSimulation.h"

namespace {

TEST(SimulationPatterns, ExitWaveTransformBecomesAPlacedPatternAndAFile) {
  TTemporaryFolder folder;
  TSimulationMessages captured;
  auto sim = SmallSiliconSimulation(folder, false);
  ASSERT_TRUE(sim->CalculatePotential(false));
  ASSERT_TRUE(sim->CalculateExitWaveFunctions(false));
  sim->mDPData.mCameraLength = 700;

  auto pattern = sim->MakeDiffractionPattern(DisplayObjectType::kDisplayExitWaveComplex, 1, 1.0f);
  ASSERT_TRUE(pattern);
  ASSERT_TRUE(pattern->mInfo != nullptr);
  EXPECT_EQ(pattern->mInfo->mInfoText, " Diffraction Pattern [15A]");
  EXPECT_FLOAT_EQ(pattern->Options().mCameraLength, 700.0f);
  // The direct beam holds the mean of the exit wave, times nx·ny (the transform is unnormalised).
  auto wave = sim->ImageLoadExitWaveFunction(1, DisplayObjectType::kDisplayExitWaveComplex, DataSpace::kRealSpace);
  ASSERT_TRUE(wave);
  std::complex<double> mean = 0;
  for (long i = 0; i < wave->mCount; ++i) mean += std::complex<double>(wave->mData[2 * i], wave->mData[2 * i + 1]);
  const TDPReflection* direct = nullptr;
  for (const TDPReflection& r : pattern->Reflections())
    if (r.hk.x == 0 && r.hk.y == 0) direct = &r;
  ASSERT_NE(direct, nullptr);
  EXPECT_NEAR(direct->re, mean.real(), 1e-3 * std::abs(mean));
  EXPECT_NEAR(direct->im, mean.imag(), 1e-3 * std::abs(mean));

  // Placed through the display hook; the potential's pattern is titled as structure factors.
  std::unique_ptr<TObject> placed;
  TSimulationDisplayHooks hooks;
  hooks.placeObject = [&placed](std::unique_ptr<TObject> o) { placed = std::move(o); };
  const TSimulationDisplayHooks previous = InstallSimulationDisplayHooks(hooks);
  EXPECT_TRUE(sim->ShowDiffractionPattern(DisplayObjectType::kDisplayPotential, 0, 1.0f));
  ASSERT_TRUE(placed);
  EXPECT_EQ(placed->mInfo->mInfoText, " Structure Factors");
  placed.reset();
  EXPECT_FALSE(sim->ShowDiffractionPattern(DisplayObjectType::kDisplayExitWaveComplex, 9, 1.0f));
  EXPECT_FALSE(placed);
  ASSERT_FALSE(captured.messages.empty());
  EXPECT_EQ(captured.messages.back(), "Could not load the requested Exit Wave Function.");
  InstallSimulationDisplayHooks(previous);

  const auto file = folder / "beams.txt";
  ASSERT_TRUE(sim->WriteDiffractionPatternFile(DisplayObjectType::kDisplayExitWaveComplex, 1, file, TDPFileOptions{}));
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str().rfind("h\tk\tl\t", 0), 0u);
  EXPECT_EQ(text.str(), pattern->FileText(TDPFileOptions{}));
}

TEST(SimulationPatterns, TitlesNameThicknessAndDefocusOfTheOutputNumber) {
  TTemporaryFolder folder;
  auto sim = SmallSiliconSimulation(folder, false);
  // Thicknesses 7.68, 15.36, 23.04 Å; defoci −400, −500 Å: image 3 is the second thickness at −500 Å.
  EXPECT_EQ(sim->DiffractionPatternTitle(DisplayObjectType::kDisplayExitWaveIntensity, 2), " FT of XWF Intensity [23A]");
  EXPECT_EQ(sim->DiffractionPatternTitle(DisplayObjectType::kDisplayImage, 3), " FT of Image [T=15\u00C5, F=-500A]");
  EXPECT_EQ(sim->DiffractionPatternTitle(DisplayObjectType::kDisplayImageWavePhase, 0),
            " FT of Image  Plane XWF Phase[T=8A, F=-400A]");
}

TEST(SimulationPatterns, LiveThicknessShowsTheTransformOfTheNewExitWave) {
  TTemporaryFolder folder;
  TSimulationMessages captured;
  auto sim = SmallSiliconSimulation(folder, false);
  ASSERT_TRUE(sim->CalculatePotential(false));
  ASSERT_TRUE(sim->CalculateExitWaveFunctions(false));
  auto pattern = sim->MakeDiffractionPattern(DisplayObjectType::kDisplayExitWaveComplex, 2, 1.0f);
  ASSERT_TRUE(pattern);
  EXPECT_FLOAT_EQ(pattern->mThickness, 23.04f);
  EXPECT_FALSE(pattern->UpdateWithNewThickness(15.36f));  // no private copy yet
  // The display window's live-control command gives the pattern its copy of the current simulation.
  TSimulation* const current = gCurrentSimulation;
  gCurrentSimulation = sim.get();
  EXPECT_TRUE(pattern->HandleCommand(platform::FourChar("lvmc")));
  gCurrentSimulation = current;
  ASSERT_TRUE(pattern->UpdateWithNewThickness(15.36f));
  EXPECT_EQ(pattern->mInfo->mInfoText, "XWF Complex at 15.4A");
  // The reflections now are those of the stored wave at that thickness.
  auto stored = sim->MakeDiffractionPattern(DisplayObjectType::kDisplayExitWaveComplex, 1, 1.0f);
  ASSERT_TRUE(stored);
  ASSERT_EQ(pattern->Reflections().size(), stored->Reflections().size());
  const float n = float(sim->mNx * sim->mNy);
  double worst = 0;
  for (std::size_t i = 0; i < stored->Reflections().size(); ++i) {
    const TDPReflection &a = pattern->Reflections()[i], &b = stored->Reflections()[i];
    worst = std::max(worst, double(std::hypot(a.re - b.re, a.im - b.im)) / n);
  }
  EXPECT_LT(worst, 1e-5);
}

}  // namespace
