// The printed page's layout: the view centred, the axis box's corners, the zone label's range.

#include <gtest/gtest.h>

#include "builder/PrintLayout.h"

namespace qrvs::builder {
namespace {

using platform::MakeRect;
using platform::Point;

TEST(PrintLayoutTest, ViewIsCentredWithHalvesTruncatedTowardZero) {
  struct Case {
    platform::Rect source, page, expected;
  };
  const Case cases[] = {
      {MakeRect(10, 20, 110, 70), MakeRect(0, 0, 540, 770), MakeRect(220, 360, 320, 410)},
      {MakeRect(0, 0, 101, 51), MakeRect(0, 0, 540, 770), MakeRect(219, 359, 320, 410)},
      // Larger than the page: a negative offset, (540 − 601) / 2 = −30, the page cutting it.
      {MakeRect(5, 5, 606, 805), MakeRect(0, 0, 540, 770), MakeRect(-30, -15, 571, 785)},
  };
  for (const Case& c : cases) EXPECT_EQ(PrintedRect(c.source, c.page), c.expected);
}

TEST(PrintLayoutTest, AxisBoxOfACubicIdentity) {
  // a = b = c along screen x, y, z at s pixels per cell edge, with an offset that must not count.
  const float s = 32.0f;
  TMatrix m(0.0f);
  m.m[0][0] = m.m[1][1] = m.m[2][2] = s;
  m.m[0][3] = 123;
  m.m[1][3] = -45;
  // k = min(0.1·480, 0.1·640) / s, so k·s = 48: a = (48, 0), b = (0, 48), c seen end on; the
  // centre (24, 24) moved to (640 / 8, 7·480 / 8) = (80, 420).
  const auto corners = AxisOutlineCorners(m, 640, 480);
  const Point o{56, 396}, a{104, 396}, b{56, 444}, ab{104, 444};
  const std::array<Point, 8> expected{o, a, b, o, ab, a, b, ab};
  EXPECT_EQ(corners, expected);
}

TEST(PrintLayoutTest, AxisBoxOfATiltedMatrix) {
  // Rows (10, −5, 0), (0, 8, 6): dA = 15, dB = 14, k = min(48, 64) / 15 = 3.2; a = (32, 0),
  // b = trunc(−16, 25.6) = (−16, 25), c = trunc(0, 19.2) = (0, 19); centre near(8, 22.4) =
  // (8, 22), shift (80 − 8, 420 − 22) = (72, 398).
  TMatrix m(0.0f);
  m.m[0][0] = 10, m.m[0][1] = -5;
  m.m[1][1] = 8, m.m[1][2] = 6;
  m.m[2][2] = 1;
  const auto corners = AxisOutlineCorners(m, 640, 480);
  const std::array<Point, 8> expected{Point{72, 398}, Point{104, 398}, Point{56, 423}, Point{72, 417},
                                      Point{88, 423}, Point{104, 417}, Point{56, 442}, Point{88, 442}};
  EXPECT_EQ(corners, expected);
}

TEST(PrintLayoutTest, ZoneLabelOnlyWithinThreeDigits) {
  EXPECT_EQ(PrintZoneText(1, 1, 0), "Zone: 1 1 0");
  EXPECT_EQ(PrintZoneText(2.7f, -3.9f, 0), "Zone: 2 -3 0");
  EXPECT_EQ(PrintZoneText(999, -999, 999.9f), "Zone: 999 -999 999");
  for (const auto& [u, v, w] : {std::array<float, 3>{1000, 0, 0}, {0, -1000, 1}, {1, 1, 12345}})
    EXPECT_FALSE(PrintZoneText(u, v, w)) << u << " " << v << " " << w;
}

}  // namespace
}  // namespace qrvs::builder
