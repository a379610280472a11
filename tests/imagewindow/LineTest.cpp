// Lines: angle and length, the Shift constraint's snapping, the Info texts with their units, and
// what copies and nudges keep.

#include "ImageWindowTestSupport.h"

#include "app/TDisplayObjectList.h"
#include "imagewindow/TArrow.h"
#include "imagewindow/TLine.h"
#include "imagewindow/TRuler.h"

#include <cmath>
#include <memory>
#include <numbers>

namespace {

using namespace imagewindow_test;

// Each case is built in both directions, because the reported angle describes the undirected line.
// For (0, 10) to (10, 0) dy is -10, which counts as rising, so the angle is 45; the reverse, whose
// raw direction is -135, must report 45 too. A vertical line is 90 both ways, never -90.
TEST(Line, AngleIsTheSameForALineAndItsReverse) {
  struct Case {
    float x1, y1, x2, y2, angle;
  };
  // y grows downward: a line rising to the right on the screen has a positive angle.
  const Case cases[] = {{0, 5, 10, 5, 0},
                        {3, 0, 3, 10, 90},
                        {0, 10, 10, 0, 45},
                        {0, 0, 10, 10, -45},
                        {0, 0, 10, -5, static_cast<float>(std::atan2(5.0, 10.0) * 180 / std::numbers::pi)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.angle);
    TLine forward(c.x1, c.y1, c.x2, c.y2, nullptr, nullptr);
    TLine reverse(c.x2, c.y2, c.x1, c.y1, nullptr, nullptr);
    EXPECT_NEAR(forward.GetAngle(), c.angle, 1e-4);
    EXPECT_NEAR(reverse.GetAngle(), c.angle, 1e-4);
    EXPECT_FLOAT_EQ(forward.GetLength(false), std::hypot(c.x2 - c.x1, c.y2 - c.y1));
  }
}

// Both limits belong to the diagonal. A diagonal end keeps the mouse's x and takes |dx| as its
// height with the sign of dy, so (100, -150) becomes (100, -100). The last case has dx = 0, where
// the ratio has no finite value and the result must still be vertical.
TEST(Line, ShiftSnapsAtHalfAndOneAndAHalf) {
  struct Case {
    float mx, my;
    LineSnap snap;
    float x, y;
  };
  // From (0, 0), dx = 100: |dy/dx| of 0.49 is horizontal, 0.5 and 1.5 diagonal, 1.51 vertical.
  const Case cases[] = {{100, 49, LineSnap::kHorizontal, 100, 0},
                        {100, 50, LineSnap::kDiagonal, 100, 100},
                        {100, -150, LineSnap::kDiagonal, 100, -100},
                        {100, 151, LineSnap::kVertical, 0, 151},
                        {0, 30, LineSnap::kVertical, 0, 30}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.my);
    const TSnappedEnd end = SnapLineEnd(0, 0, c.mx, c.my);
    EXPECT_EQ(end.snap, c.snap);
    EXPECT_FLOAT_EQ(end.x, c.x);
    EXPECT_FLOAT_EQ(end.y, c.y);
  }
}

TEST(Line, InfoTextCarriesTheCalibration) {
  // A 3-4-5 triangle makes the length exactly 50 pixels. The angle is negative because the line
  // falls to the right on the screen.
  TLine line(0, 0, 30, 40, nullptr, nullptr);
  EXPECT_EQ(line.GetObjectInfoText(), "Line=50.0 \nAngle=-53.13\nx1,y1 = 0,0\nx2,y2 = 30,40");
  // The length is multiplied by the scale, 50 × 0.2 = 10.0, and the pixel length follows in
  // brackets. The end points stay in pixels.
  line.unitCode = 1;
  line.calibrationScale = 0.2f;
  EXPECT_EQ(line.GetObjectInfoText(), "Line=10.0\u00c5(50.0Px) \nAngle=-53.13\nx1,y1 = 0,0\nx2,y2 = 30,40");
  // In this unit the length gets two decimals: 50 × 0.01 = 0.50.
  line.unitCode = 4;
  line.calibrationScale = 0.01f;
  EXPECT_EQ(line.GetObjectInfoText(), "Line=0.50 1/\u00c5(50.0Px) \nAngle=-53.13\nx1,y1 = 0,0\nx2,y2 = 30,40");
  // For this code the whole text is empty, not only the unit.
  line.unitCode = 9;
  EXPECT_EQ(line.GetObjectInfoText(), "");
}

TEST(Line, ArrowHeadIsEightBackAndFourAside) {
  platform::Point q1, q2;
  // The tip is the second point, (20, 0), so both corners lie at x = 20 - 8 = 12. The first corner
  // is the one with the smaller y here.
  ArrowHead(0, 0, 20, 0, q1, q2);
  EXPECT_EQ(q1, (platform::Point{12, -4}));
  EXPECT_EQ(q2, (platform::Point{12, 4}));
}

TEST_F(ImageWindows, RulerReportsItselfAndItsCopyIsAPlainLine) {
  TImageWindow* window = Open(100, 100, [](long, long) { return 0.0f; });
  window->SetZoomAndPan(1.0, 0, 0);
  SetCurrentTool(kRulerTool);
  Drag(*window, {10, 10}, {{40, 10}, {70, 10}});
  ASSERT_EQ(window->DisplayObjects().Count(), 1);
  const auto* ruler = dynamic_cast<const TLine*>(window->DisplayObjects().GetObject(0));
  ASSERT_NE(ruler, nullptr);
  EXPECT_EQ(ruler->GetObjectType(), TLine::kRulerType);
  EXPECT_EQ(ruler->GetObjectInfoText().substr(0, 6), "Ruler=");
  // The caller owns the copy. It is a plain line by type as well as by text, so the ruler's own
  // behaviour does not carry over.
  std::unique_ptr<TLine> copy(ruler->Copy());
  EXPECT_EQ(copy->GetObjectType(), TLine::kLineType);
  EXPECT_EQ(copy->GetObjectInfoText().substr(0, 5), "Line=");
}

TEST_F(ImageWindows, NudgingALineOffTheImageLeavesItWhereItIs) {
  TImageWindow* window = Open(50, 50, [](long, long) { return 0.0f; });
  auto* line = new TLine(0, 10, 20, 10, nullptr, nullptr);
  window->AddDisplayObject(line);
  // The line has neither bounds nor window of its own, so the limit comes from the window it was
  // added to. The step would put x1 at -1 and is refused. The step to the right then gives exactly
  // 1, which shows that the refused one left no offset behind.
  line->Shift(-1, 0);
  EXPECT_FLOAT_EQ(line->x1, 0.0f);
  line->Shift(1, 0);
  EXPECT_FLOAT_EQ(line->x1, 1.0f);
}

}  // namespace
