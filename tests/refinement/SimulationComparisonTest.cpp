// The comparison loops over a small silicon calculation: each figure of merit finds the
// simulated image (or exit wave) the experiment was made from, a stop keeps the cells done so
// far, and the dimension check converts nm and asks when the sizes differ.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "image/ImageMatching.h"
#include "image/ImageServices.h"
#include "image/TImage.h"
#include "multislice/TSimulation.h"
#include "numeric/TArray.h"
#include "refinement/SimulationComparison.h"
#include "tests/multislice/SimulationTestSupport.h"

namespace {

// Checks the comparison loops against a calculation that supplies its own experiment, so the cell
// that must win is known beforehand. The set-up computes potential, exit waves and images in that
// order, since each stage builds on the one before, and then sets the globals that steer a
// comparison. An experiment is one item read back from the calculation and registered as the
// experimental image. The result is a small image with one row per thickness and one column per
// defocus, which the tests read cell by cell.
class SimulationComparison : public ::testing::Test {
protected:
  void SetUp() override {
    mSimulation = SmallSiliconSimulation(mFolder, false);
    ASSERT_TRUE(mSimulation->CalculatePotential(false));
    ASSERT_TRUE(mSimulation->CalculateExitWaveFunctions(false));
    ASSERT_TRUE(mSimulation->CalculateImages(false));
    // The comparison calls take no simulation argument and reach it through this global. It is a
    // plain pointer: mSimulation keeps the ownership.
    gCurrentSimulation = mSimulation.get();
    gComparisonRect = {0, 0, 1, 1};
    gCalculateExactFTXCF = true;
    gEstimateImageShift = false;
  }
  void TearDown() override {
    // Cleared while mSimulation still exists, because the fixture's members are destroyed only
    // after TearDown and the global would then point at a deleted simulation.
    gCurrentSimulation = nullptr;
    gComparisonMethod = 0;
  }
  // Item n read as the comparison reads it, mirrored as the comparison mirrors its reads, on the
  // calculation grid: the experiment that item n matches.
  std::unique_ptr<TImage> Experiment(short n, bool exitWave) {
    auto image = std::make_unique<TImage>(1, 1);
    const bool read = exitWave ? ReadExitWaveFromCalculation(image.get(), ExitWaveMode::kAmplitude, n, true)
                               : ReadImageFromCalculation(image.get(), n, true);
    if (!read) return nullptr;
    image->FlipVertical();
    image->mGamma = 90;
    image->mKeepSimulationSampling = true;
    // The raw pointer is registered while ownership goes to the caller, so the returned image has
    // to be kept alive for the comparison that follows.
    InstallExperimentalImage(image.get());
    return image;
  }

  TTemporaryFolder mFolder;
  TSimulationMessages mMessages;
  std::unique_ptr<TSimulation> mSimulation;
};

TEST_F(SimulationComparison, EveryFigureFindsTheImageTheExperimentCameFrom) {
  ASSERT_EQ(mSimulation->mNumThickness, 3);
  ASSERT_EQ(mSimulation->mNumFocus, 2);
  struct Case {
    long method;
    float best;
    bool highest;
  };
  // Methods 0 and 5 are best at their highest value, 1, and methods 1, 2 and 4 at their lowest, 0.
  // The last field picks the direction in which the other cells must be worse.
  for (const Case c : {Case{0, 1, true}, Case{1, 0, false}, Case{2, 0, false}, Case{4, 0, false}, Case{5, 1, true}}) {
    // Items count through the defocus values within a thickness, so thickness 1 and defocus 1 give
    // 1 * 2 + 1 = 3. If the two axes were swapped the match would land in another cell.
    auto exp = Experiment(3, false);  // thickness index 1, defocus index 1
    ASSERT_TRUE(exp);
    gComparisonMethod = c.method;
    TComparisonOutcome outcome = CompareImageWithSavedImages(exp.get(), nullptr);
    ASSERT_TRUE(outcome.result) << c.method;
    EXPECT_FALSE(outcome.aborted);
    const TImage& r = *outcome.result;
    ASSERT_EQ(r.mWidth, 2);
    ASSERT_EQ(r.mHeight, 3);
    const float match = r.Pixels()[1 * 2 + 1];
    EXPECT_NEAR(match, c.best, 1e-3) << c.method;
    // The inequalities are strict, so a second cell that ties with the match fails the test as
    // well.
    for (long i = 0; i < 6; ++i)
      if (i != 3) {
        if (c.highest) {
          EXPECT_LT(r.Pixels()[i], match) << c.method << " cell " << i;
        } else
          EXPECT_GT(r.Pixels()[i], match) << c.method << " cell " << i;
      }
  }
  InstallExperimentalImage(nullptr);
}

TEST_F(SimulationComparison, ExitWavesGiveOneColumnByThickness) {
  // Exit waves have no defocus, so item 2 is simply the third thickness and its match belongs in
  // row 2 of the single column.
  auto exp = Experiment(2, true);
  ASSERT_TRUE(exp);
  gComparisonMethod = 0;
  TComparisonOutcome outcome = CompareExitWaveWithCalculation(exp.get(), nullptr, ExitWaveMode::kAmplitude);
  ASSERT_TRUE(outcome.result);
  ASSERT_EQ(outcome.result->mWidth, 1);
  ASSERT_EQ(outcome.result->mHeight, 3);
  EXPECT_NEAR(outcome.result->Pixels()[2], 1.0f, 1e-4);
  // The match may fall short of 1 by 1e-4, so this bound keeps the first thickness just outside
  // the range accepted for a match.
  EXPECT_LT(outcome.result->Pixels()[0], 0.9999f);
  InstallExperimentalImage(nullptr);
}

TEST_F(SimulationComparison, StopKeepsTheCellsDoneSoFar) {
  auto exp = Experiment(0, false);
  ASSERT_TRUE(exp);
  gComparisonMethod = 0;
  // Created after the set-up and the experiment, so the stop falls inside the comparison: cells 0
  // and 1 get computed, cells 2 to 5 do not.
  TSimulationMessages stopping(2);
  TComparisonOutcome outcome = CompareImageWithSavedImages(exp.get(), nullptr);
  ASSERT_TRUE(outcome.result);
  EXPECT_TRUE(outcome.aborted);
  // The stop request must be used up by the time the call returns, or the next loop that looks at
  // the flag would end at once.
  EXPECT_FALSE(gAbort);
  ASSERT_FALSE(stopping.statuses.empty());
  EXPECT_EQ(stopping.statuses.back(), "Cancelled !");
  EXPECT_NEAR(outcome.result->Pixels()[0], 1.0f, 1e-4);
  EXPECT_NE(outcome.result->Pixels()[1], 0.0f);
  // Exact zero is the mark of a cell that was never reached, hence no tolerance here.
  for (long i = 2; i < 6; ++i) EXPECT_EQ(outcome.result->Pixels()[i], 0.0f) << i;
  InstallExperimentalImage(nullptr);
}

TEST_F(SimulationComparison, DimensionCheckConvertsNanometresAndAsks) {
  TImage image(64, 64);
  image.mCalibrationUnit = CalibrationUnit::kNanometre;
  image.SetExtent(0.543f * 1.1f, 0.384f);  // 10 % wider than the 5.43 Å cell
  TDimensionCheck check = CheckComparisonDimensions(image, *mSimulation, false);
  EXPECT_EQ(check.width, mSimulation->mNx);
  EXPECT_EQ(check.height, mSimulation->mNy);
  // 0.543 * 1.1 nm is 5.973 Å and 0.384 nm is 3.84 Å, which one decimal shows as 6.0 and 3.8.
  EXPECT_NE(check.question.find("[6.0Å,3.8Å]"), std::string::npos) << check.question;
  image.SetExtent(0.543f, 0.384f);
  EXPECT_TRUE(CheckComparisonDimensions(image, *mSimulation, false).question.empty());
  // In pixels only the aspect counts, whatever the size.
  TImage pixels(543, 384);
  // 543 / 384 is about 1.41, the same ratio as the cell's 5.43 Å to 3.84 Å, so there is nothing to
  // ask.
  EXPECT_TRUE(CheckComparisonDimensions(pixels, *mSimulation, false).question.empty());
  TImage square(100, 100);
  EXPECT_NE(CheckComparisonDimensions(square, *mSimulation, false).question.find("Ratio"), std::string::npos);
}

TEST_F(SimulationComparison, CopiesAreResampledToTheGridOrRefused) {
  TImage image(40, 30);
  TImage sigma(10, 10);
  TComparisonCopies copies;
  ASSERT_TRUE(PrepareComparisonCopies(image, &sigma, mSimulation->mNx, mSimulation->mNy, copies));
  EXPECT_EQ(copies.experimental->mWidth, mSimulation->mNx);
  EXPECT_EQ(copies.sigma->mHeight, mSimulation->mNy);
  EXPECT_TRUE(copies.experimental->mKeepSimulationSampling);
  // A grid of zero width cannot be scaled to. The same copies object is reused on purpose: the
  // experimental copy left by the successful call must be gone after the refusal.
  EXPECT_FALSE(PrepareComparisonCopies(image, nullptr, 0, 16, copies));
  EXPECT_FALSE(copies.experimental);
  ASSERT_FALSE(mMessages.messages.empty());
  EXPECT_EQ(mMessages.messages.back(), "Unable to scale the experimental image");
}

}  // namespace
