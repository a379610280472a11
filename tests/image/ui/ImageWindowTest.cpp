/*
 * Exercises the window layer by displaying images, drawing them and running commands, then reading
 * back pixels, rectangles, names and window types. A shared fixture puts fresh display hooks in
 * place before a test and restores the earlier ones after it. Where a test needs them, an opener
 * wrapped around the real one records the images shown, and a modal responder answers dialogs and
 * menus in the user's place. Both have to be installed before the command under test runs, and
 * each test closes the windows it opens.
 */
#include "tests/image/ImageTestSupport.h"
#include "tests/platform/ui/PopUpMenuLayout.h"

#include "image/ImageDisplayHooks.h"
#include "image/ui/ImageWindowHooks.h"
#include "image/ui/TContrastWindow.h"
#include "image/ui/TCreateNewImageDialog.h"
#include "graph/TGraphWindow.h"
#include "imagewindow/TImageWindow.h"
#include "app/ui/TQuorvalisApp.h"
#include "platform/ui/ModalQuestions.h"
#include "platform/ui/OffscreenWorld.h"
#include "platform/ui/PlatformWindow.h"
#include "platform/ui/Port.h"

#include <array>
#include <complex>
#include <string>
#include <vector>

using namespace image_test;

namespace {

// The window layer's services for the tests of this file; the model tests keep theirs.
class WindowServices : public ::testing::Test {
protected:
  void SetUp() override {
    mDisplay = InstallImageDisplayHooks({});
    // Installing returns the hooks that were in force, so an empty set goes in just to read them
    // and the next line puts them back. The display hooks stay empty until the window layer
    // installs its own.
    mImage = InstallImageHooks({});
    InstallImageHooks(mImage);
    InstallImageWindowHooks();
  }
  void TearDown() override {
    InstallImageDisplayHooks(mDisplay);
    InstallImageHooks(mImage);
    // mResponder holds an earlier responder only once a test has installed its own; without the
    // flag an empty one would replace whatever was in force.
    if (mAnswering) platform::InstallModalResponder(mResponder);
  }
  // The images given to new windows from now on.
  const std::vector<TImage*>& CaptureOpenedImages() {
    TImageDisplayHooks sinks = InstallImageDisplayHooks({});
    // The capture copies the current opener before the field is overwritten, so the wrapper calls
    // the real opener and not itself. It also holds this, so it must not outlive the fixture;
    // TearDown takes it out by restoring mDisplay.
    sinks.openWindow = [this, open = sinks.openWindow](TImage& image, ImageDisplayMode mode,
                                                       const std::string& title) {
      mShown.push_back(&image);
      return open(image, mode, title);
    };
    InstallImageDisplayHooks(sinks);
    // The caller gets a reference, so images opened after this call appear in it too.
    return mShown;
  }
  // Every dialog is confirmed.
  void AnswerOk() {
    mAnswering = true;
    mResponder = platform::InstallModalResponder([](const platform::TModalQuestion&) {
      return platform::TModalAnswer{1, platform::FourChar("ok  "), {}, 0};
    });
  }
  TImageDisplayHooks mDisplay;
  TImageHooks mImage;
  std::vector<TImage*> mShown;
  platform::ModalResponder mResponder;
  bool mAnswering = false;
};

}  // namespace

TEST_F(WindowServices, OneRowImagesOpenAGraphWindow) {
  auto owned = std::make_unique<TImage>(ImageOf(16, 1, [](long x, long) { return float(x * x); }));
  TImage* image = owned.get();
  image->SetDisplayType(ImageDisplayMode::kLineGraphDisplay);
  // The unique_ptr gives the image up before it is displayed and the test does not delete it; the
  // raw pointer remains to find the window.
  owned.release()->Display(nullptr, nullptr);
  auto* window = dynamic_cast<TGraphWindow*>(image->GetWindow());
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->WindowType(), platform::FourChar("igrf"));
  window->Close();
}

TEST_F(WindowServices, DrawingIntoARectangleKeepsTheAspectAndSelectionShowsHandles) {
  TImage image = ImageOf(20, 10, [](long x, long) { return float(x); });
  platform::TOffscreenWorld world(platform::MakeRect(0, 0, 40, 40), 32);
  image.Draw(world.Port(), platform::MakeRect(0, 0, 20, 20), true);
  // A 20 × 10 image fits the 20 × 20 target at scale 1 and is centred in height: (20 − 10) / 2 = 5
  // rows stay free above and below.
  EXPECT_EQ(image.mObjectRect, platform::MakeRect(0, 5, 20, 15));
  EXPECT_EQ(world.Port().GetPixel({10, 2}), platform::kWhite);  // above the target: untouched

  image.SetObjectRect(platform::MakeRect(10, 10, 30, 20));
  image.Select(true);
  image.Draw(world.Port(), true);
  EXPECT_EQ(world.Port().GetPixel({20, 10}), (platform::RGBColor{65535, 0, 0}));  // frame
  // The handle reaches beyond the object's corner at (10, 10), so this pixel is coloured although
  // it lies outside the rectangle.
  EXPECT_EQ(world.Port().GetPixel({8, 8}), (platform::RGBColor{0, 65535, 0}));    // handle
}

TEST_F(WindowServices, OneRowImageIsDrawnAsAProfileOverTheWholeDestination) {
  TImage row = ImageOf(4, 1, [](long x, long) { return float(x); });
  row.SetMeanAndStandardDeviation();
  platform::TOffscreenWorld world(platform::MakeRect(0, 0, 40, 40), 32);
  world.Port().ForeColor(platform::kBlack);
  row.Draw(world.Port(), platform::MakeRect(0, 0, 40, 40), true);
  // A profile is not fitted to the image's 4:1 shape, which would leave a strip 10 pixels high; it
  // fills the square.
  EXPECT_EQ(row.mObjectRect, platform::MakeRect(0, 0, 40, 40));
  // The minimum lies on the bottom row, the maximum on the top row.
  EXPECT_EQ(world.Port().GetPixel({0, 39}), platform::kBlack);
  EXPECT_EQ(world.Port().GetPixel({39, 0}), platform::kBlack);
  // The values rise from 0 to 3, so the line runs from lower left to upper right and leaves this
  // corner blank.
  EXPECT_EQ(world.Port().GetPixel({0, 0}), platform::kWhite);
}

TEST_F(WindowServices, ContrastWindowDrawsBarsScaledToTheLargestCount) {
  auto& window = *new TContrastWindow;  // Close deletes it
  EXPECT_EQ(window.PlatformWindow()->Title(), "Contrast");
  std::array<std::int32_t, 32> counts{};
  counts[0] = 100;
  window.DrawHistogram(counts.data());
  const platform::TPort& port = window.PlatformWindow()->Port();
  const platform::Rect r = port.Bounds();
  const int inner = r.Height() - 8;
  // The largest count gets a bar of 80 % of the height left inside margins of 4 pixels. In a port
  // from 0 to 108, inner is 100 and top is 104 − 80 − 2 = 22; rows 23 and 20 are then probed, one
  // inside the bar and one above it.
  const int top = static_cast<int>(static_cast<float>(r.bottom - 4) - 0.8f * inner) - 2;
  EXPECT_EQ(port.GetPixel({5, top + 1}), (platform::RGBColor{0, 0, 65535}));
  EXPECT_EQ(port.GetPixel({5, top - 2}), platform::kWhite);
  EXPECT_EQ(port.GetPixel({6, top + 1}), platform::kWhite);  // an empty bin has no bar
  counts.fill(0);
  window.DrawHistogram(counts.data());  // all zero: no division by zero, no bars
  // This pixel was blue after the first drawing, so the check also shows that drawing again clears
  // the old bars.
  EXPECT_EQ(port.GetPixel({5, top + 1}), platform::kWhite);
  window.Close();
}

TEST_F(WindowServices, CrossCorrelationCommandShowsTheResult) {
  // The dialog offers the application's image windows.
  auto application = std::make_unique<TQuorvalisApp>();
  gTheApp = application.get();
  const std::vector<TImage*>& shown = CaptureOpenedImages();
  auto* image = new TImage(ImageOf(8, 8, [](long x, long y) { return float((x * 3 + y * 5) % 7); }));
  auto* window = new TImageWindow(platform::MakeRect(0, 0, 8, 8), "pattern", image);
  AnswerOk();
  // The image menu's Cross Correlate, both images preselected as the window's own.
  EXPECT_TRUE(window->HandleCommand(platform::FourChar("ccrl")));
  // Ends the test here if no image was opened, since the lines below index shown[0].
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0]->mName, "Correlation Image");
  // An image correlates with itself best at zero shift, shown at the centre.
  EXPECT_NEAR(shown[0]->Pixels()[4 + 4 * 8], 1.0f, 1e-5f);
  dynamic_cast<TWindow*>(shown[0]->GetWindow())->Close();
  window->Close();
  gTheApp = nullptr;
}

TEST_F(WindowServices, NewImageCommandShowsTheDefaultImage) {
  const std::vector<TImage*>& shown = CaptureOpenedImages();
  AnswerOk();
  // The record is global and may hold values from an earlier use; resetting it keeps the defaults
  // checked below independent of the order of tests.
  gCreateNewImageRec = CreateNewImageRec{};
  CreateNewImage();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0]->mWidth, 512);
  EXPECT_EQ(shown[0]->mName, "untitled");
  EXPECT_FALSE(shown[0]->mIsComplex);
  // Pixel 1234 is column 210 of row 2 (2 × 512 + 210), well inside the image.
  EXPECT_FLOAT_EQ(shown[0]->Pixels()[1234], 1.0f);
  dynamic_cast<TWindow*>(shown[0]->GetWindow())->Close();
}

TEST_F(WindowServices, TheContextMenuOfAComplexImageIsAskedThroughThePlatform) {
  platform::TModalQuestion asked;
  // Set by hand because this test installs its own responder. TearDown then removes it, which
  // matters because it refers to the local variable asked.
  mAnswering = true;
  mResponder = platform::InstallModalResponder([&](const platform::TModalQuestion& q) {
    asked = q;
    // Items count from 1 and the blank entry counts too, so 8 is "Imaginary Part".
    return platform::TModalAnswer{8, 0, {}, 0};
  });
  const std::vector<TImage*>& shown = CaptureOpenedImages();
  TImage image = ComplexImage(4, 4, std::vector<std::complex<float>>(16, {0.0f, 2.0f}));
  image.SetName("wave");
  bool opened = false;
  {
    // The menu's layout stands in for the program's resources during the click only.
    platform_test::TPopUpMenuLayout layout(
        "main", "ComplexDisplay",
        {"Modulus", "Phase", "Intensity", "Real", "Imaginary", "", "Real Part", "Imaginary Part"});
    opened = image.DoMouseRightClick({40, 50}, kPointerTool);
  }

  EXPECT_EQ(asked.kind, platform::QuestionKind::PopUpMenu);
  EXPECT_EQ(asked.layout, "ComplexDisplay");
  EXPECT_EQ(asked.format, 1);
  EXPECT_TRUE(opened);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0]->mName, "Imaginary Part of wave");
  // Each pixel is 0 + 2i, so the real part would give 0 here. The modulus is 2 as well; the name
  // checked above tells those two apart.
  EXPECT_FLOAT_EQ(shown[0]->Pixels()[5], 2.0f);
  dynamic_cast<TWindow*>(shown[0]->GetWindow())->Close();
}
