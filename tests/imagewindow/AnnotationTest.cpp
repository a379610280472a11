// Annotations: hits, heads, kinds, ids, shifts, and the drags of their handles at magnification
// 2 after a pan, driven by posted mouse events.

#include "tests/imagewindow/ImageWindowTestSupport.h"

#include <algorithm>
#include <utility>

#include "app/TDisplayObjectList.h"
#include "imagewindow/TAnnotation.h"
#include "platform/ui/OffscreenWorld.h"

namespace {

using namespace imagewindow_test;

// The test compares squared distances, so the outline is a thin ring: at the centre |0 − 100| is
// far above 9 and misses, while a point exactly 10 away in either direction gives 0 and hits.
TEST(Annotations, CirclesAreHitOnlyNearTheirOutline) {
  const TAnnotationCircle circle(50, 50, 10, nullptr);
  EXPECT_TRUE(circle.InObject({60, 50}));
  EXPECT_TRUE(circle.InObject({50, 40}));
  EXPECT_FALSE(circle.InObject({50, 50}));
  EXPECT_FALSE(circle.InObject({62, 50}));  // |144 − 100| > 9
  EXPECT_EQ(circle.GetObjectRect(), MakeRect(40, 40, 60, 60));
}

TEST(Annotations, OvalAndRectangleTakeTheirArgumentsInDifferentOrders) {
  // The oval takes top, left, bottom, right and the rectangle left, top, right, bottom, so the
  // same four numbers give a box 60 × 40 here and 40 × 60 below. Swapping the order at a call
  // still compiles.
  const TAnnotationOval oval(10, 20, 50, 80, nullptr);
  EXPECT_EQ(oval.GetObjectRect(), MakeRect(20, 10, 80, 50));
  const TAnnotationRect rect(10, 20, 50, 80, nullptr);
  EXPECT_EQ(rect.GetObjectRect(), MakeRect(10, 20, 50, 80));
  EXPECT_TRUE(rect.InObject({30, 30}));
  // (50, 30) is the oval's centre: unlike the circle above, ovals and rectangles are hit
  // throughout their interior.
  EXPECT_TRUE(oval.InObject({50, 30}));
  EXPECT_FALSE(oval.InObject({22, 12}));  // inside the rectangle, outside the oval
}

TEST(Annotations, TextIsNeverHitAndDoesNotMove) {
  TAnnotationText text(10, 10, std::string(300, 'x'), nullptr);
  // Longer text is cut to 255 characters by the constructor; 300 go in here.
  EXPECT_EQ(text.text.size(), 255u);
  EXPECT_FALSE(text.InObject({10, 10}));
  EXPECT_FALSE(text.InObject({12, 8}));
  text.Shift(5, 5);
  EXPECT_EQ(text.anchor, (Point{10, 10}));
}

TEST(Annotations, ArrowHeadsLieEightBackAndFourToEachSide) {
  // The second point is the tip. From (0, 20) the base lies 8 back at v = 12, with the corners 4
  // to either side.
  TArrowHead head = AnnotationArrowHead({0, 0}, {0, 20});
  EXPECT_EQ(head.corner1, (Point{4, 12}));
  EXPECT_EQ(head.corner2, (Point{-4, 12}));
  head = AnnotationArrowHead({20, 0}, {0, 0});
  EXPECT_EQ(head.corner1, (Point{8, 4}));
  EXPECT_EQ(head.corner2, (Point{8, -4}));
  // Diagonal: 8 back along (1, 1)/√2 from (20, 20) is (14.34, 14.34); ±4·(−1, 1)/√2.
  head = AnnotationArrowHead({0, 0}, {20, 20});
  // 14.34 − 2.83 = 11.51 and 14.34 + 2.83 = 17.17 are rounded to nearest; truncation would give
  // 11. Which corner comes first is not tied to one side of the shaft, so compare both in this
  // order.
  EXPECT_EQ(head.corner1, (Point{12, 17}));
  EXPECT_EQ(head.corner2, (Point{17, 12}));
}

TEST(Annotations, KindCodesAreSharedWhereScriptsExpectThem) {
  const platform::RGBColor red{65535, 0, 0};
  EXPECT_EQ(TAnnotationDoubleArrow(0, 0, 5, 5, nullptr).kind, platform::FourChar("anar"));
  // A single and a double arrow share one code, so the kind alone cannot tell them apart.
  EXPECT_EQ(TAnnotationArrow(0, 0, 5, 5, nullptr).kind, platform::FourChar("anar"));
  EXPECT_EQ(TAnnotationLine(0, 0, 5, 5, nullptr).kind, platform::FourChar("anln"));
  EXPECT_EQ(TAnnotationTextRect(0, 0, 5, 5, &red, "p").kind, platform::FourChar("anbx"));
  EXPECT_EQ(TFilledAnnotationCircle(9, 9, 3, nullptr).kind, platform::FourChar("ancr"));
  EXPECT_EQ(TAnnotationText(0, 0, "t", nullptr).kind, platform::FourChar("antx"));
  EXPECT_EQ(TAnnotationOval(0, 0, 5, 5, nullptr).kind, platform::FourChar("anov"));
  EXPECT_EQ(TAnnotationTextRect(0, 0, 5, 5, &red, "p").color, red);
  // A null colour pointer selects the default, full green.
  EXPECT_EQ(TAnnotationLine(0, 0, 5, 5, nullptr).color, (platform::RGBColor{0, 65535, 0}));
}

TEST(Annotations, ALineWithoutLengthIsHitOnlyAtItsEnds) {
  const TAnnotationLine line(10, 10, 10, 10, nullptr);
  EXPECT_FALSE(line.hasLength);
  // A line with length pads its rectangle by 4 around its ends, but one without length has an
  // empty rectangle, so code that uses the rectangle cannot find it. The hit test still accepts
  // (13, 13), 3 away on both axes, and refuses (15, 10), 5 away.
  EXPECT_TRUE(line.GetObjectRect().IsEmpty());
  EXPECT_TRUE(line.InObject({13, 13}));
  EXPECT_FALSE(line.InObject({15, 10}));
}

TEST_F(ImageWindows, AnnotationIdsCountFromOneAndAreNeverGivenTwice) {
  TImageWindow* window = Open(100, 80, [](long, long) { return 0.0f; });
  auto* first = new TAnnotationRect(10, 10, 20, 20, nullptr);
  AttachAnnotation(*window, first);
  auto* second = new TAnnotationCircle(50, 50, 5, nullptr);
  AttachAnnotation(*window, second);
  EXPECT_EQ(first->id, 1);
  EXPECT_EQ(second->id, 2);
  EXPECT_EQ(window->GetAnnotationWithID(2), second);
  // Deleting an attached annotation also takes it off the window, so neither the lookup by id nor
  // the count below sees it any more.
  delete first;
  EXPECT_EQ(window->GetAnnotationWithID(1), nullptr);
  // One object left: counting alone would give 2 again.
  auto* third = new TAnnotationLine(5, 5, 30, 30, nullptr);
  AttachAnnotation(*window, third);
  EXPECT_EQ(third->id, 3);
  EXPECT_EQ(window->GetAnnotationWithID(3), third);
  EXPECT_EQ(window->GetNumberOfAnnotations(), 2);
}

TEST_F(ImageWindows, AnnotationShiftsStayOnTheImage) {
  TImageWindow* window = Open(100, 80, [](long, long) { return 0.0f; });
  auto* line = new TAnnotationLine(10, 10, 90, 20, nullptr);
  AttachAnnotation(*window, line);
  line->Shift(10, 0);  // end x would be 100, the image's width: outside
  EXPECT_EQ(line->end, (Point{90, 20}));
  // 90 + 9 = 99 is the last column an end point may take. The refused shift before it left the
  // line where it was instead of moving it part of the way.
  line->Shift(9, 1);
  EXPECT_EQ(line->end, (Point{99, 21}));
  EXPECT_EQ(line->start, (Point{19, 11}));
  auto* rect = new TAnnotationRect(60, 10, 90, 30, nullptr);
  AttachAnnotation(*window, rect);
  rect->Shift(10, 0);  // right edge on the drawing bounds' right edge: accepted
  EXPECT_EQ(rect->GetObjectRect(), MakeRect(70, 10, 100, 30));
  // The right edge would be 101, past the width of 100. Rectangle edges may equal the width
  // because they bound pixels, whereas a line's end point must lie on one.
  rect->Shift(1, 0);
  EXPECT_EQ(rect->GetObjectRect(), MakeRect(70, 10, 100, 30));
  EXPECT_EQ(rect->bottomRightHandle, MakeRect(96, 26, 104, 34));
}

// A window on a 100 × 80 image at magnification 2, panned by (−10, −6) with the hand tool after
// the annotation was attached, so a drag limit copied at attach would be stale.
class AnnotationDrags : public ImageWindows {
protected:
  // Attaching has to come before the pan for the reason given above. Tests then give drag offsets
  // in window pixels, two for each image pixel.
  TImageWindow* PannedWindow(TAnnotation* annotation) {
    TImageWindow* window = Open(100, 80, [](long, long) { return 0.0f; });
    window->SetMagnification(2.0f);
    AttachAnnotation(*window, annotation);
    SetCurrentTool(kHandTool);
    Drag(*window, {100, 80}, {{95, 77}, {90, 74}});
    // With the hand tool still current, the tests' own drags would pan the image again instead of
    // moving handles.
    SetCurrentTool(kPointerTool);
    // 100 × 80 at magnification 2 is 200 × 160, shifted by (−10, −6). This is an EXPECT because
    // gtest's ASSERT macros need a function returning void.
    EXPECT_EQ(window->GetImageWindowRect(), MakeRect(-10, -6, 190, 154));
    return window;
  }
  static Point At(const TImageWindow& window, Point imagePoint) { return WindowPointOf(window, imagePoint); }
  static Point Plus(Point p, int dh, int dv) { return {p.h + dh, p.v + dv}; }
};

TEST_F(AnnotationDrags, ShiftMakesACornerDragASquareAtTheFixedCorner) {
  auto* rect = new TAnnotationRect(10, 10, 50, 40, nullptr);
  TImageWindow* window = PannedWindow(rect);
  const Point corner = At(*window, {50, 40});
  Drag(*window, corner, {Plus(corner, 2, 0), Plus(corner, 4, 0)}, Keys(true));
  // Four window pixels are two image pixels, so the pointer spans 42 × 30; the shorter side, 30,
  // gives the square, and 10 + 30 = 40.
  EXPECT_EQ(rect->GetObjectRect(), MakeRect(10, 10, 40, 40));
  EXPECT_TRUE(rect->IsSelected());
  EXPECT_EQ(rect->bottomRightHandle, MakeRect(36, 36, 44, 44));
}

TEST_F(AnnotationDrags, ControlResizesACornerDragSymmetrically) {
  auto* rect = new TAnnotationRect(10, 10, 50, 40, nullptr);
  TImageWindow* window = PannedWindow(rect);
  const Point corner = At(*window, {50, 40});
  Drag(*window, corner, {Plus(corner, 4, 2)}, Keys(false, false, true));
  // The corner moves by (2, 1) image pixels and the opposite corner by (−2, −1), keeping the
  // centre at (30, 25).
  EXPECT_EQ(rect->GetObjectRect(), MakeRect(8, 9, 52, 41));
}

TEST_F(AnnotationDrags, OptionMakesAPowerOfTwoSquare) {
  auto* rect = new TAnnotationRect(10, 10, 50, 40, nullptr);
  TImageWindow* window = PannedWindow(rect);
  const Point corner = At(*window, {50, 40});
  // 45 × 30 image pixels: 2^5 = 32.
  Drag(*window, corner, {Plus(corner, 10, 0)}, Keys(false, true));
  // The square may reach beyond the pointer: its bottom is at 42 although the drag stayed at 40.
  EXPECT_EQ(rect->GetObjectRect(), MakeRect(10, 10, 42, 42));
}

TEST_F(AnnotationDrags, ACornerStopsAtTheImageEdge) {
  auto* rect = new TAnnotationRect(10, 10, 50, 40, nullptr);
  TImageWindow* window = PannedWindow(rect);
  const Point corner = At(*window, {50, 40});
  Drag(*window, corner, {Plus(corner, 60, 20), Plus(corner, 300, 20)});
  // The last step asks for h = 50 + 150 = 200 and is held at 100, while v = 40 + 10 = 50 is kept:
  // each axis is limited on its own.
  EXPECT_EQ(rect->GetObjectRect(), MakeRect(10, 10, 100, 50));
  // The top-left corner dragged beyond the image's top-left corner stops on it.
  const Point topLeft = At(*window, {10, 10});
  Drag(*window, topLeft, {Plus(topLeft, -100, -100)});
  EXPECT_EQ(rect->GetObjectRect(), MakeRect(0, 0, 100, 50));
}

TEST_F(AnnotationDrags, ShiftKeepsAnOvalsProportionsAboutItsCentre) {
  auto* oval = new TAnnotationOval(20, 20, 40, 60, nullptr);  // 40 × 20
  TImageWindow* window = PannedWindow(oval);
  const Point top = At(*window, {40, 20});
  Drag(*window, top, {Plus(top, 0, -4), Plus(top, 0, -10)}, Keys(true));
  // The top rises 5 to 15, making the height 25. The width follows as 40 · 25/20 = 50, spread
  // evenly about h = 40, while the bottom stays at 40.
  EXPECT_EQ(oval->GetObjectRect(), MakeRect(15, 15, 65, 40));
  EXPECT_TRUE(oval->InObject({40, 17}));
  EXPECT_EQ(oval->topHandle, MakeRect(36, 11, 44, 19));
  // Without a modifier only the dragged side moves.
  const Point right = At(*window, {65, 27});
  Drag(*window, right, {Plus(right, 6, 0)});
  EXPECT_EQ(oval->GetObjectRect(), MakeRect(15, 15, 68, 40));
}

TEST_F(AnnotationDrags, ShiftSnapsAnEndPointByTheSlope) {
  struct Case {
    int dh, dv;
    Point end;
  };
  // Offsets in window pixels (magnification 2) from the fixed end at image (20, 20).
  const Case cases[] = {{20, 10, {30, 30}},   // |dy/dx| 0.5: diagonal
                        {20, 30, {30, 30}},   // 1.5: diagonal
                        {20, 32, {20, 36}},   // above 1.5: vertical
                        {20, 8, {30, 20}},    // below 0.5: horizontal
                        {-20, -10, {10, 10}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.dh << "," << c.dv);
    auto* line = new TAnnotationLine(20, 20, 40, 20, nullptr);
    TImageWindow* window = PannedWindow(line);
    const Point fixed = At(*window, {20, 20});
    // The step before last lies 2 pixels further right and can snap differently: 10/22 is below
    // 0.5, so the first case passes through horizontal. The end must depend on the final pointer
    // position alone.
    Drag(*window, At(*window, {40, 20}), {Plus(fixed, c.dh + 2, c.dv), Plus(fixed, c.dh, c.dv)}, Keys(true));
    EXPECT_EQ(line->start, (Point{20, 20}));
    EXPECT_EQ(line->end, c.end);
    EXPECT_TRUE(line->IsSelected());
  }
}

TEST_F(AnnotationDrags, ASelectedLineMovesWholeAndStopsAtTheImageEdge) {
  auto* line = new TAnnotationLine(20, 20, 40, 30, nullptr);
  TImageWindow* window = PannedWindow(line);
  line->Select(true);
  const Point middle = At(*window, {30, 25});
  Drag(*window, middle, {Plus(middle, 20, 10)});
  EXPECT_EQ(line->start, (Point{30, 25}));
  EXPECT_EQ(line->end, (Point{50, 35}));
  EXPECT_EQ(line->GetObjectRect(), MakeRect(26, 21, 54, 39));
  // A step that would take an end off the image is refused; the move goes on from there.
  const Point again = At(*window, {40, 30});
  Drag(*window, again, {Plus(again, 200, 0), Plus(again, 210, 0)});
  // The first step, 100 image pixels, is refused but still becomes the new reference point. The
  // second then counts as 10 window pixels, 5 image pixels, and 50 + 5 = 55.
  EXPECT_EQ(line->end, (Point{55, 35}));
}

}  // namespace

namespace {

using namespace imagewindow_test;

TEST(AnnotationDrawing, HeadsFillAndHandlesShowOnlyWhenSelected) {
  platform::TOffscreenWorld world(MakeRect(0, 0, 64, 64), 32);
  const platform::RGBColor white{65535, 65535, 65535};
  TAnnotationArrow arrow(10, 30, 50, 30, nullptr);
  arrow.Draw(world.Port(), false);
  // Inside the head (tip 50, base 42 ± 4) and on the shaft.
  EXPECT_EQ(world.Port().GetPixel({47, 31}), platform::kGreen);
  EXPECT_EQ(world.Port().GetPixel({20, 30}), platform::kGreen);
  EXPECT_EQ(world.Port().GetPixel({20, 33}), white);
  TAnnotationRect rect(5, 5, 20, 15, nullptr);
  rect.Draw(world.Port(), false);
  EXPECT_EQ(world.Port().GetPixel({5, 10}), platform::kGreen);
  // (3, 3) lies outside the outline but inside the corner handle, which spans 1 to 9. It must be
  // checked before selecting, since the second drawing goes over the same world.
  EXPECT_EQ(world.Port().GetPixel({3, 3}), white);
  rect.Select(true);
  rect.Draw(world.Port(), false);
  EXPECT_EQ(world.Port().GetPixel({3, 3}), platform::kRed);
}

// The columns of the world that hold a pixel of the colour.
std::pair<int, int> ColumnsOf(const platform::TPort& port, platform::RGBColor colour) {
  // When no pixel matches, the pair stays (2^20, −1), so last < first tells the caller that
  // nothing was found.
  int first = 1 << 20, last = -1;
  for (int v = 0; v < 64; ++v)
    for (int h = 0; h < 96; ++h)
      if (port.GetPixel({h, v}) == colour) first = std::min(first, h), last = std::max(last, h);
  return {first, last};
}

TEST(AnnotationDrawing, TextStandsWhereItsJustificationPutsIt) {
  const platform::RGBColor red{65535, 0, 0}, white{65535, 65535, 65535};
  for (int justification : {0, 1, 2}) {
    SCOPED_TRACE(justification);
    platform::TOffscreenWorld world(MakeRect(0, 0, 96, 64), 32);
    TAnnotationTextStyle style;
    style.size = 16;
    style.justification = justification;
    TAnnotationText text(48, 40, "MMMM", &red, style);
    text.Draw(world.Port(), false);
    const auto [first, last] = ColumnsOf(world.Port(), red);
    ASSERT_GE(last, first);
    const int width = last - first + 1;
    // A narrow text would put the three expected columns within the tolerance of 3 and the cases
    // could not be told apart.
    EXPECT_GT(width, 20);
    // 0 starts the text at the anchor's h = 48, 1 centres it there and 2 ends it there.
    const int expected = justification == 0 ? 48 : justification == 1 ? 48 - width / 2 : 48 - width;
    EXPECT_NEAR(first, expected, 3);
    // The port's own text settings come back.
    EXPECT_EQ(world.Port().GetTextSize(), platform::TOffscreenWorld(MakeRect(0, 0, 8, 8), 32).Port().GetTextSize());
  }
  // With a background the text stands on white over a black image.
  platform::TOffscreenWorld world(MakeRect(0, 0, 96, 64), 32);
  // A new world is white, so without the black fill the search for white would succeed even with
  // no background drawn.
  world.Port().ForeColor(platform::kBlack);
  world.Port().PaintRect(MakeRect(0, 0, 96, 64));
  TAnnotationTextStyle style;
  style.background = true;
  TAnnotationText text(10, 40, "M", &red, style);
  text.Draw(world.Port(), false);
  EXPECT_GE(ColumnsOf(world.Port(), white).second, 10);
  EXPECT_GE(ColumnsOf(world.Port(), red).second, 10);
}

}  // namespace
