// Option-drags where the window manager takes Alt-drags, with real input on an X server under
// openbox (PrismolithXOptionKeyUnderXvfb: xvfb-run, tests/with-window-manager, xdotool). openbox
// moves a window on an Alt-drag, and the program never sees it; with Super+Alt chosen for Option
// in the preferences, a Super+Alt drag with the arrow tool draws a line annotation, the arrow
// tool's Option-drag.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "builder/CBuilderPreferences.h"
#include "builder/CanvasTool.h"
#include "builder/TBuilderState.h"
#include "builder/ui/CanvasObjects.h"
#include "builder/ui/CanvasTools.h"
#include "builder/ui/SplashWindow.h"
#include "builder/ui/TBuilderCanvas.h"
#include "builder/ui/TPrismolithApp.h"
#include "builder/ui/ViewWindow.h"
#include "platform/OptionKey.h"
#include "platform/TickClock.h"
#include "platform/ui/Events.h"
#include "platform/ui/PlatformWindow.h"
#include "platform/ui/SyntheticEvents.h"
#include "tests/app/ui/AppTestSupport.h"
#include "tests/prismolithx/OnAnXServer.h"

namespace qrvs::builder {
namespace {

namespace fs = std::filesystem;
using test_on_x::RunServingEvents;

const fs::path kOptionDragCrystal = fs::path(QRVS_TEST_DATA_DIR) / ".." / ".." / "examples" / "Si110.at";

// A left-button drag on the screen from `from` to `to` with the keys pressed before it and still
// held after it, as a person makes it (xdotool's keys and buttons reach the X server as a
// keyboard's and a mouse's do).
void DragOnScreenHolding(const std::string& keys, platform::Point from, platform::Point to) {
  std::vector<std::string> command{"xdotool"};
  const auto moveTo = [&](platform::Point p) {
    command.insert(command.end(), {"mousemove", "--sync", std::to_string(p.h), std::to_string(p.v)});
  };
  moveTo(from);
  command.insert(command.end(), {"keydown", keys, "mousedown", "1"});
  moveTo({(from.h + to.h) / 2, (from.v + to.v) / 2});
  moveTo(to);
  command.insert(command.end(), {"mouseup", "1"});
  ASSERT_EQ(RunServingEvents(command), 0);
}

TEST(PrismolithXOptionKeyOnX, SuperAltDragsWhereTheWindowManagerTakesAltDrags) {
  if (!RunsOnAnXServer()) GTEST_SKIP() << "needs an X server with a window manager (xvfb-run)";
  TScratchHome home("prismolithx-option-key");
  // The choice as the Preferences keep it, read at start-up.
  ASSERT_TRUE(platform::WriteOptionKeyFile(PreferencesFile().parent_path(), platform::OptionKey::kSuperAlt));
  TPrismolithApp app;
  EXPECT_EQ(platform::CurrentOptionKey(), platform::OptionKey::kSuperAlt);
  for (int k = 0; k < kSplashFrames; ++k) {
    platform::AdvanceTicks(kSplashFrameTicks);
    platform::DeliverPostedEvents();
  }
  app.OpenFiles({kOptionDragCrystal});
  SelectTool(app.State(), TCanvasTool::kArrow);
  platform::TPlatformWindow& canvas = *app.Canvas()->PlatformWindow();
  canvas.Select();
  // The window manager has framed the canvas.
  ASSERT_TRUE(
      ServeEventsUntil([&] { return canvas.IsExposed() && canvas.StructureBounds().top < canvas.Bounds().top; }));
  const TObjectList& lines = app.Canvas()->View().Objects().lines;
  ASSERT_EQ(lines.Count(), 0);

  // A Super+Alt drag, which openbox leaves alone, reaches the program as an Option-drag, and
  // Super+Alt is Option alone (not Option and Control, as without the choice).
  const platform::Rect bounds = canvas.Bounds();
  DragOnScreenHolding("super+alt", {bounds.left + 100, bounds.top + 100}, {bounds.left + 220, bounds.top + 160});
  ASSERT_TRUE(ServeEventsUntil([&] { return lines.Count() == 1; }));
  EXPECT_EQ(platform::ModifiersNow(), (platform::TModifiers{.option = true}));
  EXPECT_EQ(canvas.Bounds(), bounds);
  const TLineShape& line = static_cast<const TLine*>(lines.Object(0))->Shape();
  EXPECT_EQ(line.start, (platform::Point{100, 100}));
  EXPECT_NE(line.end, line.start);
  ASSERT_EQ(RunServingEvents({"xdotool", "keyup", "super+alt"}), 0);
  platform::SetOptionKey(platform::OptionKey::kAlt);
}

}  // namespace
}  // namespace qrvs::builder
