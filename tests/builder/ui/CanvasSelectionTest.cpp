// The marquee on PrismolithX's canvas as a person makes it: the program started as start-up
// makes it, silicon opened as crystal A and cut along [1 1 0], presses, moves and releases posted
// to the canvas window and delivered, the tick clock frozen and moved by hand. Results are read
// from the state, the status line and the window's pixels.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "builder/Selection.h"
#include "builder/StructureReading.h"
#include "builder/TBuilderState.h"
#include "builder/CanvasTool.h"
#include "builder/ui/BuilderColors.h"
#include "builder/ui/CanvasObjects.h"
#include "builder/ui/CanvasSelection.h"
#include "builder/ui/CanvasTools.h"
#include "builder/ui/SectionCommands.h"
#include "builder/ui/TBuilderCanvas.h"
#include "builder/ui/TPrismolithApp.h"
#include "builder/ui/ViewWindow.h"
#include "platform/TickClock.h"
#include "platform/ui/MenuBarOnScreen.h"
#include "platform/ui/Menus.h"
#include "platform/ui/PlatformWindow.h"
#include "platform/ui/Port.h"
#include "platform/ui/Region.h"
#include "platform/ui/ShownPixels.h"
#include "platform/ui/SyntheticEvents.h"
#include "platform/ui/TickTimer.h"
#include "tests/builder/ui/MenuChoice.h"
#include "tests/app/ui/AppTestSupport.h"
#include "tests/builder/ui/CanvasTestSupport.h"
#include "tests/builder/ui/ViewWindowTestSupport.h"
#include "tests/prismolithx/OnAnXServer.h"

namespace qrvs::builder {
namespace {

namespace fs = std::filesystem;
using platform::MakeRect;
using platform::Point;
using platform::Rect;

using test::Keys;

class CanvasMarquee : public test::TCanvasFixture {
protected:
  CanvasMarquee() {
    state = &app->State();
    state->hooks.status = [this](std::string_view text) { status.emplace_back(text); };
    const fs::path silicon = fs::path(QRVS_TEST_DATA_DIR) / "builder" / "files" / "Si.at";
    EXPECT_EQ(OpenStructFile(*state, TCrystalId::A, silicon), TOpenResult::kOpened);
    state->current = TCrystalId::A;
    view = &app->Canvas()->View();
    window = app->Canvas()->PlatformWindow();
  }

  void ShowSection() {
    state->view.currentView = TViewKind::kCrystal;
    ASSERT_TRUE(ViewCrystalSectionInWindow(*state, *view, {1, 1, 0}));
    ASSERT_EQ(state->view.xtalView, TXtalViewKind::kSection);
  }
  void ShowBlock() {
    app->ShowNewCrystal(TCrystalId::A);
    ASSERT_EQ(state->view.currentView, TViewKind::kCrystal);
    ASSERT_EQ(state->view.xtalView, TXtalViewKind::kUnitCellBlock);
  }
  // A press at the path's first point, moves along the rest and a release at its end.
  void Drag(const std::vector<Point>& path, platform::TModifiers keys = {}) {
    DragIn(*window, path.front(), std::vector<Point>(path.begin() + 1, path.end()), keys, false);
  }
  void Tick() {
    platform::AdvanceTicks(1);
    platform::DeliverPostedEvents();
  }
  // The window shows the picture everywhere outside the rectangle.
  void ExpectPictureOutside(const Rect& inside) {
    const platform::TPort& shown = window->Port();
    const platform::TPort& picture = view->OffscreenPort();
    const Rect area = view->DrawingArea();
    int differing = 0;
    for (std::int32_t v = area.top; v < area.bottom; ++v)
      for (std::int32_t h = area.left; h < area.right; ++h)
        if (!inside.Contains({h, v}) && shown.GetPixel({h, v}) != picture.GetPixel({h, v})) ++differing;
    EXPECT_EQ(differing, 0);
  }
  // The marquee's top edge as the window shows it is the marching pattern in use.
  void ExpectOutlineOfPattern(std::int32_t index) {
    const platform::TPattern pattern = MakePatterns()[static_cast<std::size_t>(index)];
    const Rect& r = state->selection.roiRect;
    for (std::int32_t h = r.left; h < r.right; ++h) {
      const bool ink = (pattern.rows[static_cast<std::size_t>(r.top & 7)] >> (7 - (h & 7))) & 1;
      ASSERT_EQ(window->Port().GetPixel({h, r.top}), ink ? platform::kBlack : platform::kWhite) << h;
    }
  }

  TBuilderState* state = nullptr;
  TViewWindow* view = nullptr;
  platform::TPlatformWindow* window = nullptr;
  std::vector<std::string> status;
};

TEST_F(CanvasMarquee, ShiftSquaresTheRectangleAndAPressOutsideRemovesItBeforeActing) {
  ShowSection();
  state->view.currentTool = TCanvasTool::kRectSelect;
  Drag({{100, 100}, {130, 110}, {150, 120}}, Keys(true));
  ASSERT_TRUE(HasSelection(*state));
  EXPECT_EQ(state->selection.roiRect, MakeRect(100, 100, 120, 120));
  EXPECT_EQ(state->selection.typeOfRoi, kRoiRect);
  ASSERT_FALSE(status.empty());
  EXPECT_EQ(status.back(), "x,y: 120,120 (W: 20px, H: 20px)");
  // A click outside: the marquee goes (the window shows the picture again) and the tool acts,
  // here a band of no size that makes no marquee.
  Drag({{300, 250}});
  EXPECT_FALSE(HasSelection(*state));
  ExpectPictureOutside({});
  Drag({{100, 100}, {50, 120}}, Keys(true));
  EXPECT_EQ(state->selection.roiRect, MakeRect(80, 100, 100, 120));
  // With the oval tool the marquee is the inscribed oval: its corner is no part of it. Dragged
  // on, the window's region of it and the state's pixels stay the same.
  Drag({{300, 250}});
  state->view.currentTool = TCanvasTool::kOvalSelect;
  Drag({{40, 40}, {140, 100}});
  ASSERT_TRUE(HasSelection(*state));
  EXPECT_EQ(state->selection.typeOfRoi, kRoiOval);
  EXPECT_TRUE(PointInSelection(*state, {90, 70}));
  EXPECT_FALSE(PointInSelection(*state, {41, 41}));
  Drag({{90, 70}, {97, 61}});
  EXPECT_EQ(state->selection.roiRect, MakeRect(47, 31, 147, 91));
  EXPECT_FALSE(PointInSelection(*state, {48, 32}));
  const platform::TRegion& region = SelectionRegion(*state, *view);
  EXPECT_EQ(region.Bounds(), state->selection.roiRect);
  for (std::int32_t v = 25; v < 100; ++v)
    for (std::int32_t h = 40; h < 150; ++h) ASSERT_EQ(region.Contains({h, v}), PointInSelection(*state, {h, v}));
  ExpectPictureOutside(state->selection.roiRect);
  EXPECT_TRUE(messages.empty());
}

TEST_F(CanvasMarquee, ReleasedOutsideTheWindowTheMarqueeReachesTheReleasePoint) {
  ShowSection();
  state->view.currentTool = TCanvasTool::kRectSelect;
  const Rect area = view->DrawingArea();
  const Point beyond{area.right + 40, area.bottom + 30};
  Drag({{200, 150}, {area.right + 10, area.bottom + 5}, beyond});
  ASSERT_TRUE(HasSelection(*state));
  EXPECT_EQ(state->selection.roiRect, MakeRect(200, 150, beyond.h, beyond.v));
  // While it was dragged the band stopped at the edge.
  EXPECT_NE(std::find(status.begin(), status.end(),
                      "x,y: " + std::to_string(area.right) + "," + std::to_string(area.bottom) + " (W: " +
                          std::to_string(area.right - 200) + "px, H: " + std::to_string(area.bottom - 150) + "px)"),
            status.end());
  EXPECT_TRUE(NotInBounds(*state));
  EXPECT_EQ(messages, std::vector<std::string>{"Region must be entirely within the window"});
}

TEST_F(CanvasMarquee, OptionSelectsTheAtomsInsideInASectionButKeepsTheMarqueeInTheBlock) {
  ShowSection();
  state->view.currentTool = TCanvasTool::kRectSelect;
  const Rect band = MakeRect(120, 90, 260, 200);
  const std::int32_t rows = state->geometry.yRes;
  Drag({{band.left, band.top}, {band.right, band.bottom}}, Keys(false, true));
  EXPECT_FALSE(HasSelection(*state));
  int selected = 0;
  for (const ScreenAtomRec& a : state->screenAtoms) {
    const bool inside = band.Contains({a.sx, rows - a.sy - 1});
    ASSERT_EQ(a.state, inside ? 1 : 0) << a.sx << "," << a.sy;
    selected += inside ? 1 : 0;
  }
  EXPECT_GT(selected, 2);
  EXPECT_LT(selected, static_cast<int>(state->screenAtoms.size()));

  ShowBlock();
  std::vector<std::int32_t> before;
  for (const ScreenAtomRec& a : state->screenAtoms) before.push_back(a.state);
  Drag({{band.left, band.top}, {band.right, band.bottom}}, Keys(false, true));
  EXPECT_TRUE(HasSelection(*state));
  EXPECT_EQ(state->selection.roiRect, band);
  std::vector<std::int32_t> after;
  for (const ScreenAtomRec& a : state->screenAtoms) after.push_back(a.state);
  EXPECT_EQ(after, before);
}

TEST_F(CanvasMarquee, TheOutlineStepsOncePerTickAndOnlyThen) {
  ShowSection();
  state->view.currentTool = TCanvasTool::kRectSelect;
  Drag({{60, 50}, {180, 140}});
  ASSERT_TRUE(HasSelection(*state));
  const std::int32_t first = state->selection.patIndex;
  ExpectOutlineOfPattern(first);
  // The window painted anew from the picture keeps the outline, without a step.
  window->InvalidateAll();
  platform::DeliverPostedEvents();
  EXPECT_EQ(state->selection.patIndex, first);
  ExpectOutlineOfPattern(first);
  platform::DeliverPostedEvents();  // no tick: no step
  EXPECT_EQ(state->selection.patIndex, first);
  for (int k = 1; k <= 9; ++k) {
    Tick();
    ASSERT_EQ(state->selection.patIndex, (first + k) % 8);
    ExpectOutlineOfPattern(state->selection.patIndex);
  }
  ExpectPictureOutside(state->selection.roiRect);
  // Gone with the marquee.
  Drag({{300, 250}});
  const std::int32_t last = state->selection.patIndex;
  Tick();
  EXPECT_EQ(state->selection.patIndex, last);
}

TEST_F(CanvasMarquee, APressInsideDragsTheMarqueeWhichRepaintsEveryTickAlsoAtRest) {
  ShowSection();
  state->view.currentTool = TCanvasTool::kRectSelect;
  Drag({{60, 50}, {180, 140}});
  ASSERT_EQ(state->selection.roiRect, MakeRect(60, 50, 180, 140));
  Drag({{100, 100}, {110, 104}, {130, 120}});
  EXPECT_EQ(state->selection.roiRect, MakeRect(90, 70, 210, 160));
  EXPECT_EQ(state->selection.mouseDownLoc, (Point{100, 100}));
  EXPECT_TRUE(PointInSelection(*state, {200, 150}));
  ASSERT_FALSE(status.empty());
  EXPECT_EQ(status.back(), "x,y: 130,120 (\u2206x,\u2206y: 30,20)");
  // The old place shows the picture again.
  ExpectPictureOutside(state->selection.roiRect);

  // Pressed without moving while ticks pass: one step of the pattern a tick, the marquee in place.
  const Rect place = state->selection.roiRect;
  std::vector<std::int32_t> seen;
  std::vector<std::unique_ptr<platform::TTickTimer>> clock;
  const auto later = [&clock](std::function<void()> action) {
    clock.push_back(std::make_unique<platform::TTickTimer>(platform::TickCount(), std::move(action)));
  };
  std::function<void()> tick = [&] {
    seen.push_back(state->selection.patIndex);
    if (seen.size() == 4) {
      platform::PostMouseUp(*window, {150, 100});
      return;
    }
    platform::AdvanceTicks(1);
    later(tick);
  };
  platform::AdvanceTicks(platform::DoubleClickTicks() + 1);
  later(tick);
  platform::PostMouseDown(*window, {150, 100});
  platform::DeliverPostedEvents();
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_EQ(seen[2], (seen[1] + 1) % 8);
  EXPECT_EQ(seen[3], (seen[2] + 1) % 8);
  EXPECT_EQ(state->selection.roiRect, place);
  ExpectOutlineOfPattern(state->selection.patIndex);
}

TEST_F(CanvasMarquee, ALineAnnotationStaysDrawnUnderTheMarchingAndMovedMarquee) {
  ShowSection();
  state->view.currentTool = TCanvasTool::kArrow;
  Drag({{40, 230}, {170, 230}, {300, 230}}, Keys(false, true));
  ASSERT_EQ(view->Objects().lines.Count(), 1);
  const auto lineShown = [this] {
    for (std::int32_t h = 60; h < 280; h += 10)
      if (window->Port().GetPixel({h, 230}) != platform::kBlack) return false;
    return true;
  };
  ASSERT_TRUE(lineShown());
  state->view.currentTool = TCanvasTool::kRectSelect;
  Drag({{100, 200}, {200, 260}});
  ASSERT_TRUE(HasSelection(*state));
  Tick();
  Tick();
  EXPECT_TRUE(lineShown());
  Drag({{150, 220}, {180, 190}, {250, 160}});
  EXPECT_EQ(state->selection.roiRect, MakeRect(200, 140, 300, 200));
  EXPECT_TRUE(lineShown());
  Drag({{20, 20}});
  EXPECT_FALSE(HasSelection(*state));
  EXPECT_TRUE(lineShown());
}

// A marquee ends with the view it was drawn on: once a command shows another view, no outline
// is left and the window shows the canvas's picture, also after the outline's next step.
TEST_F(CanvasMarquee, AnotherViewEndsTheMarquee) {
  ShowSection();
  state->view.currentTool = TCanvasTool::kRectSelect;
  Drag({{120, 90}, {260, 200}});
  ASSERT_TRUE(HasSelection(*state));
  ASSERT_TRUE(test::ChooseFromMenu(platform::FourChar("BcpB")));  // Crystal B ▸ Copy Crystal A
  platform::DeliverPostedEvents();
  EXPECT_EQ(state->current, TCrystalId::B);
  EXPECT_FALSE(HasSelection(*state));
  Tick();
  EXPECT_EQ(test::WindowPixels(*view), test::WorldPixels(*view));
}

TEST_F(CanvasMarquee, RandomiseMovesOnlyTheAtomsInsideTheMarquee) {
  ShowSection();
  state->view.currentTool = TCanvasTool::kRectSelect;
  const Rect band = MakeRect(120, 90, 260, 200);
  Drag({{band.left, band.top}, {band.right, band.bottom}});
  ASSERT_TRUE(HasSelection(*state));
  const std::int32_t rows = state->geometry.yRes;
  std::set<std::array<float, 3>> inside, outside;
  for (const ScreenAtomRec& a : state->screenAtoms)
    (band.Contains({a.sx, rows - a.sy - 1}) ? inside : outside).insert({a.rx, a.ry, a.rz});
  ASSERT_FALSE(inside.empty());
  ASSERT_FALSE(outside.empty());
  // Misc ▸ Randomize, 0.3 Å, no separation test, the atoms inside the region (item 86).
  std::vector<std::string> layouts;
  TQuestionRecorder answers([&layouts](const platform::TModalQuestion& q) {
    if (q.window != nullptr) {
      layouts.push_back(q.layout);
      EXPECT_TRUE(q.window->IsControlEnabled(platform::ItemId(86)));
      q.window->SetControlText(platform::ItemId(63), "0.3");
      q.window->SetControlText(platform::ItemId(64), "0");
      q.window->ClickControl(platform::ItemId(86));
      q.window->ClickControl(platform::ItemId(1));
    }
    return platform::TModalAnswer{};
  });
  ASSERT_TRUE(test::ChooseFromMenu(platform::FourChar("Brnd")));
  EXPECT_EQ(layouts, std::vector<std::string>{"155"});
  std::size_t kept = 0, moved = 0;
  for (const ScreenAtomRec& a : state->screenAtoms) {
    kept += outside.count({a.rx, a.ry, a.rz});
    moved += inside.count({a.rx, a.ry, a.rz}) == 0 && outside.count({a.rx, a.ry, a.rz}) == 0 ? 1 : 0;
  }
  EXPECT_EQ(kept, outside.size());
  EXPECT_EQ(moved, inside.size());
}

TEST_F(CanvasMarquee, FourClicksClosingInTheStartBoxMakeAPolygonMarquee) {
  ShowSection();
  state->view.currentTool = TCanvasTool::kPolygonSelect;
  const std::vector<Point> corners = {{100, 60}, {220, 60}, {220, 180}, {100, 180}, {102, 63}};
  PostClicks(corners);
  ASSERT_TRUE(HasSelection(*state));
  const TPolygonSelection& polygon = state->selection.polygon;
  EXPECT_EQ(state->selection.typeOfRoi, kRoiPolygon);
  EXPECT_EQ(polygon.n, 4);
  EXPECT_EQ(polygon.points[4], corners.front());
  EXPECT_EQ(state->selection.roiRect, MakeRect(100, 60, 220, 180));
  EXPECT_TRUE(PointInSelection(*state, {160, 120}));
  EXPECT_FALSE(PointInSelection(*state, {230, 120}));
  // The start box and the rubber lines are gone; only the marquee's outline is new.
  ExpectPictureOutside(state->selection.roiRect);
  // A closed polygon hands the canvas back to the arrow.
  EXPECT_EQ(state->view.currentTool, TCanvasTool::kArrow);
}

TEST_F(CanvasMarquee, WithOptionAPolygonSelectsTheAtomsInsideAndLeavesNoMarquee) {
  ShowSection();
  state->view.currentTool = TCanvasTool::kPolygonSelect;
  PostClicks({{100, 60}, {220, 60}, {220, 180}, {100, 180}, {101, 61}}, Keys(false, true));
  EXPECT_FALSE(HasSelection(*state));
  EXPECT_FALSE(state->selection.polygon.closed);
  const Rect inside = MakeRect(100, 60, 220, 180);
  const std::int32_t rows = state->geometry.yRes;
  int selected = 0;
  for (const ScreenAtomRec& a : state->screenAtoms) {
    ASSERT_EQ(a.state, inside.Contains({a.sx, rows - a.sy - 1}) ? 1 : 0) << a.sx << "," << a.sy;
    selected += a.state;
  }
  EXPECT_GT(selected, 2);
}

TEST_F(CanvasMarquee, APolygonClosesItselfWhenItsRoomIsFull) {
  ShowSection();
  state->view.currentTool = TCanvasTool::kPolygonSelect;
  // The first click and 98 corners on a zigzag, none near the start.
  std::vector<Point> clicks = {{20, 20}};
  for (int k = 1; k <= kPolygonPoints - 2; ++k) clicks.push_back({20 + 3 * k, k % 2 == 0 ? 60 : 120});
  PostClicks(clicks);
  ASSERT_TRUE(HasSelection(*state));
  const TPolygonSelection& polygon = state->selection.polygon;
  EXPECT_EQ(polygon.n, kPolygonPoints - 1);
  ASSERT_EQ(polygon.points.size(), static_cast<std::size_t>(kPolygonPoints));
  EXPECT_EQ(polygon.points[static_cast<std::size_t>(kPolygonPoints - 2)], clicks.back());
  EXPECT_EQ(polygon.points.back(), clicks.front());
  // Between the closing side and the zigzag's upper corners.
  EXPECT_TRUE(PointInSelection(*state, {150, 50}));
  EXPECT_FALSE(PointInSelection(*state, {150, 30}));
}

// Ways a person ends a polygon, each after four corners, all posted before any is delivered (on
// an X server under a window manager too: CanvasPolygonUnderWindowManager): a click in the start
// box, a double click on the last corner (then a click in the start box, which the arrow takes,
// inside the marquee), Return, Escape, a click on the menu bar and one in the tools window. The
// polygon is closed or dropped, the click elsewhere does what it was aimed at, the next click on
// the menu bar opens its menu, and the canvas shows the picture outside the marquee.
TEST_F(CanvasMarquee, APolygonEndsAsAPersonEndsIt) {
  ShowSection();
  enum class Last { StartBox, DoubleClickThenStartBox, DoubleClick, Return, Escape, MenuBar, Palette };
  const struct {
    const char* what;
    Last last;
    bool kept;
  } rows[]{
      {"a click in the start box", Last::StartBox, true},
      {"a double click, then the start box", Last::DoubleClickThenStartBox, true},
      {"a double click", Last::DoubleClick, true},
      {"Return", Last::Return, true},
      {"Escape", Last::Escape, false},
      {"a click on the menu bar", Last::MenuBar, false},
      {"a click in the tools window", Last::Palette, false},
  };
  const std::vector<Point> corners = {{100, 60}, {220, 60}, {240, 120}, {220, 180}, {100, 180}};
  const Point inStartBox{103, 63};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    UseTool(TCanvasTool::kArrow);
    Click({300, 250});  // the arrow's click off any marquee: none is left
    UseTool(TCanvasTool::kPolygonSelect);
    platform::AdvanceTicks(platform::DoubleClickTicks() + 1);
    for (const Point p : corners) {
      platform::PostMouseMove(*window, p);
      platform::PostMouseDown(*window, p);
      platform::PostMouseUp(*window, p);
    }
    const Rect tool = app->Tools()->Tools().at(ToolRow(TCanvasTool::kRectSelect)).Rect();
    switch (row.last) {
      case Last::StartBox:
        platform::PostMouseDown(*window, inStartBox);
        platform::PostMouseUp(*window, inStartBox);
        break;
      case Last::DoubleClickThenStartBox:
      case Last::DoubleClick: platform::PostMouseDoubleClick(*window, corners.back()); break;
      case Last::Return: platform::PostKey(*window, 13); break;
      case Last::Escape: platform::PostKey(*window, 27); break;
      case Last::MenuBar: ASSERT_TRUE(platform::PostMenuBarClick(*window, "Edit")); break;
      case Last::Palette:
        platform::PostMouseDown(*app->ToolsWindow()->PlatformWindow(),
                                {(tool.left + tool.right) / 2, (tool.top + tool.bottom) / 2});
        platform::PostMouseUp(*app->ToolsWindow()->PlatformWindow(),
                              {(tool.left + tool.right) / 2, (tool.top + tool.bottom) / 2});
        break;
    }
    platform::DeliverPostedEvents();
    if (row.last == Last::DoubleClickThenStartBox) Click(inStartBox);
    EXPECT_EQ(platform::OpenMenuTitle(), row.last == Last::MenuBar ? "Edit" : "");
    platform::CloseOpenMenu();
    EXPECT_EQ(state->view.currentTool, row.last == Last::Palette ? TCanvasTool::kRectSelect
                                       : row.kept                ? TCanvasTool::kArrow
                                                                 : TCanvasTool::kPolygonSelect);
    EXPECT_EQ(HasSelection(*state), row.kept);
    if (row.kept) {
      EXPECT_EQ(state->selection.typeOfRoi, kRoiPolygon);
      EXPECT_EQ(state->selection.roiRect, MakeRect(100, 60, 240, 180));
      EXPECT_TRUE(PointInSelection(*state, {230, 120}));
      EXPECT_FALSE(PointInSelection(*state, {235, 70}));
    }
    ExpectPictureOutside(row.kept ? state->selection.roiRect : Rect{});
    // The program takes clicks as before: one on the menu bar opens the menu.
    ASSERT_TRUE(platform::PostMenuBarClick(*window, "Edit"));
    platform::DeliverPostedEvents();
    EXPECT_EQ(platform::OpenMenuTitle(), "Edit");
    platform::CloseOpenMenu();
  }
  EXPECT_TRUE(messages.empty());
}

// The same ends through the X server under a window manager, with real input as xdotool makes it
// (CanvasPolygonOnXUnderWindowManager): each corner a click of its own, the double click two
// clicks in quick succession. The toolkit first hands each of these to its window object of the
// canvas, not to the canvas's widget. The closed polygon selects (Cut Atoms is enabled); one
// dropped leaves nothing drawn on the screen.
TEST_F(CanvasMarquee, APolygonEndsAsAPersonEndsItThroughTheXServer) {
  if (!RunsOnAnXServer()) GTEST_SKIP() << "needs an X server with a window manager (xvfb-run)";
  ShowSection();
  window->Select();
  ASSERT_TRUE(ServeEventsUntil([&] { return window->IsExposed(); }));
  enum class Last { StartBox, DoubleClickThenStartBox, DoubleClick, Return, Escape, MenuBar, Palette };
  const struct {
    const char* what;
    Last last;
    bool kept;
  } rows[]{
      {"a click in the start box", Last::StartBox, true},
      {"a double click, then the start box", Last::DoubleClickThenStartBox, true},
      {"a double click", Last::DoubleClick, true},
      {"Return", Last::Return, true},
      {"Escape", Last::Escape, false},
      {"a click on the menu bar", Last::MenuBar, false},
      {"a click in the tools window", Last::Palette, false},
  };
  std::vector<Point> corners = {{100, 60}, {220, 60}, {240, 120}, {220, 180}, {100, 180}};
  // The last corner, where the double click closes, on the centre of the atom nearest it.
  {
    const std::int32_t rows = state->geometry.yRes;
    Point nearest = corners.back();
    int best = 1 << 30;
    for (const ScreenAtomRec& a : state->screenAtoms) {
      const Point p{a.sx, rows - a.sy - 1};
      const int d = std::abs(p.h - 100) + std::abs(p.v - 180);
      if (d < best) best = d, nearest = p;
    }
    ASSERT_LT(best, 30);
    corners.back() = nearest;
  }
  const Rect bounds = MakeRect(std::min(100, corners.back().h), 60, 240, std::max(180, corners.back().v));
  const Point inStartBox{103, 63};
  platform::TPlatformWindow& tools = *app->ToolsWindow()->PlatformWindow();
  const Rect tool = app->Tools()->Tools().at(ToolRow(TCanvasTool::kRectSelect)).Rect();
  const Point toolOnScreen = tools.LocalToGlobal({(tool.left + tool.right) / 2, (tool.top + tool.bottom) / 2});
  const auto editOnScreen = platform::MenuTitleOnScreen(*window, "Edit");
  ASSERT_TRUE(editOnScreen);
  // The corners are on the canvas as the screen shows it: no palette lies over them.
  for (TWindow* palette : {app->ToolsWindow(), app->AtomWindow(), app->InfoWindow()})
    for (const Point p : corners)
      ASSERT_FALSE(palette->PlatformWindow()->StructureBounds().Contains(window->LocalToGlobal(p)))
          << palette->PlatformWindow()->Title() << " covers " << p.h << "," << p.v;
  const auto moveTo = [](std::vector<std::string>& command, Point global) {
    for (std::string word :
         {std::string("mousemove"), std::string("--sync"), std::to_string(global.h), std::to_string(global.v)})
      command.push_back(std::move(word));
  };
  const auto clickAt = [&](std::vector<std::string>& command, Point global, int clicks = 1) {
    moveTo(command, global);
    command.insert(command.end(), {"click", "--repeat", std::to_string(clicks), "--delay", "40", "1"});
  };
  // The screen shows the picture at the point of the canvas.
  const auto shownAsPicture = [&](Point p) {
    const auto shown = platform::ShownPixel(*window, p);
    const platform::RGBColor picture = view->OffscreenPort().GetPixel(p);
    return shown && shown->red >> 8 == picture.red >> 8 && shown->green >> 8 == picture.green >> 8 &&
           shown->blue >> 8 == picture.blue >> 8;
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    UseTool(TCanvasTool::kArrow);
    Click({300, 250});  // the arrow's click off any marquee: none is left
    UseTool(TCanvasTool::kPolygonSelect);
    platform::AdvanceTicks(platform::DoubleClickTicks() + 1);
    std::vector<std::string> command = {"xdotool"};
    const bool doubleClick = row.last == Last::DoubleClick || row.last == Last::DoubleClickThenStartBox;
    for (std::size_t k = 0; k < corners.size(); ++k)
      clickAt(command, window->LocalToGlobal(corners[k]), doubleClick && k + 1 == corners.size() ? 2 : 1);
    switch (row.last) {
      case Last::StartBox: clickAt(command, window->LocalToGlobal(inStartBox)); break;
      case Last::DoubleClickThenStartBox:
      case Last::DoubleClick: break;
      case Last::Return: command.insert(command.end(), {"key", "Return"}); break;
      case Last::Escape: command.insert(command.end(), {"key", "Escape"}); break;
      case Last::MenuBar: clickAt(command, *editOnScreen); break;
      case Last::Palette: clickAt(command, toolOnScreen); break;
    }
    ASSERT_EQ(test_on_x::RunServingEvents(command), 0);
    if (row.last == Last::DoubleClickThenStartBox) {
      platform::AdvanceTicks(platform::DoubleClickTicks() + 1);
      std::vector<std::string> then = {"xdotool"};
      clickAt(then, window->LocalToGlobal(inStartBox));
      ASSERT_EQ(test_on_x::RunServingEvents(then), 0);
    }
    const TCanvasTool expectedTool = row.last == Last::Palette ? TCanvasTool::kRectSelect
                                     : row.kept                ? TCanvasTool::kArrow
                                                               : TCanvasTool::kPolygonSelect;
    EXPECT_TRUE(ServeEventsUntil(
        [&] {
          return state->view.currentTool == expectedTool &&
                 (row.last != Last::MenuBar || platform::OpenMenuTitle() == "Edit");
        },
        20));
    EXPECT_EQ(platform::OpenMenuTitle(), row.last == Last::MenuBar ? "Edit" : "");
    platform::CloseOpenMenu();
    EXPECT_EQ(HasSelection(*state), row.kept);
    if (row.kept) {
      EXPECT_EQ(state->selection.typeOfRoi, kRoiPolygon);
      EXPECT_EQ(state->selection.roiRect, bounds);
      EXPECT_TRUE(PointInSelection(*state, {230, 120}));
      EXPECT_FALSE(PointInSelection(*state, {235, 70}));
    }
    ExpectPictureOutside(row.kept ? state->selection.roiRect : Rect{});
    if (!row.kept) {
      // The middles of the sides, and on the menu bar's row the middle of the line from the last
      // corner up to the canvas's top edge, where the pointer went.
      std::vector<Point> onLines;
      const auto middle = [&onLines](Point a, Point b) {
        for (const int dh : {-1, 0, 1}) onLines.push_back({(a.h + b.h) / 2 + dh, (a.v + b.v) / 2});
      };
      for (std::size_t k = 0; k + 1 < corners.size(); ++k) middle(corners[k], corners[k + 1]);
      if (row.last == Last::MenuBar) middle(corners.back(), {window->GlobalToLocal(*editOnScreen).h, 0});
      EXPECT_TRUE(ServeEventsUntil(
          [&] {
            for (const Point p : onLines)
              if (!shownAsPicture(p)) return false;
            return true;
          },
          20));
    }
    // The program takes clicks as before: one on the menu bar opens the menu, whose Cut Atoms
    // is there for the atoms of a closed polygon.
    std::vector<std::string> menu = {"xdotool"};
    clickAt(menu, *editOnScreen);
    ASSERT_EQ(test_on_x::RunServingEvents(menu), 0);
    EXPECT_TRUE(ServeEventsUntil([] { return platform::OpenMenuTitle() == "Edit"; }, 20));
    EXPECT_EQ(platform::IsMenuCommandEnabled(platform::FourChar("Bcut")), row.kept);
    platform::CloseOpenMenu();
    platform::DeliverPostedEvents();
  }
  EXPECT_TRUE(messages.empty());
  // No click of the polygon's reached the canvas's tools: no dialog (the periodic table of a
  // double click on an atom) came up.
  EXPECT_TRUE(asked.empty());
}

// Runs a step from the program's event loop, again and again until it answers true: also from
// within the loops of the canvas's tools, where a test's own code would wait for the tool to end.
class TStepsInTheEventLoop {
public:
  explicit TStepsInTheEventLoop(std::function<bool()> step) : mStep(std::move(step)) { Arm(); }
  bool Done() const { return mDone; }

private:
  // A timer already due fires at the loop's next look at the clock, frozen as it is.
  void Arm() {
    mTimer = std::make_unique<platform::TTickTimer>(platform::TickCount(), [this] {
      if (mStep())
        mDone = true;
      else
        Arm();
    });
  }
  std::function<bool()> mStep;
  std::unique_ptr<platform::TTickTimer> mTimer;
  bool mDone = false;
};

// The polygon drawn corner by corner through the X server under a window manager
// (CanvasPolygonSidesOnXUnderWindowManager), the pointer moving smoothly from corner to corner
// as a hand moves it. Each stroke of input is made by xdotool, started from the event loop once
// the program has taken the stroke before, so from within the tool's own loop of clicks. After
// each corner the canvas shows every side drawn so far along its whole length and nothing else
// over its picture, the screen showing the same; after a click on a tool in the tools window it
// shows its picture again, on the screen too.
TEST_F(CanvasMarquee, APolygonShowsItsSidesWhileDrawnAndTakesThemAwayThroughTheXServer) {
  if (!RunsOnAnXServer()) GTEST_SKIP() << "needs an X server with a window manager (xvfb-run)";
  ShowSection();
  window->Select();
  ASSERT_TRUE(ServeEventsUntil([&] { return window->IsExposed(); }));
  const std::vector<Point> corners = {{100, 60}, {220, 60}, {240, 120}, {220, 180}};
  const Point rubberEnd{150, 230};
  for (TWindow* palette : {app->ToolsWindow(), app->AtomWindow(), app->InfoWindow()})
    for (const Point p : {corners[0], corners[1], corners[2], corners[3], rubberEnd})
      ASSERT_FALSE(palette->PlatformWindow()->StructureBounds().Contains(window->LocalToGlobal(p)))
          << palette->PlatformWindow()->Title() << " covers " << p.h << "," << p.v;
  platform::TPlatformWindow& tools = *app->ToolsWindow()->PlatformWindow();
  const Rect tool = app->Tools()->Tools().at(ToolRow(TCanvasTool::kRectSelect)).Rect();
  const Point toolOnScreen = tools.LocalToGlobal({(tool.left + tool.right) / 2, (tool.top + tool.bottom) / 2});
  const platform::TPort& canvasPort = window->Port();
  const platform::TPort& picture = view->OffscreenPort();
  const Rect area = platform::SectRect(view->DrawingArea(), MakeRect(0, 0, state->geometry.xRes, state->geometry.yRes));
  const Rect startBox = PolygonStartBox(corners.front());
  using Line = std::pair<Point, Point>;
  const auto differs = [&](Point p) { return canvasPort.GetPixel(p) != picture.GetPixel(p); };
  // Nine points evenly along the line, each with a pixel within one of it that the canvas shows
  // otherwise than its picture: those pixels, and how many of the points had none.
  const auto inkAlong = [&](const Line& line, std::vector<Point>& ink) {
    int bare = 0;
    for (int k = 1; k <= 9; ++k) {
      const Point at{line.first.h + (line.second.h - line.first.h) * k / 10,
                     line.first.v + (line.second.v - line.first.v) * k / 10};
      std::optional<Point> found;
      for (int dv = -1; dv <= 1 && !found; ++dv)
        for (int dh = -1; dh <= 1 && !found; ++dh)
          if (differs({at.h + dh, at.v + dv})) found = Point{at.h + dh, at.v + dv};
      if (found)
        ink.push_back(*found);
      else
        ++bare;
    }
    return bare;
  };
  // The canvas's pixels farther than two from the lines and the start box that it shows otherwise
  // than its picture.
  const auto strayPixels = [&](const std::vector<Line>& lines) {
    const Rect nearBox = MakeRect(startBox.left - 2, startBox.top - 2, startBox.right + 2, startBox.bottom + 2);
    const auto nearLine = [](Point p, const Line& line) {
      const double ah = line.first.h, av = line.first.v;
      const double bh = line.second.h - ah, bv = line.second.v - av;
      const double t = std::clamp(((p.h - ah) * bh + (p.v - av) * bv) / std::max(1.0, bh * bh + bv * bv), 0.0, 1.0);
      return std::hypot(p.h - ah - t * bh, p.v - av - t * bv) <= 2.0;
    };
    int stray = 0;
    for (std::int32_t v = area.top; v < area.bottom; ++v)
      for (std::int32_t h = area.left; h < area.right; ++h)
        if (differs({h, v}) && !nearBox.Contains({h, v}) &&
            std::none_of(lines.begin(), lines.end(), [&](const Line& l) {
              return nearLine({h, v}, l);
            }))
          ++stray;
    return stray;
  };
  // The screen shows what the canvas holds at the points.
  const auto screenShowsCanvas = [&](const std::vector<Point>& points) {
    for (const Point p : points) {
      const auto onScreen = platform::ShownPixel(*window, p);
      const platform::RGBColor held = canvasPort.GetPixel(p);
      if (!onScreen || onScreen->red >> 8 != held.red >> 8 || onScreen->green >> 8 != held.green >> 8 ||
          onScreen->blue >> 8 != held.blue >> 8)
        return false;
    }
    return true;
  };
  // xdotool's words for a smooth move from one point of the screen to another, then a click.
  const auto moveFrom = [](Point from, Point to, bool click) {
    std::vector<std::string> command = {"xdotool"};
    for (int k = 1; k <= 12; ++k)
      command.insert(command.end(), {"mousemove", "--sync", std::to_string(from.h + (to.h - from.h) * k / 12),
                                     std::to_string(from.v + (to.v - from.v) * k / 12)});
    if (click) command.insert(command.end(), {"click", "1"});
    return command;
  };
  const auto onScreen = [&](Point local) { return window->LocalToGlobal(local); };
  struct Stroke {
    std::string what;
    std::vector<std::string> command;
    std::function<bool()> taken;  // the program has taken the stroke's input
    std::vector<Line> lines;      // drawn over the picture then
    bool last = false;            // ends the polygon: the picture is shown where ink was
  };
  const TPolygonSelection& polygon = state->selection.polygon;
  std::vector<Stroke> strokes;
  strokes.push_back({"the first corner",
                     {"xdotool", "mousemove", "--sync", std::to_string(onScreen(corners[0]).h),
                      std::to_string(onScreen(corners[0]).v), "click", "1"},
                     [&] { return polygon.points.size() == 1 && !platform::MouseButtonDown(); },
                     {}});
  for (std::size_t k = 1; k < corners.size(); ++k) {
    Stroke stroke{"corner " + std::to_string(k + 1),
                  moveFrom(onScreen(corners[k - 1]), onScreen(corners[k]), true),
                  [&polygon, k] { return polygon.points.size() == k + 1 && !platform::MouseButtonDown(); },
                  {}};
    for (std::size_t j = 1; j <= k; ++j) stroke.lines.emplace_back(corners[j - 1], corners[j]);
    strokes.push_back(std::move(stroke));
  }
  {
    Stroke stroke{"the rubber line", moveFrom(onScreen(corners.back()), onScreen(rubberEnd), false),
                  [&] { return platform::GetMouse(*window) == rubberEnd; }, strokes.back().lines};
    stroke.lines.emplace_back(corners.back(), rubberEnd);
    strokes.push_back(std::move(stroke));
  }
  strokes.push_back({"a click on a tool",
                     moveFrom(onScreen(rubberEnd), toolOnScreen, true),
                     [&] { return state->view.currentTool == TCanvasTool::kRectSelect; },
                     {},
                     true});

  UseTool(TCanvasTool::kPolygonSelect);
  ASSERT_TRUE(polygon.points.empty());
  platform::AdvanceTicks(platform::DoubleClickTicks() + 1);
  std::size_t next = 0;
  std::unique_ptr<test_on_x::TStartedCommand> running;
  // Where the stroke is: its input taken, then a quarter of a second passed on the clock (the
  // program's idle work, which puts the pointer's place on the status line, has run), then the
  // canvas looked at.
  enum class Phase { Input, Idle, Shown } phase = Phase::Input;
  std::vector<Point> ink, allInk;
  // Each stroke is given this long to be taken and shown, for a machine busy with other work.
  const auto kAllowed = std::chrono::seconds(30);
  auto deadline = std::chrono::steady_clock::now() + kAllowed;
  const auto giveUp = [&](const std::string& why) {
    ADD_FAILURE() << strokes[next].what << ": " << why;
    running.reset();
    platform::PostKey(*window, 27);  // Escape ends the polygon
    return true;
  };
  const TStepsInTheEventLoop steps([&] {
    const Stroke& stroke = strokes[next];
    if (!running) {
      running = std::make_unique<test_on_x::TStartedCommand>(stroke.command);
      if (!running->Started()) return giveUp("xdotool did not start");
      phase = Phase::Input;
      deadline = std::chrono::steady_clock::now() + kAllowed;
      return false;
    }
    if (std::chrono::steady_clock::now() > deadline)
      return giveUp(phase == Phase::Shown ? "the screen does not show the canvas" : "the input was not taken");
    if (!running->Ended()) return false;
    if (running->Status() != 0) return giveUp("xdotool failed");
    switch (phase) {
      case Phase::Input:
        if (!stroke.taken()) return false;
        platform::AdvanceTicks(
            std::max<std::uint32_t>(platform::kTicksPerSecond / 4 + 1, platform::DoubleClickTicks() + 1));
        phase = Phase::Idle;
        return false;
      case Phase::Idle: {
        SCOPED_TRACE(stroke.what);
        ink.clear();
        for (const Line& line : stroke.lines)
          EXPECT_EQ(inkAlong(line, ink), 0) << "the line from " << line.first.h << "," << line.first.v << " to "
                                            << line.second.h << "," << line.second.v << " is not drawn whole";
        EXPECT_EQ(strayPixels(stroke.lines), 0);
        allInk.insert(allInk.end(), ink.begin(), ink.end());
        phase = Phase::Shown;
        [[fallthrough]];
      }
      case Phase::Shown:
        if (!screenShowsCanvas(stroke.last ? allInk : ink)) return false;
        running.reset();
        return ++next == strokes.size();
    }
    return false;
  });
  ASSERT_TRUE(ServeEventsUntil([&] { return steps.Done(); }, 300));
  EXPECT_EQ(next, strokes.size());
  EXPECT_EQ(state->view.currentTool, TCanvasTool::kRectSelect);
  EXPECT_FALSE(HasSelection(*state));
  ExpectPictureOutside({});
  EXPECT_TRUE(messages.empty());
  EXPECT_TRUE(asked.empty());
}

TEST_F(CanvasMarquee, APolygonClosedByItsFirstClickIsDropped) {
  ShowSection();
  state->view.currentTool = TCanvasTool::kPolygonSelect;
  PostClicks({{150, 150}, {152, 148}});
  EXPECT_FALSE(HasSelection(*state));
  EXPECT_FALSE(state->selection.polygon.closed);
  ExpectPictureOutside({});
}

}  // namespace
}  // namespace qrvs::builder
