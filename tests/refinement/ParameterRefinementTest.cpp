// Parameter refinement: a defocus or thickness offset recovered from an image of the project's
// multislice, bounds that keep a trial's old value, the tilt conversions against the geometry of
// a tilted beam, and the refusals.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>

#include "image/ImageMatching.h"
#include "image/TImage.h"
#include "multislice/TSimulation.h"
#include "numeric/RandomNumbers.h"
#include "numeric/TArray.h"
#include "refinement/TParameterAnnealing.h"
#include "refinement/TParameterFittingRecord.h"
#include "refinement/TRefinementSimulation.h"
#include "refinement/TRelaxationParamRecord.h"
#include "tests/multislice/SimulationTestSupport.h"
#include "tests/refinement/PipelineImage.h"

namespace {

TFittingParameter Parameter(std::uint32_t code, float start, float step) {
  const TFittingParameterKind* kind = FittingParameterKindOf(code);
  TFittingParameter p;
  p.code = code;
  p.control = kind->box;
  p.minimum = kind->minimum, p.maximum = kind->maximum;
  p.start = start, p.step = step;
  return p;
}

void Choose(std::initializer_list<TFittingParameter> chosen) {
  TParameterFittingRecord& record = gParameterFittingRecord;
  record = TParameterFittingRecord();
  record.SetFirstUseDefaults();
  record.count = 0;
  for (const TFittingParameter& p : chosen) record.parameters[std::size_t(record.count++)] = p;
  record.startTemperature = 1e-3f;
  record.endTemperature = 1e-7f;
  record.coolingFactor = 0.6f;
}

class ParameterRefinement : public ::testing::Test {
protected:
  void TearDown() override {
    gParameterFittingRecord = TParameterFittingRecord();
    gComparisonRect = FRect{0, 0, 1, 1};
  }
  TTemporaryFolder mFolder;
  TSimulationMessages mMessages;
};

TEST_F(ParameterRefinement, DefocusOffsetIsRecovered) {
  // The experiment at −400 Å; the series −400 … −500 starts the refinement at its middle, −450.
  auto truth = SmallSiliconSimulation(mFolder, false);
  auto experiment = PipelineImage(*truth, 0);
  ASSERT_TRUE(experiment);
  TTemporaryFolder folder;
  auto document = SmallSiliconSimulation(folder, false);
  TRefinementSimulation refinement(*document, false);
  ASSERT_TRUE(refinement.BuffersReady());
  constexpr float kStep = 20;
  Choose({Parameter(kDefocus, -450, kStep)});
  SeedRandomNumberGenerator(-3);
  TParameterAnnealing annealing(refinement, *experiment, nullptr);
  ASSERT_TRUE(annealing.Start());
  EXPECT_EQ(refinement.mCurrentFocus, -450.0f);
  ASSERT_TRUE(annealing.Run());
  EXPECT_NEAR(refinement.mCurrentFocus, -400.0f, kStep);
  EXPECT_NEAR(gParameterFittingRecord.parameters[0].current, refinement.mCurrentFocus, 1e-3);
  EXPECT_LT(gParameterFittingRecord.lastAcceptedEnergy, 1e-3f);
  auto final = annealing.TakeFinal();
  ASSERT_TRUE(final);
  EXPECT_EQ(final->mName, "Final");
  // The document's microscope is untouched.
  EXPECT_EQ(document->mMicroscope.focusStart, -400.0f);
}

TEST_F(ParameterRefinement, ThicknessIsRecoveredFromTheCurrentValue) {
  // The experiment at the second thickness (15.36 Å, eight slices of 1.92 Å); the refinement
  // starts two slices thinner and steps at most one slice at a time.
  auto truth = SmallSiliconSimulation(mFolder, false);
  auto experiment = PipelineImage(*truth, 2);  // thickness 1, defocus 0
  ASSERT_TRUE(experiment);
  TTemporaryFolder folder;
  auto document = SmallSiliconSimulation(folder, false);
  document->mMicroscope.focusEnd = -400, document->mMicroscope.focusStep = 0;
  TRefinementSimulation refinement(*document, false);
  Choose({Parameter(kThickness, 11.52f, 1.4f)});
  SeedRandomNumberGenerator(-8);
  TParameterAnnealing annealing(refinement, *experiment, nullptr);
  ASSERT_TRUE(annealing.Start());
  ASSERT_TRUE(annealing.Run());
  EXPECT_NEAR(refinement.mCurrentThickness, 15.36f, 1e-3);
}

TEST_F(ParameterRefinement, TrialOutsideItsBoundsKeepsTheOldValue) {
  auto document = SmallSiliconSimulation(mFolder, false);
  TRefinementSimulation refinement(*document, false);
  TFittingParameter spread = Parameter(kFocusSpread, 0.5f, 10);
  Choose({spread});
  refinement.mMicroscope.focusSpread = 0.5f;
  TImage experiment(refinement.mNx, refinement.mNy);
  TParameterAnnealing annealing(refinement, experiment, nullptr);
  SeedRandomNumberGenerator(-11);
  int kept = 0, changed = 0;
  for (int n = 0; n < 200; ++n) {
    refinement.mMicroscope.focusSpread = 0.5f;
    ASSERT_EQ(annealing.ModifyParameter(), 0);
    const float value = refinement.mMicroscope.focusSpread;
    ASSERT_GE(value, 0.0f);
    (value == 0.5f ? kept : changed) += 1;
  }
  // A step of ±10 from 0.5 leaves [0, 1000] below about half the time.
  EXPECT_GT(kept, 60);
  EXPECT_GT(changed, 60);
}

TEST_F(ParameterRefinement, TiltCentreFollowsTheBeamGeometry) {
  auto document = SmallSiliconSimulation(mFolder, false);
  const TSimulationSpecimen& s = document->mSpecimen;
  const double lambda = document->mMicroscope.wavelength;
  // An orthogonal cell: the Laue-circle centre is the tangential wave vector sin t / λ in units
  // of the reciprocal edges.
  double h, k;
  TiltCentreOf(s, lambda, 20, 30, h, k);
  EXPECT_NEAR(h, s.a * std::sin(0.02) * std::cos(std::numbers::pi / 6) / lambda, 1e-9);
  EXPECT_NEAR(k, s.b * std::sin(0.02) * std::sin(std::numbers::pi / 6) / lambda, 1e-6);
  double mrad, degrees;
  TiltOfCentre(s, lambda, h, k, mrad, degrees);
  EXPECT_NEAR(mrad, 20, 1e-6);
  EXPECT_NEAR(degrees, 30, 1e-6);
  // Azimuths read back in (−180°, 180°].
  TiltOfCentre(s, lambda, -h, -k, mrad, degrees);
  EXPECT_NEAR(degrees, -150, 1e-6);
}

TEST_F(ParameterRefinement, NothingChosenIsRefused) {
  auto document = SmallSiliconSimulation(mFolder, false);
  TRefinementSimulation refinement(*document, false);
  Choose({});
  TImage experiment(refinement.mNx, refinement.mNy);
  TParameterAnnealing annealing(refinement, experiment, nullptr);
  EXPECT_FALSE(annealing.Start());
  ASSERT_FALSE(mMessages.messages.empty());
  EXPECT_EQ(mMessages.messages.back(), "No fitting parameters have been specified");
}

}  // namespace
