// The window's choice of size and magnification, checked on a screen of a given size.

#include "imagewindow/ImageWindowGeometry.h"

#include "app/ui/TWindow.h"
#include "platform/ui/PlatformWindow.h"

#include <gtest/gtest.h>

namespace {

using imagewindow::TWindowFit;
using platform::MakeRect;

struct FitCase {
  const char* name;
  int W, H;
  double m;
  int screenWidth, screenHeight;
  TWindowFit expected;
};

void ExpectFit(const TWindowFit& fit, const TWindowFit& expected) {
  EXPECT_EQ(fit.width, expected.width);
  EXPECT_EQ(fit.height, expected.height);
  EXPECT_NEAR(fit.magnification, expected.magnification, 1e-6);
}

TEST(ImageWindowGeometry, ZoomBoxFitsTheScreenAndTheMinimumSide) {
  const FitCase cases[] = {
      // Too tall for 1440 × 900: 800 high, the width follows the aspect but stays at least 16, and
      // m is the mean of the two sides' scales, (16/20 + 800/2000)/2.
      {"tall and narrow", 20, 2000, 1.0, 1440, 900, {16, 800, 0.6}},
      {"tiny: both sides 16", 10, 10, 1.0, 1440, 900, {16, 16, 1.6}},
      {"within 0.001 of 1 becomes 1", 100, 100, 0.9995, 1440, 900, {100, 100, 1.0}},
      {"fits: unchanged", 500, 400, 1.0, 1440, 900, {500, 400, 1.0}},
      {"zoomed image too wide", 1000, 100, 2.0, 1440, 900, {1340, 134, (1340.0 / 1000 + 134.0 / 100) / 2}},
  };
  for (const FitCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The window is fitted within the screen less margins of 100.
    ExpectFit(imagewindow::ZoomOutFitWithin(c.W, c.H, c.m, c.screenWidth - 100, c.screenHeight - 100), c.expected);
  }
  // The zoomed image of the tall case: [20 · 0.6] by [2000 · 0.6].
  EXPECT_EQ(imagewindow::ZoomedImageRect(20, 2000, 0.6, 0, 0), MakeRect(0, 0, 12, 1200));
}

// A window opens on a small image magnified, its aspect kept, until the shorter side is 64 or the
// room stops it, so that every row shows at a size one can see; a larger image opens as it is,
// and one too large for the room is fitted as by the zoom box. Each shows the image whole.
TEST(ImageWindowGeometry, ASmallImageOpensMagnifiedAndWhole) {
  const FitCase cases[] = {
      {"64 × 16: four times", 64, 16, 1.0, 959, 698, {256, 64, 4.0}},
      {"11 × 1: each pixel 64 square", 11, 1, 1.0, 959, 698, {704, 64, 64.0}},
      {"a strip stops at the room's width", 200, 8, 1.0, 959, 698, {959, 38, 959.0 / 200}},
      {"10 × 10 at half size", 10, 10, 0.5, 959, 698, {64, 64, 6.4}},
      {"64 × 64: as it is", 64, 64, 1.0, 959, 698, {64, 64, 1.0}},
      {"too tall for the room", 20, 2000, 1.0, 1340, 800, {16, 800, 0.6}},
  };
  for (const FitCase& c : cases) {
    SCOPED_TRACE(c.name);
    const TWindowFit fit = imagewindow::OpeningFitWithin(c.W, c.H, c.m, c.screenWidth, c.screenHeight);
    ExpectFit(fit, c.expected);
    if (c.H * fit.magnification <= c.screenHeight) {
      const platform::Rect image = imagewindow::ZoomedImageRect(c.W, c.H, fit.magnification, 0, 0);
      EXPECT_LE(image.Width(), fit.width);
      EXPECT_LE(image.Height(), fit.height);
    }
  }
}

TEST(ImageWindowGeometry, IdealSizeTakesTheScaleOfTheBindingSide) {
  ExpectFit(imagewindow::IdealSizeFit(1000, 2000, 1.0, 1440, 900), {390, 780, 0.39});
  // Both sides too short: the width first (16, m 2), then the height (16, m 4), each other side
  // following the aspect of the start.
  ExpectFit(imagewindow::IdealSizeFit(8, 4, 1.0, 1440, 900), {32, 16, 4.0});
}

TEST(ImageWindowGeometry, GrowingBeyondTheImageZoomsToFitShrinkingCrops) {
  // 100 × 100 grown from 300 × 300 to 500 × 400: m = min(400/100, 500/100).
  const auto fit = imagewindow::SizeWindowFit(100, 100, 100, 100, 500, 400);
  ASSERT_TRUE(fit);
  ExpectFit(*fit, {400, 400, 4.0});
  EXPECT_FALSE(imagewindow::SizeWindowFit(100, 100, 100, 100, 80, 400));
}

TEST(ImageWindowGeometry, ZoomInShrinksToTheZoomedImage) {
  ExpectFit(imagewindow::ZoomInFit(100, 50, 2.0, 600, 300, 1440, 900), {200, 100, 2.0});
  // A window wider than the screen allows: the width is bound, the height follows.
  ExpectFit(imagewindow::ZoomInFit(1000, 500, 2.0, 1500, 800, 1440, 900), {1320, 660, 660.0 / 500});
}

TEST(ImageWindowGeometry, WindowToImageRoundsHalvesAwayFromZero) {
  TWindow window(platform::TWindowSpec{});
  window.SetZoomAndPan(2.0, 5.0, 5.0);
  platform::Point p{15, 7};
  window.ScreenToObject(p);
  EXPECT_EQ(p, (platform::Point{5, 1}));
  platform::Point q{5, 1};
  window.ObjectToScreen(q);
  EXPECT_EQ(q, (platform::Point{15, 7}));
}

}  // namespace
