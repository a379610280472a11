// The comparison window's controls, offscreen: the Fourier-space method forces the entire image,
// a rectangle drawn past the image's edges is clamped to it, and the exit-wave resolution must be
// a positive length.

#include <gtest/gtest.h>

#include <string>

#include "image/ImageMatching.h"
#include "image/ImageServices.h"
#include "image/TImage.h"
#include "multislice/TSimulation.h"
#include "platform/ui/LayoutCheck.h"
#include "platform/ui/PlatformWindow.h"
#include "platform/ui/SyntheticEvents.h"
#include "refinement/ui/TComparisonAreaWindow.h"
#include "refinement/ui/TComparisonWindow.h"

namespace {

using platform::FourChar;
using platform::QrvsId;

// The windows under test take their starting values from global settings and write them back in
// CollectDialogInput, so each test begins from the same selected area, the middle half of a 32 ×
// 32 image.
class ComparisonWindow : public ::testing::Test {
protected:
  void SetUp() override {
    mImage.mName = "lattice";
    // The global keeps the address of this fixture's member, so TearDown has to uninstall it
    // before mImage is destroyed.
    InstallExperimentalImage(&mImage);
    gComparisonMethod = 0;
    gCompareEntireImage = false;
    gComparisonRect = {0.25f, 0.25f, 0.75f, 0.75f};
    gCalculateExactFTXCF = true;
  }
  void TearDown() override { InstallExperimentalImage(nullptr); }
  TImage mImage{32, 32};
};

// A long image name stands apart from the size beside it: no control covers another, every text
// fits.
TEST_F(ComparisonWindow, LongImageNameKeepsTheLayoutSound) {
  mImage.mName = "Si110_300kV_defocus-600A_thickness-120A_experimental_average.tif";
  TComparisonWindow window(false, ExitWaveMode::kAmplitude);
  ASSERT_NE(window.PlatformWindow(), nullptr);
  window.Show();
  // Pending events are handled first, so that the layout is checked as it stands after showing.
  platform::DeliverPostedEvents();
  for (const std::string& problem : platform::LayoutProblems(*window.PlatformWindow())) ADD_FAILURE() << problem;
}

TEST_F(ComparisonWindow, FourierMethodComparesTheEntireImage) {
  TComparisonWindow window(false, ExitWaveMode::kAmplitude);
  ASSERT_NE(window.PlatformWindow(), nullptr);
  // Control 44 stands for a selected area and is on because the fixture stored one. Choosing the
  // Fourier method with dg25 has to switch to the entire image, control 43, by itself.
  EXPECT_EQ(window.GetControlValue(44), 1);
  EXPECT_TRUE(window.DoDialogCommand(FourChar("dg25")));
  EXPECT_EQ(window.GetControlValue(43), 1);
  EXPECT_EQ(window.GetControlValue(44), 0);
  EXPECT_EQ(window.GetControlValue(20), 0);
  EXPECT_TRUE(window.DoDialogCommand(FourChar("dg27")));
  window.SetControlValue(28, 1);
  // The globals are checked only after this call, which carries the controls' state into them. The
  // fixture's quarter-to-three-quarter rectangle must give way to the full one, since the Fourier
  // method compares the entire image.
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
  // The drag is given in window pixels, while Area() is in fractions of the image. Starting 20
  // pixels outside the frame would give negative fractions without clamping; ending at the frame's
  // middle gives 0.5, within a tolerance for whole pixels.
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

TEST_F(ComparisonWindow, ZoomAndPanMoveThePanesAndResetTogether) {
  TComparisonWindow window(false, ExitWaveMode::kAmplitude);
  ASSERT_NE(window.PlatformWindow(), nullptr);
  // Kept so that the reset below can be checked against the exact starting rectangle, not just its
  // size.
  const platform::Rect start = window.ExperimentalRect();
  ASSERT_GT(start.Width(), 0);
  EXPECT_FALSE(window.PlatformWindow()->IsControlEnabled(QrvsId(45)));
  window.DoDialogCommand(FourChar("dg41"));
  // Each step with the first flag doubles the zoom, 1 to 2 to 4. The width may miss four times the
  // start by a few pixels through rounding.
  window.ZoomBy(true, false);
  window.ZoomBy(true, false);
  EXPECT_FLOAT_EQ(window.Zoom(), 4.0f);
  EXPECT_NEAR(window.ExperimentalRect().Width(), 4 * start.Width(), 4);
  EXPECT_TRUE(window.PlatformWindow()->IsControlEnabled(QrvsId(45)));
  // A rectangle drawn on the zoomed image is an area of the image, not of the pane: the middle
  // of the pane is the middle of the image.
  const platform::Rect frame = window.PlatformWindow()->ControlBounds(QrvsId(7));
  const int ch = frame.left + frame.Width() / 2, cv = frame.top + frame.Height() / 2;
  // ExperimentalRect() is the whole image at its zoomed size, so an eighth of its width is an
  // eighth of the image at any zoom: 0.5 + 0.125 = 0.625.
  window.DragRectangle({ch, cv}, {ch + window.ExperimentalRect().Width() / 8, cv + window.ExperimentalRect().Height() / 8});
  EXPECT_NEAR(window.Area().left, 0.5f, 0.01f);
  EXPECT_NEAR(window.Area().right, 0.625f, 0.01f);
  window.PanBy(10, -6);
  // Zooming kept the image centred in the pane, so its left edge was half its width left of the
  // middle before the pan added 10 pixels.
  EXPECT_EQ(window.ExperimentalRect().left, (ch - window.ExperimentalRect().Width() / 2) + 10);
  window.DoDialogCommand(FourChar("dg45"));
  EXPECT_FLOAT_EQ(window.Zoom(), 1.0f);
  EXPECT_EQ(window.ExperimentalRect(), start);
  EXPECT_FALSE(window.PlatformWindow()->IsControlEnabled(QrvsId(45)));
  // Option zooms out.
  window.ZoomBy(false, true);
  // With only the second flag set, a step divides the zoom by 1.1 instead of doubling it.
  EXPECT_FLOAT_EQ(window.Zoom(), 1 / 1.1f);
}

TEST_F(ComparisonWindow, AreaWindowSetsOnlyTheArea) {
  TComparisonAreaWindow window;
  ASSERT_NE(window.PlatformWindow(), nullptr);
  EXPECT_EQ(window.GetControlValue(5), 1);  // the stored area is a selected one
  window.DoDialogCommand(FourChar("dg08"));
  EXPECT_EQ(window.Tool(), 1);
  // The image's top-left quarter, drawn from outside the image.
  const platform::Rect frame = window.PlatformWindow()->ControlBounds(QrvsId(3));
  const int ch = frame.left + frame.Width() / 2, cv = frame.top + frame.Height() / 2;
  // Both corners are in window pixels: the first lies 10 pixels outside the frame and is clamped
  // to 0, the second is the pane's middle, 0.5.
  window.DragRectangle({frame.left - 10, frame.top - 10}, {ch, cv});
  EXPECT_FLOAT_EQ(window.Area().left, 0);
  EXPECT_FLOAT_EQ(window.Area().top, 0);
  EXPECT_NEAR(window.Area().right, 0.5f, 0.02f);
  EXPECT_NEAR(window.Area().bottom, 0.5f, 0.02f);
  // The area is held in fractions of the image, so zooming in and resetting must leave it alone;
  // the right edge collected below is still 0.5.
  window.ZoomBy(true, false);
  EXPECT_FLOAT_EQ(window.Zoom(), 2.0f);
  window.DoDialogCommand(FourChar("dg13"));
  EXPECT_FLOAT_EQ(window.Zoom(), 1.0f);
  window.CollectDialogInput();
  EXPECT_FALSE(gCompareEntireImage);
  EXPECT_NEAR(gComparisonRect.right, 0.5f, 0.02f);
  // Choosing the entire image overrides the rectangle drawn earlier, and collecting again stores
  // the full rectangle.
  window.DoDialogCommand(FourChar("dg06"));
  window.CollectDialogInput();
  EXPECT_TRUE(gCompareEntireImage);
  EXPECT_EQ(gComparisonRect, (FRect{0, 0, 1, 1}));
}

TEST_F(ComparisonWindow, ExitWaveResolutionMustBePositive) {
  // The fixture does not set this global, so the test saves it and puts it back itself.
  const float resolution = gExitWFResolution;
  gExitWFResolution = 0.5f;
  {
    TComparisonWindow window(true, ExitWaveMode::kPhase);
    ASSERT_NE(window.PlatformWindow(), nullptr);
    // The window shows the reciprocal of the stored value: 0.5 appears as 2.00, and 1.25 typed
    // below is stored as 1 / 1.25 = 0.8. Zero therefore has no stored equivalent.
    EXPECT_EQ(window.GetDialogItemText(81).value_or(""), "2.00");
    for (const char* bad : {"0", "-1", "abc"}) {
      window.SetDialogItemText(81, bad);
      // VerifyInput returns the number of the item at fault, or 0 when the input is acceptable.
      // Text that is no number is refused like zero and negative lengths.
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
