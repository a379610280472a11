#pragma once
// What the canvas mouse tests share: PrismolithX started as its start-up makes it (the canvas with
// its pictures, the tools, atom and info windows), structure files of tests/data/builder/files
// opened and shown, and a person's input posted through the platform: clicks and drags on the
// canvas (at canvas points, v upward, or window points), on the tools window's buttons and on
// the atom window's rows, delivered by the event loop, so that drags run the real mouse tracking
// and a polygon's clicks, all posted first, the real click-by-click tracking. The tick clock is
// frozen: each gesture starts a double-click interval after the last unless asked to come soon,
// and AdvanceTicks moves it. Alerts are recorded (and answered with their first button), other
// dialogs are cancelled unless a test installs its own answers; messages and status texts are
// recorded too.

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "builder/CrossSections.h"
#include "builder/OrientationEntry.h"
#include "builder/StructureReading.h"
#include "builder/TBuilderState.h"
#include "builder/ui/BuilderWindows.h"
#include "builder/ui/SectionCommands.h"
#include "builder/ui/TBuilderCanvas.h"
#include "builder/ui/TPrismolithApp.h"
#include "builder/ui/ViewWindow.h"
#include "platform/TickClock.h"
#include "platform/ui/Events.h"
#include "platform/ui/ModalQuestions.h"
#include "platform/ui/PlatformWindow.h"
#include "platform/ui/Port.h"
#include "platform/ui/SyntheticEvents.h"
#include "tests/app/ui/AppTestSupport.h"

namespace qrvs::builder::test {

inline platform::TModifiers Keys(bool shift, bool option = false) {
  platform::TModifiers keys;
  keys.shift = shift;
  keys.option = option;
  return keys;
}

class TCanvasFixture : public ::testing::Test {
protected:
  TCanvasFixture() : home("builder-canvas") {
    mPrevious = platform::InstallModalResponder([this](const platform::TModalQuestion& q) {
      if (answer) return answer(q);
      platform::TModalAnswer a;
      if (q.kind == platform::QuestionKind::Alert) {
        alerts.push_back(q.text);
        a.button = 1;
      } else if (q.window != nullptr) {
        asked.push_back(q.layout);
        q.window->ClickControl(platform::ItemId(2));  // Cancel
      }
      return a;
    });
    app = std::make_unique<TPrismolithApp>();
    state().hooks.putMessage = [this](std::string_view text) { messages.emplace_back(text); };
    state().hooks.tooManyAtoms = [this](std::int32_t) { messages.emplace_back("too many atoms"); };
    platform::DeliverPostedEvents();
  }
  ~TCanvasFixture() override {
    app.reset();
    platform::DeliverPostedEvents();
    platform::InstallModalResponder(mPrevious);
  }

  TBuilderState& state() { return app->State(); }
  TBuilderCanvas& canvas() { return *app->Canvas(); }
  TViewWindow& view() { return app->Canvas()->View(); }
  platform::TPlatformWindow& window() { return *app->Canvas()->PlatformWindow(); }
  platform::TPort& port() { return window().Port(); }
  // The drawing area's height [pixels].
  std::int32_t yRes() { return view().DrawingArea().Height(); }

  // ---- Views ---------------------------------------------------------------------------------
  // The structure file opened into the slot and shown as the rotatable model along [0 0 1]. The
  // file is opened from a fresh copy of the fixture folder: a save of the crystal it replaces
  // (an alert answered "Save") writes into an earlier copy, never into the fixtures.
  void OpenCrystal(TCrystalId id, const std::string& file) {
    const auto folder = home.Folder() / ("opened-" + std::to_string(++mOpened));
    std::filesystem::copy(std::filesystem::path(QRVS_TEST_DATA_DIR) / "builder" / "files", folder);
    const auto path = folder / file;
    ASSERT_EQ(OpenStructFile(state(), id, path), TOpenResult::kOpened) << path;
    app->ShowNewCrystal(id);
    platform::DeliverPostedEvents();
  }
  // The current crystal's section down the zone, width × height [Å].
  void ShowSection(const std::array<std::int16_t, 3>& zone, float width, float height) {
    state().view.fieldOfViewX = width;
    state().view.fieldOfViewY = height;
    state().view.viewZoneAxis = zone;
    ASSERT_TRUE(ViewCrystalSectionInWindow(state(), view(), zone));
    platform::DeliverPostedEvents();
  }
  // Si above NaCl: (1 1 1) ∥ (1 1 1), [1 −1 0] ∥ [1 −1 0], the interface (0 0 1) seen along
  // [1 0 0].
  static TOrientationEntry SiNaClRelation() {
    TOrientationEntry e;
    e.planesAndDirections = {"1", "1", "1", "1", "1", "1", "1", "-1", "0", "1", "-1", "0"};
    e.normal = {"0", "0", "1"};
    e.zone = {"1", "0", "0"};
    return e;
  }
  // Si.at as A and NaCl.at as B, A current, in that relation's interface of 30 × 24 Å.
  void ShowSiNaClInterface() {
    OpenCrystal(TCrystalId::A, "Si.at");
    OpenCrystal(TCrystalId::B, "NaCl.at");
    state().current = TCrystalId::A;
    ShowInterface(SiNaClRelation(), 30, 24);
  }
  // The interface of A and B (both opened) with the relation given, width × height [Å].
  void ShowInterface(const TOrientationEntry& relation, float width, float height) {
    ASSERT_EQ(VerifyOrientationRelation(state(), relation).item, 0);
    state().interfaceSettings.width = width;
    state().interfaceSettings.height = height;
    ASSERT_EQ(DrawXSection(state(), 0), TSectionResult::kBuilt);
    RepaintSectionView(state(), view());
    platform::DeliverPostedEvents();
  }

  // ---- Points ----------------------------------------------------------------------------------
  // The window point of a canvas point (h right, v upward).
  platform::Point WindowPoint(platform::Point canvas) { return {canvas.h, yRes() - canvas.v - 1}; }
  // The window point of a screen atom's centre.
  platform::Point AtomPoint(std::size_t atom) {
    const ScreenAtomRec& a = state().screenAtoms.at(atom);
    return WindowPoint({a.sx, a.sy});
  }

  // ---- Input -----------------------------------------------------------------------------------
  // A press at `from`, moves along the path and a release at its end, in window points.
  void Drag(platform::Point from, const std::vector<platform::Point>& path, platform::TModifiers keys = {},
            bool soon = false) {
    DragIn(window(), from, path, keys, soon);
  }
  void Click(platform::Point at, platform::TModifiers keys = {}, bool soon = false) { Drag(at, {}, keys, soon); }
  // Clicks, each a press and release, all posted before any is delivered (a polygon's corners).
  void PostClicks(const std::vector<platform::Point>& points, platform::TModifiers keys = {}) {
    platform::AdvanceTicks(platform::DoubleClickTicks() + 1);
    for (const platform::Point p : points) {
      platform::PostMouseMove(window(), p, keys);
      platform::PostMouseDown(window(), p, platform::MouseButton::Primary, keys);
      platform::PostMouseUp(window(), p, platform::MouseButton::Primary, keys);
    }
    platform::DeliverPostedEvents();
  }
  // A click on the tool's button in the tools window.
  void ClickTool(TCanvasTool tool, platform::TModifiers keys = {}, bool soon = false) {
    const platform::Rect r = app->Tools()->Tools().at(ToolRow(tool)).Rect();
    DragIn(*app->ToolsWindow()->PlatformWindow(), {(r.left + r.right) / 2, (r.top + r.bottom) / 2}, {}, keys, soon);
  }
  // A click on row `row` (from 0) of the atom window, `h` pixels from its left edge (the check
  // column is 0 to 24).
  void ClickAtomRow(int row, int h = 12, platform::TModifiers keys = {}, bool soon = false) {
    DragIn(*app->AtomWindow()->PlatformWindow(), {h, 20 * row + 10}, {}, keys, soon);
  }
  // The tool made current as the tools window makes it, for tests of the canvas alone.
  void UseTool(TCanvasTool tool) { state().view.currentTool = tool; }

  static void DragIn(platform::TPlatformWindow& w, platform::Point from, const std::vector<platform::Point>& path,
                     platform::TModifiers keys, bool soon) {
    if (!soon) platform::AdvanceTicks(platform::DoubleClickTicks() + 1);
    platform::PostMouseDown(w, from, platform::MouseButton::Primary, keys);
    for (const platform::Point p : path) platform::PostMouseMove(w, p, keys);
    platform::PostMouseUp(w, path.empty() ? from : path.back(), platform::MouseButton::Primary, keys);
    platform::DeliverPostedEvents();
  }

  TScratchHome home;
  std::unique_ptr<TPrismolithApp> app;
  std::vector<std::string> alerts, messages, asked;
  // Answers every question itself while set.
  platform::ModalResponder answer;

private:
  platform::ModalResponder mPrevious;
  int mOpened = 0;  // fixture copies made
};

}  // namespace qrvs::builder::test
