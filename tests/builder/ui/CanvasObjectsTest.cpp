// Line annotations and guides on PrismolithX's canvas, made and moved by posted presses, drags
// and keys: Option-drags with the arrow tool leave annotations (none for a drag that ends where
// it began), clicks select them and Delete removes the selected ones; guides come out of the
// ruler strips shown from the Option menu, move, and go when let go outside the drawing area.
// What the window shows is read from its pixels: the annotations and guides lie over the copied
// picture, never in the offscreen picture.

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "builder/CanvasLayout.h"
#include "builder/TBuilderState.h"
#include "builder/CanvasTool.h"
#include "builder/ui/BuilderColors.h"
#include "builder/ui/CanvasObjects.h"
#include "builder/ui/CanvasTools.h"
#include "builder/ui/ScreenRedraw.h"
#include "builder/ui/TBuilderCanvas.h"
#include "builder/ui/TPrismolithApp.h"
#include "builder/ui/ViewWindow.h"
#include "platform/ui/Commands.h"
#include "platform/ui/Events.h"
#include "platform/ui/PlatformWindow.h"
#include "platform/ui/Port.h"
#include "platform/ui/SyntheticEvents.h"
#include "tests/builder/ui/MenuChoice.h"
#include "tests/app/ui/AppTestSupport.h"
#include "tests/builder/ui/CanvasTestSupport.h"

namespace qrvs::builder::test {
namespace {

using platform::Point;

class CanvasObjectsRoad : public TCanvasFixture {
protected:
  CanvasObjectsRoad() {
    state().hooks.status = [this](std::string_view text) { status.emplace_back(text); };
    // A section view with no atoms and no frame: the picture is white. The arrow tool.
    state().view.currentView = TViewKind::kCrystal;
    state().view.xtalView = TXtalViewKind::kSection;
    state().view.drawOutline = false;
    UseTool(TCanvasTool::kArrow);
    ReDrawScreenAtoms(state(), view());
  }

  platform::TPlatformWindow& Window() { return *app->Canvas()->PlatformWindow(); }
  const platform::TPort& Port() { return Window().Port(); }
  void DragThrough(const std::vector<Point>& path, platform::TModifiers modifiers = {}) {
    Drag(path.front(), std::vector<Point>(path.begin() + 1, path.end()), modifiers);
  }
  bool Black(Point p) { return Port().GetPixel(p) == platform::kBlack; }
  bool White(Point p) { return Port().GetPixel(p) == platform::kWhite; }
  TObjectList& Lines() { return view().Objects().lines; }
  TObjectList& Guides() { return view().Objects().guides; }
  const TLine& LineAt(int i) { return dynamic_cast<const TLine&>(*Lines().Object(i)); }

  // The rows (horizontal guides) or columns (vertical ones) of the drawing area holding pixels
  // of the guides' colour, and those holding any ink at all, the guide ruler's own two lines
  // left out.
  // The guides' colour as the window's 8 bits per channel hold it.
  static bool GuideColour(platform::RGBColor c) {
    static const platform::RGBColor guide = MakeBuilderColorTable()[120];
    return c.red >> 8 == guide.red >> 8 && c.green >> 8 == guide.green >> 8 && c.blue >> 8 == guide.blue >> 8;
  }

  struct TInk {
    std::set<int> guide, any;
  };
  TInk InkAcross(bool rows) {
    const platform::Rect clip = CanvasDrawingClip(view());
    const int cx = view().DrawingArea().Width() / 2 + state().guideRuler.h;
    const int cy = view().DrawingArea().Height() / 2 + state().guideRuler.v;
    TInk ink;
    for (int v = clip.top; v < clip.bottom; ++v)
      for (int h = clip.left; h < clip.right; ++h) {
        if (h == cx || v == cy) continue;
        const platform::RGBColor c = Port().GetPixel({h, v});
        if (c == platform::kWhite) continue;
        ink.any.insert(rows ? v : h);
        if (GuideColour(c)) ink.guide.insert(rows ? v : h);
      }
    return ink;
  }

  std::set<int> GuideRowsInColumn(int h) {
    std::set<int> rows;
    const platform::Rect clip = CanvasDrawingClip(view());
    for (int v = clip.top; v < clip.bottom; ++v)
      if (GuideColour(Port().GetPixel({h, v}))) rows.insert(v);
    return rows;
  }

  std::vector<std::string> status;
};

TEST_F(CanvasObjectsRoad, AnOptionDragLeavesOneAnnotationOverThePictureAndAClickInPlaceNone) {
  DragThrough({{50, 60}, {90, 100}, {150, 110}}, Keys(false, true));
  ASSERT_EQ(Lines().Count(), 1);
  EXPECT_EQ(LineAt(0).Shape().start, (Point{50, 60}));
  EXPECT_EQ(LineAt(0).Shape().end, (Point{150, 110}));
  EXPECT_FALSE(LineAt(0).IsSelected());
  // Drawn in the window, solid from end to end; the offscreen picture stays white.
  for (const Point p : {Point{50, 60}, Point{100, 85}, Point{150, 110}}) EXPECT_TRUE(Black(p)) << p.h << "," << p.v;
  EXPECT_EQ(view().OffscreenPort().GetPixel({100, 85}), platform::kWhite);
  // The rubber band's path leaves nothing behind.
  EXPECT_TRUE(White({70, 80}));

  // Option-click, and an Option-drag that comes back to its start: no annotation, no dot.
  Click({200, 200}, Keys(false, true));
  DragThrough({{220, 150}, {260, 170}, {220, 150}}, Keys(false, true));
  EXPECT_EQ(Lines().Count(), 1);
  EXPECT_TRUE(White({200, 200}));
  EXPECT_TRUE(White({220, 150}));
  EXPECT_TRUE(White({240, 160}));

  // A repaint of the window (an update) and a copy of the whole picture draw it again.
  Window().InvalidateAll();
  Window().UpdateNow();
  EXPECT_TRUE(Black({100, 85}));
  view().CopyToWindow();
  EXPECT_TRUE(Black({100, 85}));

  // A measured distance kept: drawn and listed, unless its ends are one point.
  EXPECT_FALSE(KeepLineAnnotation(state(), view(), {300, 50}, {300, 50}));
  EXPECT_EQ(Lines().Count(), 1);
  EXPECT_TRUE(White({300, 50}));
  EXPECT_TRUE(KeepLineAnnotation(state(), view(), {300, 50}, {300, 90}));
  ASSERT_EQ(Lines().Count(), 2);
  EXPECT_TRUE(LineAt(1).Shape().isVertical);
  EXPECT_TRUE(Black({300, 70}));
  EXPECT_TRUE(messages.empty());
}

TEST_F(CanvasObjectsRoad, ClicksSelectAnnotationsAndDeleteRemovesTheSelectedOnes) {
  DragThrough({{40, 40}, {140, 40}}, Keys(false, true));    // horizontal
  DragThrough({{60, 100}, {120, 160}}, Keys(false, true));  // sloping
  ASSERT_EQ(Lines().Count(), 2);

  // Within a pixel of the horizontal one: it alone is selected, and drawn patterned.
  Click({90, 41});
  EXPECT_TRUE(Lines().Object(0)->IsSelected());
  EXPECT_FALSE(Lines().Object(1)->IsSelected());
  int gaps = 0;
  for (int h = 40; h <= 140; ++h) gaps += White({h, 40}) ? 1 : 0;
  EXPECT_GT(gaps, 20);
  // A click on the other moves the selection to it; beside both selects nothing.
  Click({91, 130});
  EXPECT_FALSE(Lines().Object(0)->IsSelected());
  EXPECT_TRUE(Lines().Object(1)->IsSelected());
  for (int h = 40; h <= 140; ++h) EXPECT_TRUE(Black({h, 40})) << h;
  // Shift adds the horizontal one.
  Click({100, 39}, Keys(true));
  EXPECT_TRUE(Lines().Object(0)->IsSelected());
  EXPECT_TRUE(Lines().Object(1)->IsSelected());
  // Shift on the sloping one takes it out again.
  Click({90, 131}, Keys(true));
  EXPECT_FALSE(Lines().Object(1)->IsSelected());

  // Delete (from the keyboard, the arrow tool current) removes the selected line only.
  platform::PostKey(Window(), 8);
  platform::DeliverPostedEvents();
  ASSERT_EQ(Lines().Count(), 1);
  EXPECT_EQ(LineAt(0).Shape().start, (Point{60, 100}));
  EXPECT_TRUE(White({90, 40}));
  EXPECT_TRUE(Black({90, 130}));
  // A click off every line deselects; Return then removes nothing.
  Click({90, 133});  // squared distance 1 + 4 from the line's point (91, 131): on it
  EXPECT_TRUE(Lines().Object(0)->IsSelected());
  Click({90, 134});  // 4 + 4 from (92, 132): beside it
  EXPECT_FALSE(Lines().Object(0)->IsSelected());
  Click({90, 133});
  Click({300, 40});
  EXPECT_FALSE(Lines().Object(0)->IsSelected());
  platform::PostKey(Window(), 13);
  platform::DeliverPostedEvents();
  EXPECT_EQ(Lines().Count(), 1);
  EXPECT_TRUE(Black({90, 130}));
  // The Delete key removes a selected line as Backspace does.
  Click({91, 130});
  ASSERT_TRUE(Lines().Object(0)->IsSelected());
  platform::PostKey(Window(), 127);
  platform::DeliverPostedEvents();
  EXPECT_EQ(Lines().Count(), 0);
}

TEST_F(CanvasObjectsRoad, ADraggedLineIsHitAndDrawnOnlyAtItsNewPlace) {
  DragThrough({{100, 100}, {160, 130}}, Keys(false, true));
  ASSERT_EQ(Lines().Count(), 1);
  TObject* line = Lines().Object(0);
  // Lines move only through their own drag: a press on it starts one here.
  view().mouseDownAction = [line](const platform::TMouseEvent& e) {
    Point p = e.where;
    line->Drag(&p);
  };
  DragThrough({{130, 115}, {150, 140}, {170, 165}});
  EXPECT_FALSE(line->IsPtInObject({130, 115}));
  EXPECT_TRUE(line->IsPtInObject({170, 165}));
  EXPECT_EQ(LineAt(0).Shape().start, (Point{140, 150}));
  EXPECT_TRUE(White({130, 115}));
  EXPECT_TRUE(White({150, 140}));  // no trace of the feedback on the way
  EXPECT_TRUE(Black({170, 165}));
  EXPECT_TRUE(Black({200, 180}));
}

TEST_F(CanvasObjectsRoad, GuidesComeOutOfTheRulerStripsAndGoWhenLetGoOutside) {
  const platform::Rect area = view().DrawingArea();
  const int w = area.Width(), h = area.Height();
  ASSERT_GE(h, 200);
  const int midH = w / 3;
  // Every other step of a drag also repaints the whole window, as an update in the middle of a
  // drag would: what is seen must not change by it. While `watch` is set, the rows with ink are
  // counted at every step.
  bool watch = false;
  std::vector<std::set<int>> seen;
  state().hooks.status = [&](std::string_view text) {
    status.emplace_back(text);
    if (status.size() % 2 == 1) {
      Window().InvalidateAll();
      Window().UpdateNow();
    }
    if (watch) seen.push_back(InkAcross(true).any);
  };
  // Shown from the Option menu: the strips along the top and left edges, the drawing area less them.
  ASSERT_TRUE(test::ChooseFromMenu(platform::FourChar("Bgui")));
  ASSERT_TRUE(state().guideRuler.visible);
  EXPECT_EQ(CanvasDrawingClip(view()), platform::MakeRect(6, 6, w, h));
  EXPECT_TRUE(Black({0, 0}));
  EXPECT_TRUE(Black({0, h / 3}));
  // The strips lie where the canvas lays out its controls and take presses all over.
  EXPECT_EQ(view().Objects().horizontalRuler.Bounds(), canvas().Controls().hGuide);
  EXPECT_EQ(view().Objects().verticalRuler.Bounds(), canvas().Controls().vGuide);
  EXPECT_EQ(view().Objects().verticalRuler.TestGuideControl({2, h / 3}), 1);
  EXPECT_TRUE(InkAcross(true).any.empty());

  // Out of the top strip to row h/4 and let go: one horizontal guide there.
  const int r1 = h / 4, r2 = h / 3 + 7, r3 = h - 30;
  DragThrough({{midH, 2}, {midH, 30}, {midH, r1}});
  ASSERT_EQ(Guides().Count(), 1);
  const auto* guide = dynamic_cast<const TGuide*>(Guides().Object(0));
  ASSERT_NE(guide, nullptr);
  EXPECT_EQ(guide->Orientation(), GuideOrientation::kHorizontalGuide);
  EXPECT_EQ(guide->V(), r1);
  EXPECT_EQ(InkAcross(true).guide, (std::set<int>{r1}));
  EXPECT_EQ(InkAcross(true).any, (std::set<int>{r1}));
  ASSERT_FALSE(status.empty());
  // The position line follows the guide (a section: with its place in Å after the pixels).
  const std::string position = "x,y: " + std::to_string(midH) + "px," + std::to_string(r1) + "px (";
  EXPECT_EQ(status.back().rfind(position, 0), 0u) << status.back();

  // A second one taken out over the bottom strip and back in, in one drag: one line, where it
  // was let go.
  watch = true;
  DragThrough({{midH, 3}, {midH, r2 - 20}, {midH, r2 - 10}, {midH, h + 5}, {midH + 40, h + 5}, {midH + 40, r2}});
  watch = false;
  ASSERT_EQ(seen.size(), 5u);
  EXPECT_EQ(seen[0], (std::set<int>{r1, r2 - 20}));
  EXPECT_EQ(seen[1], (std::set<int>{r1, r2 - 10}));
  EXPECT_EQ(seen[2], (std::set<int>{r1}));
  EXPECT_EQ(seen[3], (std::set<int>{r1}));
  EXPECT_EQ(seen[4], (std::set<int>{r1, r2}));
  ASSERT_EQ(Guides().Count(), 2);
  EXPECT_EQ(InkAcross(true).any, (std::set<int>{r1, r2}));
  // A third let go over the bottom strip: none.
  DragThrough({{midH, 3}, {midH, r3}, {midH, h + 5}});
  EXPECT_EQ(Guides().Count(), 2);
  EXPECT_EQ(InkAcross(true).any, (std::set<int>{r1, r2}));

  // The first guide, pressed 2 rows off, moves to r3.
  DragThrough({{w - 40, r1 + 2}, {w - 40, r1 + 30}, {w - 40, r3}});
  EXPECT_EQ(guide->V(), r3);
  EXPECT_EQ(InkAcross(true).any, (std::set<int>{r2, r3}));
  Window().InvalidateAll();
  Window().UpdateNow();
  EXPECT_EQ(InkAcross(true).any, (std::set<int>{r2, r3}));
  // Dragged off the drawing area it is deleted.
  DragThrough({{midH, r3}, {midH, r3 + 5}, {midH, -10}});
  ASSERT_EQ(Guides().Count(), 1);
  EXPECT_EQ(InkAcross(true).any, (std::set<int>{r2}));

  // A vertical guide from the left strip.
  const int c1 = w / 4;
  DragThrough({{2, h / 3}, {c1, h / 3}});
  ASSERT_EQ(Guides().Count(), 2);
  const auto* vertical = dynamic_cast<const TGuide*>(Guides().Object(1));
  ASSERT_NE(vertical, nullptr);
  EXPECT_EQ(vertical->Orientation(), GuideOrientation::kVerticalGuide);
  EXPECT_EQ(vertical->H(), c1);
  // Its column takes the guide colour down the drawing area; the next columns only where they
  // cross the horizontal guide.
  EXPECT_GT(GuideRowsInColumn(c1).size(), static_cast<std::size_t>(h / 2));
  for (const int r : GuideRowsInColumn(c1 + 5)) EXPECT_EQ(r, r2);

  // Hidden, the strips and guides are gone from the window; the guides stay for the next showing.
  ASSERT_TRUE(test::ChooseFromMenu(platform::FourChar("Bgui")));
  EXPECT_FALSE(state().guideRuler.visible);
  EXPECT_TRUE(White({0, 0}));
  EXPECT_TRUE(InkAcross(true).any.empty());
  EXPECT_EQ(Guides().Count(), 2);
  EXPECT_TRUE(messages.empty());
}

}  // namespace
}  // namespace qrvs::builder::test
