// The refinement simulation against the ordinary multislice pipeline, its saved and restored
// states, and an annealing run that finds an atom moved by 0.1 Å in the image of the moved
// structure.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <memory>

#include "image/TImage.h"
#include "multislice/TSimulation.h"
#include "numeric/RandomNumbers.h"
#include "numeric/TArray.h"
#include "refinement/TRefinementSimulation.h"
#include "refinement/TRelaxationParamRecord.h"
#include "refinement/TStructureAnnealing.h"
#include "specimen/RefinementState.h"
#include "tests/multislice/SimulationTestSupport.h"

namespace {

namespace fs = std::filesystem;

// Image n of the calculated series, mirrored top to bottom as the refinement draws it.
std::unique_ptr<TImage> PipelineImage(TSimulation& simulation, int n) {
  if (!simulation.CalculatePotential(false) || !simulation.CalculateExitWaveFunctions(false) ||
      !simulation.CalculateImages(false))
    return nullptr;
  std::unique_ptr<TArray> array = simulation.ImageLoadImage(n, DataSpace::kRealSpace);
  if (!array) return nullptr;
  auto image = std::make_unique<TImage>(*array);
  image->FlipVertical();
  image->mGamma = 90;
  return image;
}

double LargestDifference(const TImage& a, const TImage& b) {
  double largest = 0;
  for (long i = 0; i < a.mWidth * a.mHeight; ++i)
    largest = std::max(largest, std::fabs(double(a.Pixels()[i]) - double(b.Pixels()[i])));
  return largest;
}

std::map<fs::path, fs::file_time_type> Files(const fs::path& folder) {
  std::map<fs::path, fs::file_time_type> files;
  for (const auto& entry : fs::directory_iterator(folder)) files[entry.path()] = entry.last_write_time();
  return files;
}

class StructureRefinement : public ::testing::Test {
protected:
  void TearDown() override {
    gRefinementList.clear();
    gRelaxationParamRecord = TRelaxationParamRecord();
  }
  TTemporaryFolder mFolder;
  TSimulationMessages mMessages;
};

TEST_F(StructureRefinement, SimulationGivesThePipelineImageAndLeavesTheWorkFiles) {
  auto document = SmallSiliconSimulation(mFolder, false);
  auto expected = PipelineImage(*document, 0);  // first thickness, first defocus
  ASSERT_TRUE(expected);
  const auto before = Files(mFolder.Path());
  TRefinementSimulation refinement(*document, true);
  ASSERT_TRUE(refinement.BuffersReady());
  ASSERT_TRUE(refinement.CalculateInitialPotential());
  ASSERT_TRUE(refinement.CalculateInitialExitWaveFunction());
  TImage image(1, 1);
  ASSERT_TRUE(refinement.CalculateNewImage(&image));
  ASSERT_EQ(image.mWidth, expected->mWidth);
  ASSERT_EQ(image.mHeight, expected->mHeight);
  const double range = std::max(std::fabs(expected->mData->Max()), std::fabs(expected->mData->Min()));
  EXPECT_LT(LargestDifference(image, *expected), 1e-4 * range);

  // A trial and its undoing: the restored state gives the very same image.
  gRefinementList = {TRefinementStep{{1}, {TRefinementStep::kMoveX | TRefinementStep::kMoveY}}};
  ASSERT_TRUE(refinement.CalculateNewPotential(0, 0.05f, 0.02f, 0, 0, 0));
  TImage moved(1, 1);
  ASSERT_TRUE(refinement.CalculateNewExitWaveFunction());
  ASSERT_TRUE(refinement.CalculateNewImage(&moved));
  EXPECT_GT(LargestDifference(moved, image), 1e-3 * range);
  // The trial's potential is the moved structure's own.
  {
    TSimulationSpecimen shifted = document->mSpecimen;
    shifted.atoms[1].x += 0.05, shifted.atoms[1].y += 0.02;
    TTemporaryFolder otherFolder;
    TSimulation other(shifted, document->mMicroscope, otherFolder / "si.at");
    TRefinementSimulation direct(other, true);
    TImage expected(1, 1);
    ASSERT_TRUE(direct.CalculateInitialPotential());
    ASSERT_TRUE(direct.CalculateInitialExitWaveFunction());
    ASSERT_TRUE(direct.CalculateNewImage(&expected));
    EXPECT_LT(LargestDifference(moved, expected), 1e-4 * range);
  }
  refinement.RestorePotential();
  TImage again(1, 1);
  ASSERT_TRUE(refinement.CalculateNewExitWaveFunction());
  ASSERT_TRUE(refinement.CalculateNewImage(&again));
  EXPECT_EQ(LargestDifference(again, image), 0.0);
  EXPECT_EQ(Files(mFolder.Path()), before);
  EXPECT_EQ(document->mSpecimen.atoms[1].x, 0.25);
}

TEST_F(StructureRefinement, AnnealingFindsAMovedAtom) {
  constexpr double kA = 5.43, kB = 3.84;
  TTemporaryFolder truthFolder;
  auto truth = SmallSiliconSimulation(truthFolder, false);
  TSimulationSpecimen moved = truth->mSpecimen;
  moved.atoms[1].x += 0.1 / kA;  // 0.1 Å along a
  truth->Update(moved, truth->mMicroscope);
  auto experiment = PipelineImage(*truth, 0);
  ASSERT_TRUE(experiment);

  auto document = SmallSiliconSimulation(mFolder, false);
  TRefinementSimulation refinement(*document, true);
  ASSERT_TRUE(refinement.BuffersReady());
  gRefinementList = {TRefinementStep{{1}, {TRefinementStep::kMoveX | TRefinementStep::kMoveY}}};
  TRelaxationParamRecord& record = gRelaxationParamRecord;
  record = TRelaxationParamRecord();
  record.comparisonMethod = 0;
  record.startTemperature = 1e-4f;
  record.endTemperature = 1e-7f;
  record.coolingFactor = 0.6f;
  record.maximumDisplacement = 0.1f;
  SeedRandomNumberGenerator(-17);
  TStructureAnnealing annealing(refinement, *experiment, nullptr);
  ASSERT_TRUE(annealing.Start());
  const float startEnergy = record.lastAcceptedEnergy;
  EXPECT_GT(startEnergy, 0.0f);
  ASSERT_TRUE(annealing.Run());
  EXPECT_GT(annealing.AcceptedTrials(), 0);
  EXPECT_LT(record.lastAcceptedEnergy, startEnergy);
  const TPotentialAtom& atom = refinement.mSpecimen.atoms[1];
  EXPECT_NEAR(atom.x * kA, 0.25 * kA + 0.1, 0.02) << "energy " << record.lastAcceptedEnergy << " from " << startEnergy;
  EXPECT_NEAR(atom.y * kB, 0.5 * kB, 0.02);
  // The document's structure is untouched.
  EXPECT_EQ(document->mSpecimen.atoms[1].x, 0.25);
  auto final = annealing.TakeFinal();
  ASSERT_TRUE(final);
  EXPECT_EQ(final->mName, "Final");
}

}  // namespace
