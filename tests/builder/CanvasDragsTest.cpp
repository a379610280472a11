// The canvas drags' arithmetic: the quarter-interval repeat across the clock's wrap, the guide
// ruler's reach, the background picture's handles and steps, the grow box's limits, and the light
// widget's geometry against the circle it is built from.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "builder/CanvasDrags.h"
#include "builder/Lighting.h"

namespace qrvs::builder::test {
namespace {

using platform::MakeRect;
using platform::Point;

TEST(CanvasDrags, QuickRepeatIsAQuarterOfTheDoubleClickInterval) {
  EXPECT_TRUE(IsQuickRepeat(1006, 1000, 30));   // 6 < 7
  EXPECT_FALSE(IsQuickRepeat(1007, 1000, 30));  // 7 is not less than 30/4
  // Across the wrap of the 32-bit tick count the gap is still 4.
  const std::uint32_t last = std::numeric_limits<std::uint32_t>::max() - 1;
  EXPECT_TRUE(IsQuickRepeat(2, last, 30));
}

TEST(CanvasDrags, GuideRulerVerticalLineWinsWhereBothAreNear) {
  TGuideRuler ruler;
  ruler.visible = true;
  ruler.h = 10;
  ruler.v = -20;
  const platform::Rect area = MakeRect(0, 0, 400, 300);  // lines at h 210, v 130
  struct TCase {
    Point p;
    bool hit;
    int line;
  };
  for (const TCase& c : {TCase{{213, 10}, true, 0}, TCase{{214, 10}, false, 0}, TCase{{207, 10}, true, 0},
                         TCase{{50, 127}, true, 1}, TCase{{50, 126}, false, 0}, TCase{{212, 131}, true, 0}}) {
    ruler.lastGrabbed = -1;
    EXPECT_EQ(InGuideRuler(ruler, area, c.p), c.hit) << c.p.h << "," << c.p.v;
    if (c.hit) {
      EXPECT_EQ(ruler.lastGrabbed, c.line) << c.p.h << "," << c.p.v;
    }
  }
  ruler.visible = false;
  EXPECT_FALSE(InGuideRuler(ruler, area, {210, 130}));
}

TEST(CanvasDrags, PictureHandlesInTheirOrder) {
  const platform::Rect r = MakeRect(100, 100, 200, 160);
  struct TCase {
    Point p;
    TPictureGrip grip;
  };
  for (const TCase& c : {TCase{{100, 100}, TPictureGrip::kTopLeft}, TCase{{107, 107}, TPictureGrip::kTopLeft},
                         TCase{{108, 107}, TPictureGrip::kMove}, TCase{{192, 156}, TPictureGrip::kBottomRight},
                         // The bottom-right handle is only 4 rows high.
                         TCase{{195, 155}, TPictureGrip::kMove}, TCase{{100, 152}, TPictureGrip::kBottomLeft},
                         TCase{{199, 100}, TPictureGrip::kTopRight}, TCase{{150, 130}, TPictureGrip::kMove}})
    EXPECT_EQ(PictureGripAt(r, c.p), c.grip) << c.p.h << "," << c.p.v;
}

TEST(CanvasDrags, PictureStepsFollowTheirHandlesDiagonal) {
  const platform::Rect start = MakeRect(100, 100, 200, 160);
  const double q = 100.0 / 60;
  struct TCase {
    TPictureGrip grip;
    int dh, dv;
    platform::Rect after;
  };
  for (const TCase& c : {
           // Outwards on each diagonal: 10 rows more on both sides, 33 columns more about 150.
           TCase{TPictureGrip::kTopLeft, -4, -10, MakeRect(84, 90, 217, 170)},
           TCase{TPictureGrip::kBottomRight, 10, 3, MakeRect(84, 90, 217, 170)},
           TCase{TPictureGrip::kBottomLeft, -10, 10, MakeRect(84, 90, 217, 170)},
           TCase{TPictureGrip::kTopRight, 10, -10, MakeRect(84, 90, 217, 170)},
           // Inwards from the top left shrinks it.
           TCase{TPictureGrip::kTopLeft, 6, 6, MakeRect(110, 106, 190, 154)},
           // Across a handle's diagonal: nothing.
           TCase{TPictureGrip::kTopLeft, 10, -10, start},
           TCase{TPictureGrip::kBottomLeft, 5, 5, start},
           TCase{TPictureGrip::kTopLeft, 0, 0, start},
           TCase{TPictureGrip::kMove, -3, 4, MakeRect(97, 104, 197, 164)},
       }) {
    TBackgroundPlacement b;
    b.rect = start;
    const bool changed = DragPictureStep(b, c.grip, 150, q, c.dh, c.dv);
    EXPECT_EQ(b.rect, c.after) << int(c.grip) << " " << c.dh << "," << c.dv;
    EXPECT_EQ(changed, !(c.after == start)) << int(c.grip) << " " << c.dh << "," << c.dv;
  }
  // Pulled past its middle it keeps 8 rows about the middle, never turned over.
  TBackgroundPlacement b;
  b.rect = start;
  DragPictureStep(b, TPictureGrip::kTopLeft, 150, q, 50, 50);
  EXPECT_EQ(b.rect, MakeRect(144, 126, 157, 134));  // left = near(150 − 6.5)
}

TEST(CanvasDrags, MagnifierFactors) {
  EXPECT_DOUBLE_EQ(MagnifyFactor(false, false), 1.1);
  EXPECT_DOUBLE_EQ(MagnifyFactor(true, false), 2.0);
  EXPECT_DOUBLE_EQ(MagnifyFactor(false, true), 1 / 1.1);
  EXPECT_DOUBLE_EQ(MagnifyFactor(true, true), 0.5);
}

TEST(CanvasDrags, GrowBoxLimits) {
  const platform::Rect screen = MakeRect(0, 0, 1280, 1024);
  EXPECT_EQ(GrownCanvasSize(500, 400, 40, 30, screen), (Point{540, 430}));
  EXPECT_EQ(GrownCanvasSize(500, 400, -450, -390, screen), (Point{80, 80}));
  EXPECT_EQ(GrownCanvasSize(500, 400, 2000, 2000, screen), (Point{1280, 1004}));
  EXPECT_EQ(CentredPicture(MakeRect(0, 0, 100, 60), 513, 401), MakeRect(206, 170, 306, 230));
}

// ---- Light widget ----------------------------------------------------------------------------------

TEST(LightWidgetGeometry, StartLightPutsTheCentreBelowLeftOfTheClick) {
  const auto w = LightWidgetAt(TLight{1, 1, 3}, {200, 200}, 512, 417);
  ASSERT_TRUE(w);
  EXPECT_NEAR(w->k, 24.12, 0.005);
  EXPECT_EQ(w->centre, (Point{175, 224}));
  // The disk must lie 30 pixels inside: 29 < centre ≤ size − 30.
  EXPECT_FALSE(LightWidgetAt(TLight{0, 0, 1}, {29, 100}, 512, 417));
  EXPECT_TRUE(LightWidgetAt(TLight{0, 0, 1}, {30, 100}, 512, 417));
  EXPECT_TRUE(LightWidgetAt(TLight{0, 0, 1}, {482, 387}, 512, 417));
  EXPECT_FALSE(LightWidgetAt(TLight{0, 0, 1}, {483, 100}, 512, 417));
  EXPECT_FALSE(LightWidgetAt(TLight{0, 0, 0}, {200, 200}, 512, 417));
}

TEST(LightWidgetGeometry, HandleKeepsTheLengthWithinEightyPixels) {
  const auto w = LightWidgetAt(TLight{1, 1, 3}, {200, 200}, 512, 417);
  ASSERT_TRUE(w);
  const TLight l = LightFromHandle(*w, {175 + 30, 224 - 40});  // 50 pixels out
  EXPECT_NEAR(std::sqrt(l.x * l.x + l.y * l.y + l.z * l.z), std::sqrt(11.0), 1e-5);
  EXPECT_GT(l.x, 0);
  EXPECT_GT(l.y, 0);  // up on the screen
  EXPECT_FLOAT_EQ(LightFromHandle(*w, {175 + 80, 224}).z, 0.001f);
}

TEST(LightWidgetGeometry, SpotThroughTheDiskEdgeAcrossTheLight) {
  TLightWidget w;
  w.centre = {100, 100};
  for (const double z : {1.0, 20.0, 50.0, 79.0}) {
    // Light from the upper right, in the 80-pixel scale.
    const double planar = std::sqrt(80 * 80 - z * z);
    w.x = planar * std::cos(0.5);
    w.y = planar * std::sin(0.5);
    w.z = z;
    const TLightSpot s = LightSpot(w);
    // The edge points of the disk at right angles to (x, y): (−sin, cos)·30 in v-up terms.
    const double eh = 100 - 30 * std::sin(0.5), ev = 100 - 30 * std::cos(0.5);
    EXPECT_NEAR(std::hypot(eh - s.h, ev - s.v), s.radius, 1.0) << z;
    // Along the axis the spot reaches z·30/80 beyond the centre, on the side away from the light.
    const double far = std::hypot(s.h - 100, s.v - 100) - s.radius;
    EXPECT_NEAR(far, -30 * z / 80, 1.0) << z;
  }
  // From straight in front the spot is the disk itself.
  w.x = w.y = 0;
  w.z = 80;
  const TLightSpot front = LightSpot(w);
  EXPECT_EQ(front.radius, 30);
  EXPECT_DOUBLE_EQ(front.h, 100);
  EXPECT_DOUBLE_EQ(front.v, 100);
}

}  // namespace
}  // namespace qrvs::builder::test
