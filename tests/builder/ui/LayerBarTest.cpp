// The layer bar under the canvas, driven by posted clicks and drags: which part a press hits,
// the arrows within 1 .. maximum, the pop-up of the layers and the label.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "builder/LayerBar.h"
#include "builder/Layers.h"
#include "builder/TBuilderState.h"
#include "builder/ui/ViewCommands.h"
#include "builder/ui/ViewWindow.h"
#include "platform/ui/Port.h"
#include "platform/ui/ModalQuestions.h"
#include "platform/ui/SyntheticEvents.h"
#include "tests/app/ui/AppTestSupport.h"
#include "tests/builder/ui/ViewWindowTestSupport.h"

namespace qrvs::builder::test {
namespace {

// A canvas 224 pixels wide, whose layer bar is 224/2 − 16 = 96 pixels wide; its screen atoms lie
// in three layers (depths split where an atom is 0.5 Å or more beyond its layer's first).
class TLayerBarFixture {
public:
  explicit TLayerBarFixture(bool layers = true) : home("builder-layers"), window(state, 40, 40, 224, 160) {
    if (!layers) return;
    for (float depth : {-1.25f, -1.0f, -0.8f, 0.0f, 0.2f, 1.0f}) {
      ScreenAtomRec a;
      a.rz = depth;
      state.screenAtoms.push_back(a);
    }
    CreateLayers(state);
    window.RebuildLayerMenu();
    window.layerChangedAction = [this] { ++repaints; };
  }
  // A click on the bar, `h` pixels from its left, 5 rows below its top.
  void ClickAt(std::int32_t h) {
    const platform::Rect bar = window.LayerBar().Bounds();
    platform::PostMouseDown(window.Window(), {bar.left + h, bar.top + 5});
    platform::PostMouseUp(window.Window(), {bar.left + h, bar.top + 5});
    platform::DeliverPostedEvents();
  }
  void SetValue(std::int32_t value) {
    state.layers.barValue = value;
    state.layers.currentLayer = LayerOfBarValue(value);
    window.DrawLayerBar();
  }

  TScratchHome home;
  TBuilderState state;
  TViewWindow window;
  int repaints = 0;
};

// Answers every pop-up with `item` (0: dismissed) and counts them.
platform::ModalResponder PopUps(int item, int& count) {
  return [item, &count](const platform::TModalQuestion& q) {
    platform::TModalAnswer answer;
    if (q.kind == platform::QuestionKind::PopUpMenu) ++count, answer.button = item;
    return answer;
  };
}

TEST(BuilderLayerBar, PressesHitTheArrowsAndTheFieldByColumn) {
  TLayerBarFixture f;
  ASSERT_EQ(f.window.LayerBar().Bounds().Width(), 96);
  ASSERT_EQ(f.state.layers.barMaximum, 4);
  struct Case {
    std::int32_t h;
    std::int32_t value;  // from 2
    int popUps;
  };
  for (const Case& c : {Case{0, 2, 0}, Case{1, 1, 0}, Case{15, 1, 0}, Case{16, 2, 1}, Case{80, 2, 1}, Case{81, 3, 0},
                        Case{95, 3, 0}, Case{96, 2, 0}, Case{150, 2, 0}}) {
    SCOPED_TRACE(c.h);
    f.SetValue(2);
    int popUps = 0;
    TQuestionRecorder questions(PopUps(0, popUps));
    f.ClickAt(c.h);
    EXPECT_EQ(f.state.layers.barValue, c.value);
    EXPECT_EQ(f.state.layers.currentLayer, c.value - 2);
    EXPECT_EQ(popUps, c.popUps);
  }
  // Rows: the bar's own 16 rows only.
  const platform::Rect bar = f.window.LayerBar().Bounds();
  EXPECT_EQ(f.window.LayerBar().HitTest({bar.left + 20, bar.top + 15}), TLayerBarPart::kMiddle);
  EXPECT_EQ(f.window.LayerBar().HitTest({bar.left + 20, bar.top + 16}), TLayerBarPart::kNone);
  EXPECT_EQ(f.window.LayerBar().HitTest({bar.left + 20, bar.top - 1}), TLayerBarPart::kNone);
}

TEST(BuilderLayerBar, ArrowsStayWithinOneAndTheMaximum) {
  struct Case {
    bool layers;
    std::int32_t from;
    std::int32_t h;  // 5 left arrow, 90 right arrow
    std::int32_t to;
    const char* label;
  };
  for (const Case& c : {Case{false, 1, 5, 1, "All Layers"}, Case{false, 1, 90, 1, "All Layers"},
                        Case{true, 4, 90, 4, "1.00-1.00"}, Case{true, 2, 5, 1, "All Layers"},
                        Case{true, 1, 90, 2, "-1.25--0.80"}}) {
    SCOPED_TRACE(std::to_string(c.from) + " " + std::to_string(c.h));
    TLayerBarFixture f(c.layers);
    f.SetValue(c.from);
    f.ClickAt(c.h);
    EXPECT_EQ(f.state.layers.barValue, c.to);
    EXPECT_EQ(f.window.LayerBar().Label(), c.label);
    EXPECT_EQ(f.repaints, c.from == c.to ? 0 : 1);
  }
}

TEST(BuilderLayerBar, AnArrowCountsOnlyWhenReleasedOnIt) {
  TLayerBarFixture f;
  const platform::Rect bar = f.window.LayerBar().Bounds();
  const platform::Point on{bar.left + 88, bar.top + 5}, off{bar.left + 40, bar.top - 30};
  f.SetValue(2);
  Drag(f.window.Window(), {on, off});
  platform::DeliverPostedEvents();
  EXPECT_EQ(f.state.layers.barValue, 2);
  Drag(f.window.Window(), {on, off, on});
  platform::DeliverPostedEvents();
  EXPECT_EQ(f.state.layers.barValue, 3);
  // Released, the arrow is drawn unpressed: the middle of its ground is white again.
  EXPECT_EQ(f.window.Window().Port().GetPixel({bar.right - 3, bar.top + 2}), platform::kWhite);
}

TEST(BuilderLayerBar, ThePopUpChoosesALayerAndADismissedOneKeepsTheValue) {
  TLayerBarFixture f;
  f.SetValue(3);
  EXPECT_EQ(f.window.LayerBar().Label(), "0.00-0.20");
  std::vector<std::string> shown;
  int popUps = 0;
  {
    TQuestionRecorder questions(PopUps(0, popUps));
    f.ClickAt(40);
  }
  EXPECT_EQ(f.state.layers.barValue, 3);
  EXPECT_EQ(f.window.LayerBar().Label(), "0.00-0.20");
  TQuestionRecorder questions([&](const platform::TModalQuestion& q) {
    platform::TModalAnswer answer;
    if (q.kind == platform::QuestionKind::PopUpMenu) shown = q.buttons, answer.button = 1;
    return answer;
  });
  f.ClickAt(40);
  EXPECT_EQ(shown, (std::vector<std::string>{"All Layers", "-1.25--0.80", "0.00-0.20", "1.00-1.00"}));
  EXPECT_EQ(f.state.layers.barValue, 1);
  EXPECT_EQ(f.state.layers.currentLayer, -1);
  EXPECT_EQ(f.window.LayerBar().Label(), "All Layers");
  EXPECT_EQ(f.repaints, 1);
}

TEST(BuilderLayerBar, WidthFollowsTheCanvas) {
  EXPECT_EQ(LayerBarWidth(300), 120);
  EXPECT_EQ(LayerBarWidth(200), 84);
}

}  // namespace
}  // namespace qrvs::builder::test
