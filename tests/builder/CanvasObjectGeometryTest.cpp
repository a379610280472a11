// Where a press takes a line annotation, a guide and a guide-ruler strip. The sloping cases are
// worked by hand from the rule: the point halfway between the press's row and the line's row at
// its column, truncated, and the line's column there; a hit within a squared distance of 5.

#include <gtest/gtest.h>

#include <array>

#include "builder/CanvasObjectGeometry.h"

namespace qrvs::builder {
namespace {

using platform::MakeRect;
using platform::Point;

TLineShape Line(Point a, Point b) {
  TLineShape line;
  line.start = a;
  line.end = b;
  ClassifyLine(line);
  return line;
}

TEST(LineAnnotationGeometry, EndsClassifyTheLine) {
  const TLineShape sloping = Line({10, 10}, {30, 20});
  EXPECT_FALSE(sloping.isVertical || sloping.isHorizontal);
  EXPECT_FLOAT_EQ(sloping.slope, 0.5f);
  EXPECT_FLOAT_EQ(sloping.intercept, 5.0f);  // 20 − 0.5 · 30
  EXPECT_TRUE(Line({10, 10}, {10, 40}).isVertical);
  EXPECT_TRUE(Line({10, 10}, {40, 10}).isHorizontal);
  // No length: counted as vertical, not as both.
  const TLineShape dot = Line({5, 5}, {5, 5});
  EXPECT_TRUE(dot.isVertical);
  EXPECT_FALSE(dot.isHorizontal);
}

TEST(LineAnnotationGeometry, HitsAcrossAndAlongTheLine) {
  struct Case {
    Point a, b, p;
    bool hit;
  };
  const std::array<Case, 24> cases{{
      // Horizontal: one pixel either side, from end to end.
      {{10, 20}, {30, 20}, {10, 19}, true},
      {{10, 20}, {30, 20}, {20, 21}, true},
      {{10, 20}, {30, 20}, {20, 22}, false},
      {{10, 20}, {30, 20}, {20, 18}, false},
      {{30, 20}, {10, 20}, {9, 20}, false},
      {{30, 20}, {10, 20}, {31, 20}, false},
      // Vertical, drawn upward.
      {{40, 80}, {40, 50}, {41, 65}, true},
      {{40, 80}, {40, 50}, {39, 50}, true},
      {{40, 80}, {40, 50}, {42, 65}, false},
      {{40, 80}, {40, 50}, {40, 81}, false},
      // 45°: (23, 20) is at squared distance 4 + 1, (24, 20) at 4 + 4.
      {{10, 10}, {30, 30}, {20, 20}, true},
      {{10, 10}, {30, 30}, {22, 20}, true},
      {{10, 10}, {30, 30}, {23, 20}, true},
      {{10, 10}, {30, 30}, {24, 20}, false},
      {{10, 10}, {30, 30}, {20, 23}, true},
      {{10, 10}, {30, 30}, {20, 24}, false},
      // Never past the ends, even on the line's own continuation.
      {{10, 10}, {30, 30}, {30, 30}, true},
      {{10, 10}, {30, 30}, {31, 31}, false},
      {{10, 10}, {30, 30}, {9, 9}, false},
      // Falling to the right, slope −2: at h = 20 the line is at v = 40.
      {{10, 60}, {30, 20}, {20, 40}, true},
      {{10, 60}, {30, 20}, {21, 40}, true},   // halfway row 39, column 20.5 → 20: 1 + 1
      {{10, 60}, {30, 20}, {23, 40}, false},  // halfway row 37, column 21.5 → 21: 4 + 9
      // A shallow line (slope 1/4): one row off is a hit, two rows off not.
      {{0, 0}, {40, 10}, {20, 6}, true},
      {{0, 0}, {40, 10}, {20, 7}, false},
  }};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "(" << c.a.h << "," << c.a.v << ")-(" << c.b.h << "," << c.b.v << ") at ("
                                    << c.p.h << "," << c.p.v << ")");
    EXPECT_EQ(LineHit(Line(c.a, c.b), c.p), c.hit);
  }
}

TEST(LineAnnotationGeometry, AMovedLineIsHitOnlyAtItsNewPlace) {
  TLineShape line = Line({100, 100}, {160, 130});
  ASSERT_TRUE(LineHit(line, {130, 115}));
  OffsetLine(line, 40, 50);
  EXPECT_FALSE(LineHit(line, {130, 115}));
  EXPECT_TRUE(LineHit(line, {170, 165}));
  EXPECT_FLOAT_EQ(line.slope, 0.5f);
  EXPECT_FLOAT_EQ(line.intercept, 180.0f - 0.5f * 200.0f);
  EXPECT_EQ(LineRect(line), MakeRect(140, 150, 201, 181));
}

TEST(GuideGeometry, HitRectanglesStopShortOfTheStripsOnlyForVerticalGuides) {
  const platform::Rect port = MakeRect(0, 0, 400, 300);
  struct Case {
    GuideOrientation o;
    Point p;
    bool hit;
  };
  const std::array<Case, 12> cases{{
      {GuideOrientation::kVerticalGuide, {97, 50}, true},
      {GuideOrientation::kVerticalGuide, {102, 50}, true},
      {GuideOrientation::kVerticalGuide, {103, 50}, false},
      {GuideOrientation::kVerticalGuide, {96, 50}, false},
      {GuideOrientation::kVerticalGuide, {100, 7}, false},
      {GuideOrientation::kVerticalGuide, {100, 8}, true},
      {GuideOrientation::kVerticalGuide, {100, 284}, true},
      {GuideOrientation::kVerticalGuide, {100, 285}, false},
      {GuideOrientation::kHorizontalGuide, {0, 47}, true},
      {GuideOrientation::kHorizontalGuide, {399, 52}, true},
      {GuideOrientation::kHorizontalGuide, {10, 53}, false},
      {GuideOrientation::kHorizontalGuide, {10, 46}, false},
  }};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << static_cast<int>(c.o) << " at (" << c.p.h << "," << c.p.v << ")");
    EXPECT_EQ(GuideHitRect(c.o, 100, 50, port).Contains(c.p), c.hit);
  }
  EXPECT_EQ(GuideLineRect(GuideOrientation::kVerticalGuide, 100, 50, port), MakeRect(100, 0, 101, 300));
  EXPECT_EQ(GuideLineRect(GuideOrientation::kHorizontalGuide, 100, 50, port), MakeRect(0, 50, 400, 51));
}

TEST(GuideGeometry, TheRulerStripAnswersPartOneInsideAndDrawsOnlyWholeOrIndicator) {
  const platform::Rect strip = MakeRect(0, 0, 401, 6);
  EXPECT_EQ(GuideControlPart(strip, {0, 0}), 1);
  EXPECT_EQ(GuideControlPart(strip, {400, 5}), 1);
  EXPECT_EQ(GuideControlPart(strip, {401, 5}), 0);
  EXPECT_EQ(GuideControlPart(strip, {10, 6}), 0);
  EXPECT_TRUE(GuideControlPartDrawn(0));
  EXPECT_TRUE(GuideControlPartDrawn(129));
  EXPECT_FALSE(GuideControlPartDrawn(1));
  EXPECT_FALSE(GuideControlPartDrawn(128));
}

}  // namespace
}  // namespace qrvs::builder
