// What a worker of a simulation is made of: its settings copied whole, the propagator kept for
// the whole request it was made for, and kept memory that goes when asked to.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "tests/multislice/SimulationTestSupport.h"
#include "multislice/FrozenPhonons.h"
#include "multislice/MultisliceStep.h"
#include "multislice/TLayeredSimulation.h"
#include "numeric/KeptWorkspaces.h"
#include "numeric/TArray.h"

namespace {

// Checks the two things a worker depends on: that a simulation's settings reach its copy whole,
// and that kept results are reused only for the same request. Two tables drive the first two
// tests; a row names one field and holds a function that changes it, and the loop applies that row
// to a fresh copy of a base value. Both tests also check that the row has a visible effect, so a
// row that does nothing fails instead of passing quietly. The last test runs a whole frozen-phonon
// calculation and watches the process-wide kept memory.
struct TSettingsCase {
  const char* field;
  std::function<void(TSimulationSettings&)> change;
};

// Most rows shift, scale or flip the present value, so they differ from whatever the simulation
// was set up with; rows with a fixed value, such as the camera length 800, need a setup that uses
// another. A new setting needs its own row, since the loop tests only what is listed.
const TSettingsCase kSettingsCases[] = {
    {"mDPData", [](TSimulationSettings& s) { s.mDPData.mCameraLength = 800; }},
    {"mDPData centre", [](TSimulationSettings& s) { s.mDPData.mCenter.h = 17; }},
    {"mLayered", [](TSimulationSettings& s) { s.mLayered = !s.mLayered; }},
    {"mLinearImaging", [](TSimulationSettings& s) { s.mLinearImaging = !s.mLinearImaging; }},
    {"mZoneAxis", [](TSimulationSettings& s) { s.mZoneAxis.z += 1; }},
    {"mCrystalTilt", [](TSimulationSettings& s) { s.mCrystalTilt.x += 2.5f; }},
    {"mNx", [](TSimulationSettings& s) { s.mNx *= 2; }},
    {"mNy", [](TSimulationSettings& s) { s.mNy *= 2; }},
    {"mNz", [](TSimulationSettings& s) { s.mNz += 3; }},
    {"mGMax", [](TSimulationSettings& s) { s.mGMax += 0.5f; }},
    {"mThicknessStart", [](TSimulationSettings& s) { s.mThicknessStart += 1; }},
    {"mThicknessEnd", [](TSimulationSettings& s) { s.mThicknessEnd += 1; }},
    {"mThicknessStep", [](TSimulationSettings& s) { s.mThicknessStep += 1; }},
    {"mFocusStart", [](TSimulationSettings& s) { s.mFocusStart -= 50; }},
    {"mFocusEnd", [](TSimulationSettings& s) { s.mFocusEnd += 50; }},
    {"mFocusStep", [](TSimulationSettings& s) { s.mFocusStep += 5; }},
    {"mCurrentThickness", [](TSimulationSettings& s) { s.mCurrentThickness += 7; }},
    {"mCurrentFocus", [](TSimulationSettings& s) { s.mCurrentFocus -= 30; }},
    {"mWavelength", [](TSimulationSettings& s) { s.mWavelength *= 1.5f; }},
    {"mSliceThickness", [](TSimulationSettings& s) { s.mSliceThickness += 0.25f; }},
    {"mLastOutputThickness", [](TSimulationSettings& s) { s.mLastOutputThickness += 9; }},
    {"mAbsorption mode", [](TSimulationSettings& s) { s.mAbsorption.mode = TAbsorptionKind::kComputed; }},
    {"mAbsorption percentage", [](TSimulationSettings& s) { s.mAbsorption.percentage = 6; }},
    {"mAbsorption imaginary part", [](TSimulationSettings& s) { s.mAbsorption.useImaginaryPart = true; }},
    {"mNumFocus", [](TSimulationSettings& s) { s.mNumFocus += 2; }},
    {"mNumThickness", [](TSimulationSettings& s) { s.mNumThickness += 2; }},
    {"mSlicesPerCell", [](TSimulationSettings& s) { s.mSlicesPerCell += 2; }},
    {"mNumPotentialSlices", [](TSimulationSettings& s) { s.mNumPotentialSlices += 2; }},
    {"mNumSlices", [](TSimulationSettings& s) { s.mNumSlices += 4; }},
    {"mKeptGratingLimit", [](TSimulationSettings& s) { s.mKeptGratingLimit = 123456789; }},
};

}  // namespace

// Every setting changed from what the simulation was set up with reaches a worker's copy (plain
// and layered), and making the copies changes no display option.
TEST(SimulationSettings, EveryFieldOffItsDefaultSurvivesACopy) {
  TTemporaryFolder folder;
  TSimulationMessages captured;
  auto plain = SmallSiliconSimulation(folder, false);
  TLayeredSimulation layered(plain->mSpecimen, plain->mMicroscope, folder / "layered.lay", TLayerList());
  for (TSimulation* sim : {plain.get(), static_cast<TSimulation*>(&layered)}) {
    // Held by value, because the loop overwrites the simulation's own settings and each row must
    // start from the same state.
    const TSimulationSettings original = sim->Settings();
    for (const TSettingsCase& test : kSettingsCases) {
      SCOPED_TRACE(test.field);
      TSimulationSettings changed = original;
      test.change(changed);
      // Without this, a field left out of the comparison would let the check on the copy pass even
      // if the copy lost it.
      ASSERT_NE(changed, original) << "the comparison misses the field";
      // The cast assigns the settings part alone; specimen, microscope and document of the
      // simulation stay as they are.
      static_cast<TSimulationSettings&>(*sim) = changed;
      // Set anew before each copy, so that a copy which resets these globals shows up in the row
      // that caused it.
      gExitWFResolution = 0.125f, gExitWFResolutionLimited = true;
      const auto copy = sim->WorkerCopy();
      EXPECT_EQ(copy->Settings(), changed);
      // The copy must be layered exactly when its source is; equal settings alone would not show a
      // layered simulation copied as a plain one.
      EXPECT_EQ(dynamic_cast<const TLayeredSimulation*>(copy.get()) != nullptr, sim == &layered);
      EXPECT_EQ(gExitWFResolution, 0.125f);
      EXPECT_TRUE(gExitWFResolutionLimited);
      // A worker's copy holds no pointer back to the specimen's source, the microscope's source or
      // the document.
      EXPECT_EQ(copy->mSpecimen.source, nullptr);
      EXPECT_EQ(copy->mMicroscope.source, nullptr);
      EXPECT_EQ(copy->mDocument, nullptr);
    }
    static_cast<TSimulationSettings&>(*sim) = original;
  }
  // The flag is global and outlives the test, so later tests in the same process would find it on.
  gExitWFResolutionLimited = false;
}

namespace {

struct TPropagatorCase {
  const char* field;
  std::function<void(long& nx, long& ny, TReciprocalMetric&, TPropagatorRequest&)> change;
};

// Each row changes one part and leaves the rest at the base, so a failure names the part that the
// kept propagator's key misses.
const TPropagatorCase kPropagatorCases[] = {
    {"width", [](long& nx, long&, TReciprocalMetric&, TPropagatorRequest&) { nx = 96; }},
    {"height", [](long&, long& ny, TReciprocalMetric&, TPropagatorRequest&) { ny = 32; }},
    {"a*", [](long&, long&, TReciprocalMetric& m, TPropagatorRequest&) { m.aStar *= 1.01; }},
    {"b*", [](long&, long&, TReciprocalMetric& m, TPropagatorRequest&) { m.bStar *= 1.01; }},
    {"cos γ*", [](long&, long&, TReciprocalMetric& m, TPropagatorRequest&) { m.cosGammaStar = 0.1; }},
    {"gMax", [](long&, long&, TReciprocalMetric&, TPropagatorRequest& r) { r.gMax = 1.2; }},
    {"wavelength", [](long&, long&, TReciprocalMetric&, TPropagatorRequest& r) { r.wavelength = 0.0197; }},
    {"sliceThickness", [](long&, long&, TReciprocalMetric&, TPropagatorRequest& r) { r.sliceThickness = 2.5; }},
    {"tiltX", [](long&, long&, TReciprocalMetric&, TPropagatorRequest& r) { r.tiltX = 0.01; }},
    {"tiltY", [](long&, long&, TReciprocalMetric&, TPropagatorRequest& r) { r.tiltY = -0.01; }},
    {"limitToSampledFrequencies",
     [](long&, long&, TReciprocalMetric&, TPropagatorRequest& r) { r.limitToSampledFrequencies = false; }},
    {"normalise", [](long&, long&, TReciprocalMetric&, TPropagatorRequest& r) { r.normalise = false; }},
};

// Shape is compared first, and the short circuit keeps memcmp from running over arrays of
// different size. Comparing bytes is stricter than comparing floats: 0 and -0 count as different.
bool SameBits(const TArray& a, const TArray& b) {
  return a.mWidth == b.mWidth && a.mHeight == b.mHeight && a.mIsComplex == b.mIsComplex &&
         std::memcmp(a.mData, b.mData, sizeof(float) * std::size_t(a.FloatCount())) == 0;
}

}  // namespace

// A change of any part of what the propagator is made for (size, metric, every field of the
// request) fills it anew; the same again copies the kept one, bit for bit.
TEST(SimulationSettings, ChangingAnyPartOfThePropagatorRequestRecomputes) {
  const long baseNx = 64, baseNy = 48;
  const TReciprocalMetric baseMetric{1 / 16.29, 1 / 15.36, 0};
  TPropagatorRequest baseRequest;
  // Half the width times a* is 32 / 16.29, about 1.96, and half the height times b* is 24 / 15.36,
  // about 1.56; both lie below 2.5. The gMax row's 1.2 lies below both.
  baseRequest.gMax = 2.5;  // beyond the sampled frequencies, so that the limit matters
  baseRequest.wavelength = 0.0251;
  baseRequest.sliceThickness = 1.92;
  for (const TPropagatorCase& test : kPropagatorCases) {
    SCOPED_TRACE(test.field);
    long nx = baseNx, ny = baseNy;
    TReciprocalMetric metric = baseMetric;
    TPropagatorRequest request = baseRequest;
    TArray base(baseNx, baseNy, kComplexArray);
    // The result is not checked here, since it depends on what earlier calls left kept; the call
    // only makes sure that the base request is kept.
    KeptPropagator(base, baseMetric, baseRequest);
    TArray again(baseNx, baseNy, kComplexArray);
    // False means the kept propagator was copied, true that it was filled anew.
    EXPECT_FALSE(KeptPropagator(again, baseMetric, baseRequest));
    EXPECT_TRUE(SameBits(again, base));

    test.change(nx, ny, metric, request);
    // Made after the change, because the width and height rows alter the array size.
    TArray kept(nx, ny, kComplexArray), filled(nx, ny, kComplexArray);
    EXPECT_TRUE(KeptPropagator(kept, metric, request)) << "a stale propagator";
    FillPropagator(filled, metric, request);
    // A direct fill is the reference: the true result above says only that a fill took place, not
    // that it used the changed values.
    EXPECT_TRUE(SameBits(kept, filled));
    // For the width and height rows the shapes already differ, 96 against 64 and 32 against 48;
    // the other rows must differ in the data.
    EXPECT_FALSE(SameBits(kept, base)) << "the case changes nothing the propagator shows";
  }
}

// Everything a frozen-phonon run keeps for the next one (factor tables, transforms, the propagator,
// work blocks) stays past the workers and goes when released.
TEST(SimulationSettings, ReleaseAfterARunLeavesNothingKept) {
  TTemporaryFolder folder;
  TSimulationMessages captured;
  // Empties what earlier tests in the process left, so that the bytes counted below come from this
  // run.
  numeric::ReleaseKeptWorkspaces();
  {
    // The simulation lives in the inner block and is gone before the count, so what is counted has
    // outlived it.
    auto sim = SmallSiliconSimulation(folder, false);
    TFrozenPhononSettings settings;
    settings.configurations = 3;
    settings.seed = 11;
    TFrozenPhononResult result;
    ASSERT_TRUE(sim->CalculateFrozenPhononImages(settings, result));
  }
  // Something must be kept first, or the zero at the end would prove nothing about the release.
  EXPECT_GT(numeric::KeptWorkspaceBytes(), 0u);
  EXPECT_GT(numeric::ReleaseKeptWorkspaces(), 0u);
  EXPECT_EQ(numeric::KeptWorkspaceBytes(), 0u);
}
