// The 'stem' command without windows: first-time probe defaults, the lens handed back to the
// simulation, the Ronchigram over an area and along a line, and the images of a scan.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/multislice/SimulationTestSupport.h"
#include "app/TObjectWindow.h"
#include "image/ImageDisplayHooks.h"
#include "image/TImage.h"
#include "numeric/TArray.h"
#include "multislice/STEMCommand.h"
#include "multislice/STEMImage.h"
#include "multislice/STEMRecord.h"
#include "multislice/TLayerList.h"
#include "multislice/TLayeredSimulation.h"

namespace {

struct TShown {
  std::string name;
  double power = 0;  // Σ|z|² of the image's values
  long width = 0, height = 0;
  float physicalWidth = 0;
};

class STEMCommand : public testing::Test {
protected:
  void SetUp() override {
    mSavedRecord = gSTEMRecord;
    gSTEMRecord = STEMRecord();
    mPreviousSinks = ImageDisplayHooks();
    TImageDisplayHooks sinks = mPreviousSinks;
    sinks.openWindow = [this](TImage& image, ImageDisplayMode, const std::string&) -> TObjectWindow* {
      TShown s{image.mName, 0, image.mWidth, image.mHeight, image.PhysicalWidth()};
      const long n = image.mData->mCount * (image.mData->mIsComplex ? 2 : 1);
      for (long i = 0; i < n; ++i) s.power += double(image.mData->mData[i]) * image.mData->mData[i];
      shown.push_back(s);
      return nullptr;
    };
    InstallImageDisplayHooks(std::move(sinks));
  }
  void TearDown() override {
    InstallSTEMCommandHooks({});
    InstallImageDisplayHooks(std::move(mPreviousSinks));
    gSTEMRecord = mSavedRecord;
  }
  // Hooks whose dialog sets the record as `edit` says and accepts; Option as given.
  void Install(std::function<void(STEMRecord&)> edit, bool option) {
    TSTEMCommandHooks hooks;
    hooks.runParameterDialog = [edit](TSimulation&, STEMRecord& r) {
      edit(r);
      return true;
    };
    hooks.optionKeyDown = [option] { return option; };
    InstallSTEMCommandHooks(std::move(hooks));
  }
  static void SmallProbe(STEMRecord& r) {
    r.probePixels = 64;
    r.probeSampling = 0.2f;
    r.probeExtent = 12.8f;
    r.detectorInnerAngle = 10;
    r.sourceSize = 0;
    r.keepRadialProfiles = false;
    r.oversampleImage = false;
  }
  std::vector<TShown> shown;

private:
  STEMRecord mSavedRecord;
  TImageDisplayHooks mPreviousSinks;
};

// The first 'stem' proposes the probe: Cs = 1 mm at 200 kV (λ = 0.02508 Å) gives the defocus
// −0.71 √(Cs λ) = −355.6 Å and the aperture 1300 (λ/Cs)^¼ = 9.2 mrad. The lens edited in the
// dialog comes back to the simulation; its focus series stays.
TEST_F(STEMCommand, FirstDefaultsAndTheLensHandedBack) {
  TTemporaryFolder folder;
  TSimulationMessages messages;
  auto sim = SmallSiliconSimulation(folder, true);
  float focus = 0, aperture = 0;
  Install(
      [&](STEMRecord& r) {
        focus = r.microscope.aberrations.focusA, aperture = r.apertureAngle;
        SmallProbe(r);
        r.microscope.aberrations.a1A = 50, r.microscope.aberrations.a1AngleRad = DegreesToRadians(30);
        r.scanStep = 9;
      },
      false);
  EXPECT_TRUE(RunSTEMCommand(*sim));
  EXPECT_NEAR(focus, -355.6f, 0.5f);
  EXPECT_NEAR(aperture, 9.2f, 0.05f);
  EXPECT_TRUE(gSTEMRecord.defaultsApplied);
  EXPECT_EQ(sim->mMicroscope.aberrations.a1A, 50);
  EXPECT_NEAR(RadiansToDegrees(sim->mMicroscope.aberrations.a1AngleRad), 30, 1e-12);
  EXPECT_EQ(sim->mMicroscope.focusStart, -400);
  // Three thicknesses of a whole-cell scan, each over a = 5.43 Å.
  ASSERT_EQ(shown.size(), 3u);
  for (const TShown& s : shown) EXPECT_NEAR(s.physicalWidth, 5.43f, 0.25f);
}

// In vacuum every probe position leaves the same exit wave, so the line's sum over its n
// positions carries n² times the power of one wave. With frozen phonons each configuration shows
// the potential of every slice and their mean.
TEST_F(STEMCommand, RonchigramOverAnAreaAndAlongALine) {
  TTemporaryFolder folder;
  TSimulationMessages messages;
  auto sim = SmallSiliconSimulation(folder, true);
  sim->mSpecimen.atoms.clear();
  Install([](STEMRecord& r) { SmallProbe(r); }, true);
  ASSERT_TRUE(RunSTEMCommand(*sim));
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].name, "Ronchigram");
  const double one = shown[0].power;
  EXPECT_GT(one, 0);

  shown.clear();
  Install(
      [](STEMRecord& r) {
        SmallProbe(r);
        r.scanMode = STEMScanMode::kLine;
        r.lineStartX = 0, r.lineStartY = 0.5f, r.lineEndX = 1, r.lineEndY = 0.5f;
        r.scanStep = 9;  // 27 grid pixels along a: 3 positions
      },
      true);
  ASSERT_TRUE(RunSTEMCommand(*sim));
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].name, "STEM Line Scan");
  EXPECT_NEAR(shown[0].power / one, 9.0, 9.0 * 1e-4);

  shown.clear();
  Install(
      [](STEMRecord& r) {
        SmallProbe(r);
        r.scanMode = STEMScanMode::kArea;
        r.useFrozenPhonons = true;
        r.numConfigurations = 2;
        r.showSlicePotentials = r.showAveragePotential = true;
        r.showDetectorAperture = true;
      },
      true);
  ASSERT_TRUE(RunSTEMCommand(*sim));
  // 23.04 Å in slices of 1.92 Å: 12 slices per configuration.
  ASSERT_EQ(shown.size(), 2u * 12 + 2 + 1 + 1);
  EXPECT_EQ(shown[0].name, "Potential: Conf #1, slice #1");
  EXPECT_EQ(shown[12].name, "Potential: Conf #2, slice #1");
  EXPECT_EQ(shown[24].name, "Config #1 Average Pot");
  EXPECT_EQ(shown[25].name, "Config #2 Average Pot");
  EXPECT_EQ(shown[26].name, "Ronchigram");
  EXPECT_NEAR(shown[26].power / one, 1.0, 1e-4);  // the mean of identical vacuum waves
  EXPECT_EQ(shown[27].name, "Detector Aperture");
}

// One probe position follows the probe down through the slices: a volume of one section per
// slice (23.04 Å in slices of 1.92 Å), shown by its first section.
TEST_F(STEMCommand, OnePositionShowsTheProbePropagation) {
  TTemporaryFolder folder;
  TSimulationMessages messages;
  auto sim = SmallSiliconSimulation(folder, true);
  Install(
      [](STEMRecord& r) {
        SmallProbe(r);
        r.scanMode = STEMScanMode::kPoint;
        r.lineStartX = r.lineEndX = 0.5f, r.lineStartY = r.lineEndY = 0.5f;
      },
      false);
  ASSERT_TRUE(RunSTEMCommand(*sim));
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].width, 64);
  EXPECT_EQ(shown[0].height, 64);
}

// A layered structure's 'stem': without a sequence it says so and asks nothing; with one it
// scans through the layers and proposes no first-time probe defaults.
TEST_F(STEMCommand, LayeredStructuresScanThroughTheirSequence) {
  TTemporaryFolder folder;
  TSimulationMessages messages;
  TSimulationSpecimen s = SiliconCell(5.43, 3.84, 3.84,
                                      {{{0, 0, 0}}, {{0.25, 0.5, 0.5}}, {{0.5, 0.5, 0.25}}, {{0.75, 0, 0.75}}}, 0.46f, 5.0f);
  s.thicknessRange = TVector(7.68f, 7.68f, 0, 0);
  TSimulation plain(s, MicroscopeAt(200), folder / "silicon.at");
  ASSERT_TRUE(plain.CalculatePotential(false));
  int asked = 0;
  Install(
      [&](STEMRecord& r) {
        ++asked;
        SmallProbe(r);
        r.scanStep = 9;
      },
      false);
  const long stem = long(platform::FourChar("stem"));
  {
    TLayeredSimulation empty(BareSpecimen(1, 1, 1, 90, 1), MicroscopeAt(200), folder / "empty.at", TLayerList());
    bool enabled = false, handled = false;
    EXPECT_TRUE(empty.GetCommandStatus(stem, &enabled, nullptr));
    EXPECT_TRUE(enabled);
    empty.DoCommand(stem, &handled);
    EXPECT_TRUE(handled);
    EXPECT_EQ(asked, 0);
    ASSERT_FALSE(messages.messages.empty());
    EXPECT_EQ(messages.messages.back(), "No phase-grating sequence has been specified");
  }
  TLayerList layers;
  layers.AddLayer({3.84f, "silicon", {}});
  layers.SetSequence({1, 1});
  TLayeredSimulation layered(BareSpecimen(1, 1, 1, 90, 1), MicroscopeAt(200), folder / "stack.at", layers);
  layered.mThicknessStart = layered.mThicknessEnd = 7.68f;
  layered.mThicknessStep = 0;
  layered.mNumThickness = 1;
  bool handled = false;
  layered.DoCommand(stem, &handled);
  EXPECT_EQ(asked, 1);
  EXPECT_FALSE(gSTEMRecord.defaultsApplied);
  ASSERT_EQ(shown.size(), 1u) << (messages.messages.empty() ? "" : messages.messages.back());
  EXPECT_EQ(shown[0].name.rfind("STEM Image", 0), 0u);
}

}  // namespace
