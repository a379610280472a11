// Where new windows open: the room the palettes leave, and places side by side in it.

#include "platform/FreePlaces.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using platform::MakeRect;
using platform::Point;
using platform::Rect;

TEST(FreePlaces, TheLargestClearRectangleLiesBesideTheObstacles) {
  const Rect screen = MakeRect(0, 0, 1280, 800);
  struct TCase {
    const char* name;
    std::vector<Rect> obstacles;
    Rect clear;
  };
  const TCase cases[] = {
      {"nothing in the way", {}, screen},
      {"obstacles outside the area", {MakeRect(-300, 0, -10, 800), MakeRect(0, 900, 100, 950)}, screen},
      {"a column of palettes on the right",
       {MakeRect(1100, 30, 1280, 200), MakeRect(1100, 210, 1280, 500)},
       MakeRect(0, 0, 1100, 800)},
      // Two strips are left: right of the column (1080 × 700) is larger than below it (1280 × 400).
      {"a bar along the top and a column on the left",
       {MakeRect(0, 0, 1280, 100), MakeRect(0, 100, 200, 400)},
       MakeRect(200, 100, 1280, 800)},
      {"a palette in the middle: the larger side of it", {MakeRect(500, 0, 700, 800)}, MakeRect(700, 0, 1280, 800)},
      {"two equal sides: the leftmost", {MakeRect(600, 0, 680, 800)}, MakeRect(0, 0, 600, 800)},
      {"all covered", {MakeRect(-5, -5, 1300, 900)}, Rect{}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    const Rect clear = platform::LargestClearRect(screen, c.obstacles);
    EXPECT_EQ(clear, c.clear) << clear.left << ", " << clear.top << " – " << clear.right << ", " << clear.bottom;
    for (const Rect& o : c.obstacles) EXPECT_TRUE(platform::SectRect(clear, o).IsEmpty());
  }
}

// Windows opened one after the other lie side by side, in rows, over a window behind them that
// fills the area as well as on a bare area; when the area is full, the next goes where it covers
// least.
TEST(FreePlaces, WindowsOpenSideBySideUntilTheAreaIsFull) {
  const Rect area = MakeRect(150, 40, 1100, 800);  // 950 × 760
  for (const bool behind : {false, true}) {
    SCOPED_TRACE(behind ? "over a window" : "on a bare area");
    std::vector<Rect> open;
    if (behind) open.push_back(MakeRect(100, 20, 1200, 800));
    const std::vector<Point> expected{{150, 40}, {450, 40}, {750, 40}, {150, 360}, {450, 360}, {750, 360}};
    for (const Point& e : expected) {
      const Point at = platform::FreestPlace(area, 300, 320, {}, open).value_or(Point{-1, -1});
      EXPECT_EQ(at, e) << at.h << ", " << at.v;
      open.push_back(MakeRect(at.h, at.v, at.h + 300, at.v + 320));
    }
    // A seventh finds no free place: it covers the least it can of the others.
    const Point seventh = platform::FreestPlace(area, 300, 320, {}, open).value_or(Point{-1, -1});
    const Rect placed = MakeRect(seventh.h, seventh.v, seventh.h + 300, seventh.v + 320);
    EXPECT_TRUE(placed.left >= area.left && placed.top >= area.top && placed.right <= area.right &&
                placed.bottom <= area.bottom);
    // Down in the free strip along the bottom, over 200 rows of the windows above it.
    EXPECT_EQ(placed.top, 480);
  }
}

// Palettes are never covered: the window goes round them, below them on a tall screen, and finds
// no place where only their gaps would hold it.
TEST(FreePlaces, WindowsOpenClearOfThePalettes) {
  const Rect screen = MakeRect(0, 0, 1600, 1200);
  const std::vector<Rect> palettes{MakeRect(0, 20, 90, 240), MakeRect(1050, 20, 1200, 710),
                                   MakeRect(180, 740, 780, 790)};
  const std::vector<Rect> open{MakeRect(180, 50, 960, 700)};
  struct TCase {
    const char* name;
    int width, height;
    std::optional<Point> at;
  };
  const TCase cases[] = {
      {"beside the column: a tenth of the large window counts as none", 300, 300, Point{90, 0}},
      {"too wide there: between the column and the bar below", 800, 300, Point{780, 710}},
      {"too tall beside them: below them", 1000, 400, Point{0, 790}},
      {"larger than any gap", 1500, 1100, std::nullopt},
      {"larger than the screen", 2000, 300, std::nullopt},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<Point> at = platform::FreestPlace(screen, c.width, c.height, palettes, open);
    EXPECT_EQ(at, c.at) << (at ? std::to_string(at->h) + ", " + std::to_string(at->v) : "none");
    if (!at) continue;
    const Rect placed = MakeRect(at->h, at->v, at->h + c.width, at->v + c.height);
    for (const Rect& p : palettes) EXPECT_TRUE(platform::SectRect(placed, p).IsEmpty());
  }
}

}  // namespace
