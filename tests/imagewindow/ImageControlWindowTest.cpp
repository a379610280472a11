// The Image Control palette: the transfer line, the sliders, choosing limits in the histogram,
// turning the lookup table, and forgetting an image that goes away.

#include "ImageWindowTestSupport.h"

#include "app/ui/TImageControlWindow.h"
#include "platform/ui/ShownPixels.h"

#include <algorithm>
#include <memory>
#include <numbers>
#include <vector>

#include <unistd.h>

namespace {

using namespace imagewindow_test;
using platform::FourChar;

TEST(TransferLine, EndsClipToTheUnitSquare) {
  struct Case {
    float c, b;
    TTransferLine expected;
  };
  const Case cases[] = {
      {1.0f, 0.5f, {0, 0, 1, 1}},        // neutral: corner to corner
      {1.0f, 0.75f, {0, 0.5f, 0.5f, 1}}, // brighter: starts at f(0) = 0.5, saturates at x = 0.5
      {2.0f, 0.5f, {0.25f, 0, 0.75f, 1}},  // y = 2x − 0.5
      {-1.0f, 0.5f, {0, 1, 1, 0}},       // inverted
      {0.0f, 0.3f, {0, 0.3f, 1, 0.3f}},  // flat
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.c << " " << c.b);
    const TTransferLine t = TransferLineOf(c.c, c.b);
    EXPECT_NEAR(t.x1, c.expected.x1, 1e-6);
    EXPECT_NEAR(t.y1, c.expected.y1, 1e-6);
    EXPECT_NEAR(t.x2, c.expected.x2, 1e-6);
    EXPECT_NEAR(t.y2, c.expected.y2, 1e-6);
  }
}

class ImageControl : public ImageWindows {
protected:
  void SetUp() override {
    ImageWindows::SetUp();
    mControl = new TImageControlWindow;
    gImageControlWindow = mControl;
  }
  void TearDown() override {
    DeleteWindow(mControl);
    ImageWindows::TearDown();
  }
  TImageControlWindow* mControl = nullptr;
};

TEST_F(ImageControl, ShowsTheFrontImageAndFollowsTheSliders) {
  TImageWindow* window = Open(32, 32, [](long x, long y) { return float(x + y); });
  TImage* image = window->Image();
  ASSERT_EQ(mControl->Image(), image);
  EXPECT_EQ(mControl->dataMax, 62.0f);
  EXPECT_EQ(mControl->GetControlValue(6), 45);  // contrast 1: a slope of 45°
  EXPECT_EQ(mControl->GetControlValue(7), 50);

  mControl->SetControlValue(6, 60);
  mControl->HandleCommand(FourChar("cont"));
  EXPECT_NEAR(image->mContrast, std::tan(60 * std::numbers::pi_v<float> / 180), 1e-5);
  mControl->SetControlValue(6, 45);
  mControl->HandleCommand(FourChar("cont"));
  mControl->HandleCommand(FourChar("nvrt"));
  EXPECT_FLOAT_EQ(image->mContrast, -1.0f);
  EXPECT_EQ(mControl->GetControlValue(6), 45);
  mControl->SetControlValue(7, 75);
  mControl->HandleCommand(FourChar("brit"));
  EXPECT_FLOAT_EQ(image->mBrightness, 0.75f);
  // The image's lookup table follows: inverted, the lowest grey shows the brightest entry.
  EXPECT_LT(image->mLut[0], image->mLut[127]);
}

TEST_F(ImageControl, HistogramBandsNarrowTheLimitsWithinTheOldOnes) {
  TImageWindow* window = Open(32, 32, [](long x, long) { return float(x); });
  mControl->DrawImageDisplaySettings(window->Image(), true);
  mControl->blackLimit = 0;
  mControl->whiteLimit = 100;
  const Rect h = mControl->histogramRect;
  mControl->ChooseLimits(h.left + 10, h.left + 14);  // 4 pixels: nothing
  EXPECT_EQ(mControl->blackLimit, 0.0f);
  EXPECT_EQ(mControl->whiteLimit, 100.0f);
  // The middle half of the box halves the range about its centre.
  mControl->ChooseLimits(h.left + h.Width() / 4, h.left + 3 * h.Width() / 4);
  EXPECT_FLOAT_EQ(mControl->blackLimit, 25.0f);
  EXPECT_FLOAT_EQ(mControl->whiteLimit, 75.0f);
  EXPECT_FLOAT_EQ(window->Image()->mBlackLimit, 25.0f);
}

// Set B/W takes the limits only from fields whose whole text is a number: "1e" is not 1, nor
// "0,5" 0; the refused field is said and selected, and the image keeps its limits.
TEST_F(ImageControl, SetLimitsRefusesFieldsThatAreNoNumber) {
  TImageWindow* window = Open(32, 32, [](long x, long) { return float(x); });
  mControl->DrawImageDisplaySettings(window->Image(), true);
  qrvs::test_support::CapturedMessages captured;
  const char* const limits = "The black and white limits must be numbers";
  const struct {
    int field;
    const char* typed;
    const char* message;
  } cases[] = {
      {8, "1e", "\"1e\" is not a number"},
      {9, "0,5", "\"0,5\" is not a number: type a decimal point (0.5)"},
      {8, "", limits},
      {9, "1e39", limits},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    mControl->SetDialogItemText(8, "2");
    mControl->SetDialogItemText(9, "20");
    mControl->HandleCommand(FourChar("stbw"));
    mControl->SetDialogItemText(c.field, c.typed);
    captured.messages.clear();
    mControl->HandleCommand(FourChar("stbw"));
    EXPECT_EQ(captured.messages, std::vector<std::string>{c.message});
    EXPECT_EQ(mControl->PlatformWindow()->FocusedControl(), c.field);
    EXPECT_EQ(window->Image()->mBlackLimit, 2.0f);
    EXPECT_EQ(window->Image()->mWhiteLimit, 20.0f);
  }
}

TEST_F(ImageControl, LookupTableTurnsBothWays) {
  TImageWindow* window = Open(16, 16, [](long x, long) { return float(x); });
  mControl->DrawImageDisplaySettings(window->Image(), true);
  const std::array<std::int32_t, 256> before = window->Image()->mLut;
  mControl->RotateLut(-3);
  // Grey i takes the old value of grey (i − 3) wrapped into 0 … 127.
  for (int i = 0; i < gNumGrays; ++i)
    EXPECT_EQ(window->Image()->mLut[static_cast<std::size_t>(i)], before[static_cast<std::size_t>((i - 3 + gNumGrays) % gNumGrays)]);
  mControl->RotateLut(3);
  EXPECT_TRUE(std::equal(before.begin(), before.begin() + gNumGrays, window->Image()->mLut.begin()));
}

TEST_F(ImageControl, TheShownImageGoingAwayResetsThePalette) {
  TImageWindow* window = Open(16, 16, [](long x, long) { return float(x); });
  mControl->blackLimit = 3;
  const float white = mControl->whiteLimit;
  mControl->DrawImageDisplaySettings(window->Image(), false);  // already shown: nothing
  EXPECT_EQ(mControl->blackLimit, 3.0f);
  EXPECT_EQ(mControl->whiteLimit, white);
  DeleteWindow(window);
  Forget(window);
  EXPECT_EQ(mControl->Image(), nullptr);
  EXPECT_EQ(mControl->blackLimit, 0.0f);
  EXPECT_EQ(mControl->whiteLimit, 255.0f);
  EXPECT_EQ(mControl->contrast, 1.0f);
}

}  // namespace

// A palette that another window covered shows the same pixels on the screen once that window
// closes: everything uncovered is drawn again (under a real X server, where nothing keeps a
// covered window's pixels for it).
TEST_F(ImageControl, UncoveredPaletteIsDrawnAgain) {
  TImageWindow* window = Open(64, 64, [](long x, long y) { return float(x + y); });
  platform::TPlatformWindow& palette = *mControl->PlatformWindow();
  palette.Show();
  mControl->DrawImageDisplaySettings(window->Image(), true);
  auto settle = [] {
    for (int k = 0; k < 10; ++k) {
      platform::DeliverPostedEvents();
      usleep(20000);
    }
  };
  settle();
  const Rect b = palette.Bounds();
  auto shown = [&] {
    std::vector<platform::RGBColor> pixels;
    for (int y = 2; y < b.Height(); y += 7)
      for (int x = 2; x < b.Width(); x += 7) pixels.push_back(platform::ShownPixel(palette, {x, y}).value_or(platform::RGBColor{}));
    return pixels;
  };
  const std::vector<platform::RGBColor> before = shown();
  TImageWindow* cover = Open(400, 400, [](long x, long y) { return float((x * y) % 5); }, "cover");
  cover->PlatformWindow()->SetBounds(MakeRect(b.left - 20, b.top - 20, b.left + 400, b.top + 400));
  cover->Select();
  settle();
  cover->Image()->mModified = false;
  platform::SendCommandToWindow(*cover->PlatformWindow(), FourChar("clos"));
  Forget(cover);
  settle();
  const std::vector<platform::RGBColor> after = shown();
  ASSERT_EQ(before.size(), after.size());
  long differing = 0;
  for (std::size_t i = 0; i < before.size(); ++i) differing += !(before[i] == after[i]);
  EXPECT_EQ(differing, 0) << "of " << before.size() << " sampled pixels";
}
