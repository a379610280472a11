// The comparison window's controls, offscreen: the Fourier-space method forces the entire image,
// a rectangle drawn past the image's edges is clamped to it, and the exit-wave resolution must be
// a positive length.

#include <gtest/gtest.h>

#include "image/ImageMatching.h"
#include "image/ImageServices.h"
#include "image/TImage.h"
#include "multislice/TSimulation.h"
#include "platform/ui/PlatformWindow.h"
#include "refinement/ui/TComparisonWindow.h"

namespace {

using platform::FourChar;
using platform::QrvsId;

class ComparisonWindow : public ::testing::Test {
protected:
  void SetUp() override {
    mImage.mName = "lattice";
    InstallExperimentalImage(&mImage);
    gComparisonMethod = 0;
    gCompareEntireImage = false;
    gComparisonRect = {0.25f, 0.25f, 0.75f, 0.75f};
    gCalculateExactFTXCF = true;
  }
  void TearDown() override { InstallExperimentalImage(nullptr); }
  TImage mImage{32, 32};
};

TEST_F(ComparisonWindow, FourierMethodComparesTheEntireImage) {
  TComparisonWindow window(false, ExitWaveMode::kAmplitude);
  ASSERT_NE(window.PlatformWindow(), nullptr);
  EXPECT_EQ(window.GetControlValue(44), 1);
  EXPECT_TRUE(window.DoDialogCommand(FourChar("dg25")));
  EXPECT_EQ(window.GetControlValue(43), 1);
  EXPECT_EQ(window.GetControlValue(44), 0);
  EXPECT_EQ(window.GetControlValue(20), 0);
  EXPECT_TRUE(window.DoDialogCommand(FourChar("dg27")));
  window.SetControlValue(28, 1);
  window.CollectDialogInput();
  EXPECT_EQ(gComparisonMethod, 5);
  EXPECT_FALSE(gCalculateExactFTXCF);
  EXPECT_TRUE(gEstimateImageShift);
  EXPECT_TRUE(gCompareEntireImage);
  EXPECT_EQ(gComparisonRect, (FRect{0, 0, 1, 1}));
}

TEST_F(ComparisonWindow, RectanglePastTheImageIsClampedToIt) {
  TComparisonWindow window(false, ExitWaveMode::kAmplitude);
  ASSERT_NE(window.PlatformWindow(), nullptr);
  const platform::Rect frame = window.PlatformWindow()->ControlBounds(QrvsId(7));
  window.DoDialogCommand(FourChar("dg40"));
  // From above and left of the image to its middle.
  window.DragRectangle({static_cast<std::int32_t>(frame.left - 20), static_cast<std::int32_t>(frame.top - 20)},
                       {static_cast<std::int32_t>(frame.left + frame.Width() / 2),
                        static_cast<std::int32_t>(frame.top + frame.Height() / 2)});
  EXPECT_FLOAT_EQ(window.Area().top, 0);
  EXPECT_FLOAT_EQ(window.Area().left, 0);
  EXPECT_NEAR(window.Area().bottom, 0.5f, 0.02f);
  EXPECT_NEAR(window.Area().right, 0.5f, 0.02f);
  EXPECT_EQ(window.GetControlValue(44), 1);
  window.CollectDialogInput();
  EXPECT_FALSE(gCompareEntireImage);
  EXPECT_NEAR(gComparisonRect.bottom, 0.5f, 0.02f);
}

TEST_F(ComparisonWindow, ExitWaveResolutionMustBePositive) {
  const float resolution = gExitWFResolution;
  gExitWFResolution = 0.5f;
  {
    TComparisonWindow window(true, ExitWaveMode::kPhase);
    ASSERT_NE(window.PlatformWindow(), nullptr);
    EXPECT_EQ(window.GetDialogItemText(81).value_or(""), "2.00");
    for (const char* bad : {"0", "-1", "abc"}) {
      window.SetDialogItemText(81, bad);
      EXPECT_EQ(window.VerifyInput(), 81) << bad;
    }
    window.SetDialogItemText(81, "1.25");
    EXPECT_EQ(window.VerifyInput(), 0);
    window.CollectDialogInput();
    EXPECT_FLOAT_EQ(gExitWFResolution, 0.8f);
  }
  gExitWFResolution = resolution;
}

}  // namespace
