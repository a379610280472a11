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
#include "refinement/StructureTrials.h"
#include "refinement/TStructureAnnealing.h"
#include "crystal/TAtom.h"
#include "specimen/RefinementState.h"
#include "tests/multislice/SimulationTestSupport.h"
#include "tests/refinement/PipelineImage.h"
#include "tests/support/TestSupport.h"

namespace {

namespace fs = std::filesystem;

// The largest difference as a figure: one test wants it large, which no closeness check says.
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

// Cooling fast from a low temperature, as a refinement near its answer does.
void ColdSettings() {
  TRelaxationParamRecord& record = gRelaxationParamRecord;
  record = TRelaxationParamRecord();
  record.comparisonMethod = 0;
  record.startTemperature = 1e-4f;
  record.endTemperature = 1e-7f;
  record.coolingFactor = 0.6f;
  record.maximumDisplacement = 0.1f;
}

class StructureRefinement : public ::testing::Test {
protected:
  void TearDown() override {
    ResetRefinementState();
    gRelaxationParamRecord = TRelaxationParamRecord();
    gIncludeImageComparison = true;
    gIncludeBondDistances = gIncludeBondValenceSum = false;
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
  qrvs::test_support::ExpectArraysNear(*image.mData, *expected->mData, 1e-4 * range, 0);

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
    qrvs::test_support::ExpectArraysNear(*moved.mData, *expected.mData, 1e-4 * range, 0);
  }
  refinement.RestorePotential();
  TImage again(1, 1);
  ASSERT_TRUE(refinement.CalculateNewExitWaveFunction());
  ASSERT_TRUE(refinement.CalculateNewImage(&again));
  EXPECT_EQ(LargestDifference(again, image), 0.0);
  EXPECT_EQ(Files(mFolder.Path()), before);
  EXPECT_EQ(document->mSpecimen.atoms[1].x, 0.25);
}

// The image of a structure computed from scratch by a refinement simulation.
std::unique_ptr<TImage> DirectImage(const TSimulation& document, const TSimulationSpecimen& specimen) {
  TTemporaryFolder folder;
  TSimulation other(specimen, document.mMicroscope, folder / "si.at");
  TRefinementSimulation direct(other, true);
  auto image = std::make_unique<TImage>(1, 1);
  if (!direct.CalculateInitialPotential() || !direct.CalculateInitialExitWaveFunction() ||
      !direct.CalculateNewImage(image.get()))
    return nullptr;
  return image;
}

TEST_F(StructureRefinement, AcceptedAndRejectedTrialsKeepThePotentialOfTheAcceptedStructure) {
  auto document = SmallSiliconSimulation(mFolder, false);
  TRefinementSimulation refinement(*document, true);
  ASSERT_TRUE(refinement.CalculateInitialPotential());
  gRefinementList = {TRefinementStep{{1}, {TRefinementStep::kMoveX | TRefinementStep::kChangeThermal}},
                     TRefinementStep{{2}, {TRefinementStep::kMoveY}}};
  // Accepted: atom 1 moved and its thermal parameter raised (its own coefficients).
  const TTrialChange first{0, 0.03f, 0, 0, 0.4f, 0};
  ASSERT_TRUE(refinement.CalculateNewPotential(0, first.dx, first.dy, first.dz, first.ddw, first.docc));
  refinement.SavePotential();
  refinement.AcceptTrial(0, first);
  // Rejected: atom 2 moved, then undone.
  ASSERT_TRUE(refinement.CalculateNewPotential(1, 0, 0.05f, 0, 0, 0));
  refinement.RejectTrial();
  TImage image(1, 1);
  ASSERT_TRUE(refinement.CalculateNewExitWaveFunction());
  ASSERT_TRUE(refinement.CalculateNewImage(&image));
  TSimulationSpecimen accepted = document->mSpecimen;
  accepted.atoms[1].x += 0.03;
  accepted.atoms[1].thermal += 0.4f;
  auto expected = DirectImage(*document, accepted);
  ASSERT_TRUE(expected);
  const double range = std::max(std::fabs(expected->mData->Max()), std::fabs(expected->mData->Min()));
  qrvs::test_support::ExpectArraysNear(*image.mData, *expected->mData, 1e-4 * range, 0);
  EXPECT_FLOAT_EQ(refinement.mSpecimen.atoms[1].thermal, document->mSpecimen.atoms[1].thermal + 0.4f);
}

// A trial made while the previous one still stands (its change is put back and the new one
// added in one pass) leaves the very potential the new trial alone gives after an undo: single
// atoms, a group with a thermal change (coefficients of its own), and one atom twice in a row.
TEST_F(StructureRefinement, TrialOverAStandingTrialGivesTheTrialAlone) {
  auto document = SmallSiliconSimulation(mFolder, false);
  gRefinementList = {TRefinementStep{{1}, {TRefinementStep::kMoveX | TRefinementStep::kMoveY}},
                     TRefinementStep{{2, 3}, {TRefinementStep::kMoveY | TRefinementStep::kChangeThermal,
                                              TRefinementStep::kMoveX | TRefinementStep::kChangeOccupancy}}};
  struct TCase {
    TTrialChange standing, next;
  };
  const TCase cases[] = {
      {{0, 0.03f, -0.01f, 0, 0, 0}, {0, -0.02f, 0.04f, 0, 0, 0}},
      {{0, 0.03f, -0.01f, 0, 0, 0}, {1, 0.01f, 0.02f, 0, 0.3f, -0.2f}},
      {{1, 0.01f, 0.02f, 0, 0.3f, -0.2f}, {1, -0.03f, 0.01f, 0, -0.2f, 0.1f}},
      {{1, 0.01f, 0.02f, 0, 0.3f, -0.2f}, {0, 0.05f, 0, 0, 0, 0}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "groups " << c.standing.group << " then " << c.next.group);
    const auto trial = [](TRefinementSimulation& r, const TTrialChange& t) {
      return r.CalculateNewPotential(t.group, t.dx, t.dy, t.dz, t.ddw, t.docc);
    };
    TRefinementSimulation undone(*document, true), standing(*document, true);
    ASSERT_TRUE(undone.CalculateInitialPotential());
    ASSERT_TRUE(standing.CalculateInitialPotential());
    ASSERT_TRUE(trial(undone, c.standing));
    undone.RestorePotential();
    ASSERT_TRUE(trial(undone, c.next));
    ASSERT_TRUE(trial(standing, c.standing));
    ASSERT_TRUE(trial(standing, c.next));
    ASSERT_EQ(standing.mPotential->mCount, undone.mPotential->mCount);
    EXPECT_TRUE(std::equal(standing.mPotential->mData, standing.mPotential->mData + 2 * standing.mPotential->mCount,
                           undone.mPotential->mData));
    // And undoing it gives back the starting potential.
    standing.RestorePotential();
    TRefinementSimulation fresh(*document, true);
    ASSERT_TRUE(fresh.CalculateInitialPotential());
    EXPECT_TRUE(std::equal(standing.mPotential->mData, standing.mPotential->mData + 2 * standing.mPotential->mCount,
                           fresh.mPotential->mData));
  }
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
  ColdSettings();
  const TRelaxationParamRecord& record = gRelaxationParamRecord;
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

TEST_F(StructureRefinement, BondTermPullsADistanceToItsLength) {
  // Silicon and oxygen 1.63 Å apart along a; the bond term alone wants them 2.00 Å apart.
  constexpr double kA = 5.43;
  auto silicon = SmallSiliconSimulation(mFolder, false);
  TSimulationSpecimen pair = silicon->mSpecimen;
  pair.atoms = {{0.2, 0.5, 0.5, 1, 14, 0.46f, 1}, {0.5, 0.5, 0.5, 1, 8, 0.46f, 1}};
  TSimulation document(pair, silicon->mMicroscope, mFolder / "pair.at");
  TRefinementSimulation refinement(document, true);
  gRefinementList = {TRefinementStep{{0}, {TRefinementStep::kMoveX | TRefinementStep::kMoveY}}};
  gChemicalBondData = {TChemicalBondRecord{14, 8, 2.0f, 1.0f, 1}};
  gIncludeImageComparison = false;
  gIncludeBondDistances = true;
  ColdSettings();
  gRelaxationParamRecord.startTemperature = 1e-3f;
  gRelaxationParamRecord.endTemperature = 1e-6f;
  SeedRandomNumberGenerator(-5);
  TImage none(1, 1);
  TStructureAnnealing annealing(refinement, none, nullptr);
  ASSERT_TRUE(annealing.Start());
  // The pair energy ε (0.2/x⁵ − 0.25/x⁴) of x = (1.629 / 2)².
  const double x = std::pow(0.3 * kA / 2.0, 2);
  EXPECT_NEAR(gRelaxationParamRecord.lastAcceptedEnergy, 0.2 / std::pow(x, 5) - 0.25 / std::pow(x, 4), 1e-4);
  ASSERT_TRUE(annealing.Run());
  const TPotentialAtom& si = refinement.mSpecimen.atoms[0];
  const double distance = std::hypot((0.5 - si.x) * kA, (0.5 - si.y) * 3.84);
  EXPECT_NEAR(distance, 2.0, 0.02);
  // At the bond length the pair sits in its minimum, −0.05 ε, and the energy says so.
  EXPECT_NEAR(gRelaxationParamRecord.lastAcceptedEnergy, -0.05, 1e-3);
  EXPECT_NEAR(gChemicalEnergy, gRelaxationParamRecord.lastAcceptedEnergy, 1e-6);
  EXPECT_FALSE(annealing.TakeFinal());  // no image term, no image
}

TEST_F(StructureRefinement, NoTermIsRefused) {
  auto document = SmallSiliconSimulation(mFolder, false);
  TRefinementSimulation refinement(*document, true);
  gRefinementList = {TRefinementStep{{0}, {TRefinementStep::kMoveX}}};
  gIncludeImageComparison = false;
  TImage none(1, 1);
  TStructureAnnealing annealing(refinement, none, nullptr);
  EXPECT_FALSE(annealing.Start());
  ASSERT_FALSE(mMessages.messages.empty());
  EXPECT_EQ(mMessages.messages.back(), "No refinement criteria have been specified");
}

TEST_F(StructureRefinement, SymmetryEquivalentAtomsMoveTogether) {
  // A mirror x → −x: the basis atom at x = 0.25 has its image at 0.75; the atom at the origin lies
  // on the mirror. The experiment moved the pair 0.1 Å towards each other.
  constexpr double kA = 5.43, kB = 3.84, kShift = 0.1 / kA;
  auto silicon = SmallSiliconSimulation(mFolder, false);
  TSimulationSpecimen cell = silicon->mSpecimen;
  const TPotentialAtom origin{0, 0, 0, 1, 14, 0.46f, 1};
  auto at = [&origin](double x) {
    TPotentialAtom atom = origin;
    atom.x = x, atom.y = 0.5, atom.z = 0.5;
    return atom;
  };
  TTemporaryFolder truthFolder;
  cell.atoms = {origin, at(0.25 + kShift), at(0.75 - kShift)};
  TSimulation truth(cell, silicon->mMicroscope, truthFolder / "truth.at");
  auto experiment = PipelineImage(truth, 0);
  ASSERT_TRUE(experiment);

  cell.atoms = {origin, at(0.25), at(0.75)};
  TSimulation document(cell, silicon->mMicroscope, mFolder / "mirror.at");
  TRefinementSimulation refinement(document, true);
  ASSERT_TRUE(refinement.BuffersReady());
  TMatrix identity(1.0f), mirror(1.0f);
  mirror.m[0][0] = -1;
  gSymOps = {identity, mirror};
  TAtom basisOrigin, basisSite;
  for (TAtom* atom : {&basisOrigin, &basisSite}) {
    atom->SetElement(14);
    atom->type = 1;
    atom->debyeWaller = 0.46f;
  }
  basisSite.x = 0.25f, basisSite.y = 0.5f, basisSite.z = 0.5f;
  gBasis = {basisOrigin, basisSite};
  gUseSymmetryElements = true;
  gRefinementList = {TRefinementStep{{1}, {TRefinementStep::kMoveX | TRefinementStep::kMoveY}}};
  ColdSettings();
  SeedRandomNumberGenerator(-23);
  TStructureAnnealing annealing(refinement, *experiment, nullptr);
  ASSERT_TRUE(annealing.Start());
  ASSERT_EQ(refinement.mSpecimen.atoms.size(), 3u);
  const float startEnergy = gRelaxationParamRecord.lastAcceptedEnergy;
  ASSERT_TRUE(annealing.Run());
  EXPECT_LT(gRelaxationParamRecord.lastAcceptedEnergy, startEnergy);
  EXPECT_NEAR(gBasis[1].x * kA, 0.25 * kA + 0.1, 0.02);
  EXPECT_NEAR(gBasis[1].y * kB, 0.5 * kB, 0.02);
  // The generated atoms are the basis under both operators: the image moved the other way.
  const auto& atoms = refinement.mSpecimen.atoms;
  ASSERT_EQ(atoms.size(), 3u);
  EXPECT_NEAR(atoms[1].x, gBasis[1].x, 1e-6);
  EXPECT_NEAR(atoms[2].x, 1 - gBasis[1].x, 1e-6);
  EXPECT_NEAR(atoms[2].y, gBasis[1].y, 1e-6);
  EXPECT_EQ(atoms[0].x, 0.0);
  EXPECT_EQ(document.mSpecimen.atoms[1].x, 0.25);
}

}  // namespace
