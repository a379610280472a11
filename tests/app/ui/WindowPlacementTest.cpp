/*
 * Checks the two placement functions against a 1024 by 768 screen. PlaceFloatingWindow takes the
 * size from the caller and corrects only the position, while PlaceDisplayWindow keeps the position
 * and limits the size. Both work on plain values, so no window is opened.
 */
#include <gtest/gtest.h>

#include "app/ui/WindowPlacement.h"

namespace {

constexpr int kScreenWidth = 1024;
constexpr int kScreenHeight = 768;

TEST(WindowPlacement, FloatingWindowsComeBackOnScreen) {
  struct TCase {
    const char* what;
    // Rect fields run top, left, bottom, right, and only the saved top and left count. A saved top
    // of 900 with height 303 becomes 768 - 303 = 465.
    platform::Rect saved;
    int width, height;
    bool mayLeaveScreen;
    platform::Rect expected;
  };
  const TCase cases[] = {
      {"left of the screen and under the menu bar", {10, -50, 0, 0}, 280, 28, false,
       {38, 0, 66, 280}},
      {"top 37 is still under the menu bar", {37, 5, 0, 0}, 280, 28, false, {38, 5, 66, 285}},
      {"right of the screen edge", {100, 2000, 0, 0}, 280, 28, false, {100, 744, 128, 1024}},
      {"below the screen", {900, 10, 0, 0}, 120, 303, false, {465, 10, 768, 130}},
      {"saved size is ignored", {200, 300, 999, 999}, 120, 100, false, {200, 300, 300, 420}},
      {"tool palette may hang off the right", {100, 2000, 0, 0}, 24, 288, true,
       {100, 2000, 388, 2024}},
      {"tool palette still kept below the menu bar", {-5, -5, 0, 0}, 24, 288, true,
       {38, 0, 326, 24}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(PlaceFloatingWindow(c.saved, c.width, c.height, kScreenWidth, kScreenHeight,
                                  c.mayLeaveScreen),
              c.expected);
  }
}

TEST(WindowPlacement, DisplayWindowIsAtLeast128AndAtMostTheScreenLessThePalettes) {
  EXPECT_EQ(PlaceDisplayWindow({60, 150, 110, 200}, kScreenWidth, kScreenHeight),
            (platform::Rect{60, 150, 188, 278}));
  // The height of 2960 is cut to 768 - 66 = 702 and the width of 3870 to 1024 - 120 = 904, while
  // the corner stays put.
  EXPECT_EQ(PlaceDisplayWindow({40, 130, 3000, 4000}, kScreenWidth, kScreenHeight),
            (platform::Rect{40, 130, 40 + 768 - 66, 130 + 1024 - 120}));
  EXPECT_EQ(PlaceDisplayWindow({50, 140, 550, 740}, kScreenWidth, kScreenHeight),
            (platform::Rect{50, 140, 550, 740}));
}

}  // namespace
