#include <gtest/gtest.h>

#include <vector>

#include "app/ui/CSelection.h"
#include "app/ui/TWindow.h"
#include "platform/ui/PlatformWindow.h"
#include "platform/ui/Port.h"
#include "platform/ui/SyntheticEvents.h"

namespace {

using platform::MakeRect;
using platform::Point;
using platform::Rect;

// A shown window whose selection is driven by mouse events posted through the platform.
class SelectionDrag : public ::testing::Test {
protected:
  void SetUp() override {
    platform::TWindowSpec spec;
    spec.bounds = MakeRect(100, 100, 300, 260);
    mWindow = new TWindow(spec);
    mWindow->Show();
    platform::DeliverPostedEvents();
  }
  void TearDown() override { DeleteWindow(mWindow); }

  // Presses at `from`, moves along `path` and releases at its end, then hands the press to the
  // selection as the window would.
  void Drag(CSelection& selection, Point from, const std::vector<Point>& path,
            platform::TModifiers keys = {}, ToolType tool = kSelectionTool) {
    platform::TPlatformWindow& window = *mWindow->PlatformWindow();
    platform::PostMouseDown(window, from, platform::MouseButton::Primary, keys);
    platform::DeliverPostedEvents();
    for (Point p : path) platform::PostMouseMove(window, p, keys);
    platform::PostMouseUp(window, path.back(), platform::MouseButton::Primary, keys);
    selection.DoMouseDown(from, tool);
  }

  TWindow* mWindow = nullptr;
};

TEST_F(SelectionDrag, RubberBandShiftAndOptionSquares) {
  struct Case {
    const char* name;
    platform::TModifiers keys;
    Rect expected;
  };
  platform::TModifiers shift, option;
  shift.shift = true;
  option.option = true;
  const Case cases[] = {
      {"plain", {}, MakeRect(10, 10, 40, 20)},
      {"shift: square of the larger extent", shift, MakeRect(10, 10, 40, 40)},
      {"option: largest power of two not above the larger extent", option, MakeRect(10, 10, 26, 26)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CSelection selection(mWindow, nullptr, 90.0f);
    Drag(selection, {10, 10}, {{25, 15}, {40, 20}}, c.keys);
    EXPECT_EQ(selection.SelectionRect(), c.expected);
    EXPECT_FALSE(selection.HandleRects()[0].IsEmpty());
  }
}

TEST_F(SelectionDrag, BandEndingWhereItStartedIsEmptyAndHitsNothing) {
  CSelection selection(mWindow, nullptr, 90.0f);
  Drag(selection, {30, 30}, {{50, 50}, {30, 30}});
  EXPECT_TRUE(selection.SelectionRect().IsEmpty());
  for (const Rect& handle : selection.HandleRects()) EXPECT_TRUE(handle.IsEmpty());
  EXPECT_FALSE(selection.IsInSelection({30, 30}));
  EXPECT_FALSE(selection.IsInSelection({31, 31}));
}

TEST_F(SelectionDrag, PointerMovesTheSelectionOtherToolsDrawANewOne) {
  CSelection selection(MakeRect(20, 20, 60, 50), mWindow, 90.0f);
  Drag(selection, {40, 35}, {{45, 37}, {50, 40}}, {}, kPointerTool);
  EXPECT_EQ(selection.SelectionRect(), MakeRect(30, 25, 70, 55));
  Drag(selection, {40, 35}, {{60, 45}}, {}, kSelectionTool);
  EXPECT_EQ(selection.SelectionRect(), MakeRect(40, 35, 60, 45));
}

TEST_F(SelectionDrag, CornerAndEdgeHandles) {
  {
    CSelection selection(MakeRect(20, 20, 60, 50), mWindow, 90.0f);
    // The bottom-right handle keeps the click's offset from the corner.
    Drag(selection, {61, 51}, {{71, 56}});
    EXPECT_EQ(selection.SelectionRect(), MakeRect(20, 20, 70, 55));
  }
  {
    CSelection selection(MakeRect(20, 20, 60, 50), mWindow, 90.0f);
    // The top edge dragged below the bottom turns the selection over.
    Drag(selection, {40, 20}, {{40, 60}});
    EXPECT_EQ(selection.SelectionRect(), MakeRect(20, 50, 60, 60));
    EXPECT_FALSE(selection.HandleRects()[4].IsEmpty());
  }
}

TEST_F(SelectionDrag, LeaningCornerDraggedBelowTheBottomEdge) {
  // Angle 60: lean = tan 30°; d = near(20 × 0.57735) = 12. Vertices: (10,10), (38,10), (50,30),
  // (22,30).
  CSelection selection(MakeRect(10, 10, 50, 30), mWindow, 60.0f);
  Drag(selection, {10, 10}, {{20, 40}});
  // The fixed vertex is the old bottom-right (50, 30); the mouse (20, 40) lies below it and to
  // its left, so it becomes the bottom-left vertex: e = near(10 × 0.57735) = 6.
  EXPECT_EQ(selection.SelectionRect(), MakeRect(14, 30, 56, 40));
}

TEST_F(SelectionDrag, ErasingRestoresTheWindowPixels) {
  platform::TPort& port = mWindow->PlatformWindow()->Port();
  // (30, 20) lies on the top edge, away from the handles, where the gray pen's bit is set.
  const platform::RGBColor before = port.GetPixel({30, 20});
  {
    CSelection selection(MakeRect(20, 20, 60, 50), mWindow, 90.0f);
    EXPECT_NE(port.GetPixel({30, 20}), before);
    EXPECT_NE(port.GetPixel({61, 51}), before);  // inside the bottom-right handle
  }
  EXPECT_EQ(port.GetPixel({30, 20}), before);
  EXPECT_EQ(port.GetPixel({61, 51}), before);
}

TEST(Selection, ZoomAndPanMoveTheRectangle) {
  CSelection selection(nullptr, nullptr, 90.0f);
  selection.Pan(10, 10);
  EXPECT_EQ(selection.SelectionRect(), MakeRect(10, 10, 10, 10));
  CSelection zoomed(MakeRect(10, 10, 30, 20), nullptr, 90.0f);
  zoomed.Zoom(2.0f, 0, 0);
  EXPECT_EQ(zoomed.SelectionRect(), MakeRect(0, 5, 40, 25));
  zoomed.Zoom(0.5f, 3, -2);
  EXPECT_EQ(zoomed.SelectionRect(), MakeRect(13, 8, 33, 18));
  EXPECT_TRUE(zoomed.IsInSelection({13, 8}));
}

}  // namespace

#include "app/ui/CSelectionPoint.h"

namespace {

TEST_F(SelectionDrag, PointFollowsTheMouseOrMovesWithIt) {
  platform::TPort& port = mWindow->PlatformWindow()->Port();
  const platform::RGBColor white = port.GetPixel({50, 42});
  {
    CSelectionPoint point({50, 50}, mWindow);
    EXPECT_EQ(point.PointBox(), MakeRect(42, 42, 58, 58));
    EXPECT_NE(port.GetPixel({50, 42}), white);  // the top tick
    platform::TPlatformWindow& window = *mWindow->PlatformWindow();

    // A click inside the box moves the point by the mouse's movement.
    platform::PostMouseDown(window, {52, 52});
    platform::DeliverPostedEvents();
    platform::PostMouseMove(window, {62, 57});
    platform::PostMouseUp(window, {62, 57});
    point.DoMouseDown({52, 52});
    EXPECT_EQ(point.Where(), (Point{60, 55}));

    // A click elsewhere makes it jump to the mouse and follow it.
    platform::PostMouseDown(window, {120, 100});
    platform::DeliverPostedEvents();
    platform::PostMouseMove(window, {125, 104});
    platform::PostMouseUp(window, {125, 104});
    point.DoMouseDown({120, 100});
    EXPECT_EQ(point.Where(), (Point{125, 104}));
    EXPECT_EQ(port.GetPixel({50, 42}), white);  // nothing left at the old place

    point.Zoom(2.0f, 0, 0);
    EXPECT_EQ(point.PointBox(), MakeRect(109, 88, 141, 120));
    point.Zoom(0.5f, 0, 0);
  }
  for (int v = 90; v < 120; ++v)
    for (int h = 110; h < 140; ++h) ASSERT_EQ(port.GetPixel({h, v}), white) << h << "," << v;
}

}  // namespace
