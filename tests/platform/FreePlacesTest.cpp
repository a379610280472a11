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

// The palettes' frames at the program's first start, as the window manager frames them.
std::vector<Rect> FirstLayoutPalettes() {
  return {MakeRect(1054, 380, 1199, 708), MakeRect(1054, 248, 1176, 369), MakeRect(1054, 20, 1176, 237),
          MakeRect(3, 20, 93, 237),       MakeRect(179, 742, 461, 791),   MakeRect(499, 742, 781, 791)};
}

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
// fills the area as well as on a bare area; when the area is full, the next keeps clear of the
// front ones and hides part of the two oldest rather than all of one.
TEST(FreePlaces, WindowsOpenSideBySideUntilTheAreaIsFull) {
  const Rect area = MakeRect(150, 40, 1100, 800);  // 950 × 760
  for (const bool behind : {false, true}) {
    SCOPED_TRACE(behind ? "over a window" : "on a bare area");
    std::vector<platform::TShownWindow> open;  // front first
    if (behind) open.push_back({{}, MakeRect(100, 20, 1200, 800)});
    const std::vector<Point> expected{{150, 40}, {450, 40}, {750, 40}, {150, 360}, {450, 360}, {750, 360}, {300, 40}};
    for (const Point& e : expected) {
      const Point at = platform::FreestPlace(area, 300, 320, {}, open).value_or(Point{-1, -1});
      EXPECT_EQ(at, e) << at.h << ", " << at.v;
      open.insert(open.begin(), {{}, MakeRect(at.h, at.v, at.h + 300, at.v + 320)});
    }
  }
}

// Five results opened one after the other on the program's first layout, each window as wide as
// its menu bar (722 × 172 with its frame, its title bar and menu bar the top 45 of it, a sixth of its weight) with its
// image below them in the top-left 129 × 122, over a large document window and a small one: no
// window covers a palette, and no image and no title or menu bar is hidden by a window opened
// after it. Counting a window only as far as its image reaches puts later windows over the menu
// bars right of the images; placing each where it covers least, counting a sliver of an image as
// little as a strip of the large window, hides part of the second image.
TEST(FreePlaces, ResultsOpenedInARowLeaveEveryImageAndMenuBarInView) {
  const std::vector<Rect> palettes = FirstLayoutPalettes();
  struct TCase {
    const char* name;
    Rect screen, small;
  };
  const TCase cases[] = {{"1280 × 800", MakeRect(0, 0, 1280, 800), MakeRect(460, 200, 822, 425)},
                         {"1600 × 1200", MakeRect(0, 0, 1600, 1200), MakeRect(620, 333, 982, 558)}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<platform::TShownWindow> shown{{{}, MakeRect(179, 53, 961, 697)}, {{}, c.small}};  // front first
    std::vector<Rect> frames, bars, images;
    for (int k = 0; k < 5; ++k) {
      const std::optional<Point> at = platform::FreestPlace(c.screen, 722, 172, palettes, shown);
      ASSERT_TRUE(at) << "window " << k + 1;
      frames.push_back(MakeRect(at->h, at->v, at->h + 722, at->v + 172));
      bars.push_back(MakeRect(at->h, at->v, at->h + 722, at->v + 45));
      images.push_back(MakeRect(at->h, at->v + 45, at->h + 129, at->v + 167));
      shown.insert(shown.begin(), platform::TShownWindow{bars.back(), images.back(), 1.0 / 6});
      EXPECT_TRUE(platform::SectRect(frames.back(), c.screen) == frames.back()) << "window " << k + 1;
      for (const Rect& p : palettes) EXPECT_TRUE(platform::SectRect(frames.back(), p).IsEmpty()) << "window " << k + 1;
    }
    for (std::size_t i = 0; i < images.size(); ++i)
      for (std::size_t later = i + 1; later < frames.size(); ++later) {
        EXPECT_TRUE(platform::SectRect(images[i], frames[later]).IsEmpty())
            << "image " << i + 1 << " under " << later + 1;
        EXPECT_TRUE(platform::SectRect(bars[i], frames[later]).IsEmpty())
            << "menu bar " << i + 1 << " under " << later + 1;
      }
  }
}

// A report of 802 × 444 with its frame, opened after a small exit wave (an image window, its
// bars a sixth of it) and a large panel of aligned images (its bars half of it) on the first
// layout at 1280 × 800, cannot keep clear of both: it goes over the panel's content, below its
// title and menu bars, rather than over the bars of both (where the covered share of their
// areas puts it).
TEST(FreePlaces, AWindowThatMustCoverAnotherLeavesItsTitleAndMenuBarsInView) {
  const Rect screen = MakeRect(0, 0, 1280, 800);
  const std::vector<Rect> palettes = FirstLayoutPalettes();
  // Front first.
  const std::vector<platform::TShownWindow> open{{MakeRect(332, 252, 1054, 291), MakeRect(332, 291, 1054, 742)},
                                                 {MakeRect(93, 0, 815, 45), MakeRect(93, 45, 126, 76), 1.0 / 6}};
  const std::optional<Point> at = platform::FreestPlace(screen, 802, 444, palettes, open);
  ASSERT_TRUE(at);
  const Rect placed = MakeRect(at->h, at->v, at->h + 802, at->v + 444);
  EXPECT_TRUE(platform::SectRect(placed, screen) == placed);
  for (const Rect& p : palettes) EXPECT_TRUE(platform::SectRect(placed, p).IsEmpty());
  for (const platform::TShownWindow& w : open)
    EXPECT_TRUE(platform::SectRect(placed, w.bars).IsEmpty())
        << "at " << at->h << ", " << at->v << " over the bars at " << w.bars.left << ", " << w.bars.top;
}

// Palettes are never covered: the window goes round them, below them on a tall screen, and finds
// no place where only their gaps would hold it.
TEST(FreePlaces, WindowsOpenClearOfThePalettes) {
  const Rect screen = MakeRect(0, 0, 1600, 1200);
  const std::vector<Rect> palettes{MakeRect(0, 20, 90, 240), MakeRect(1050, 20, 1200, 710),
                                   MakeRect(180, 740, 780, 790)};
  const std::vector<platform::TShownWindow> open{{{}, MakeRect(180, 50, 960, 700)}};
  struct TCase {
    const char* name;
    int width, height;
    std::optional<Point> at;
  };
  const TCase cases[] = {
      {"right of the column, clear of the open window too", 300, 300, Point{1200, 0}},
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

// A window that no gap between the palettes holds goes where they cover least of it, of equal
// places the highest, then the leftmost: the same place a search of every position finds, on
// both screens with the program's first layout of palettes, and in a gap only a little too narrow.
TEST(FreePlaces, AWindowNoGapHoldsGoesWhereThePalettesCoverLeast) {
  const std::vector<Rect> firstLayout = FirstLayoutPalettes();
  struct TCase {
    const char* name;
    Rect screen;
    std::vector<Rect> palettes;
    int width, height;
  };
  const TCase cases[] = {
      {"973 × 774 on 1600 × 1200", MakeRect(0, 0, 1600, 1200), firstLayout, 973, 774},
      {"1051 × 752 on 1600 × 1200", MakeRect(0, 0, 1600, 1200), firstLayout, 1051, 752},
      {"973 × 774 on 1280 × 800", MakeRect(0, 0, 1280, 800), firstLayout, 973, 774},
      {"as wide as the screen", MakeRect(0, 0, 1280, 800), firstLayout, 1280, 300},
      // Every place between two columns covers 15000: the leftmost.
      {"equal places", MakeRect(0, 0, 1000, 600), {MakeRect(0, 0, 100, 100), MakeRect(900, 0, 1000, 100)}, 950, 600},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    const auto cover = [&](int h, int v) {
      long covered = 0;
      for (const Rect& p : c.palettes) {
        const Rect met = platform::SectRect(MakeRect(h, v, h + c.width, v + c.height), p);
        if (!met.IsEmpty()) covered += long(met.Width()) * met.Height();
      }
      return covered;
    };
    Point least{-1, -1};
    for (int v = c.screen.top; v + c.height <= c.screen.bottom; ++v)
      for (int h = c.screen.left; h + c.width <= c.screen.right; ++h)
        if (least.h < 0 || cover(h, v) < cover(least.h, least.v)) least = {h, v};
    const Point at = platform::LeastCoveredPlace(c.screen, c.width, c.height, c.palettes);
    EXPECT_EQ(at, least) << at.h << ", " << at.v << " covers " << cover(at.h, at.v) << ", not "
                         << cover(least.h, least.v);
  }
  // Larger than the screen: its top-left corner.
  EXPECT_EQ(platform::LeastCoveredPlace(MakeRect(10, 20, 1280, 800), 1400, 300, firstLayout), (Point{10, 20}));
}

}  // namespace
