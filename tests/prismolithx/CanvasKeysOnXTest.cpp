// The arrow keys after the canvas was brought back by its title bar, with real input on an X
// server under openbox (PrismolithXCanvasKeysUnderXvfb: xvfb-run, tests/with-window-manager,
// xdotool, xmessage as the other program).

#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "builder/CanvasTool.h"
#include "builder/TBuilderState.h"
#include "builder/ui/CanvasTools.h"
#include "builder/ui/SplashWindow.h"
#include "builder/ui/TBuilderCanvas.h"
#include "builder/ui/TPrismolithApp.h"
#include "platform/TickClock.h"
#include "platform/ui/PlatformWindow.h"
#include "platform/ui/SyntheticEvents.h"
#include "tests/app/ui/AppTestSupport.h"
#include "tests/prismolithx/OnAnXServer.h"

namespace qrvs::builder {
namespace {

namespace fs = std::filesystem;
using test_on_x::RunServingEvents;

const fs::path kTurnedCrystal = fs::path(QRVS_TEST_DATA_DIR) / ".." / ".." / "examples" / "Si110.at";

// Another program's window on the screen while the test runs.
class TOtherProgram {
public:
  explicit TOtherProgram(std::vector<std::string> arguments) {
    std::vector<char*> argv;
    for (std::string& a : arguments) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (posix_spawnp(&mChild, argv[0], nullptr, nullptr, argv.data(), environ) != 0) mChild = 0;
  }
  ~TOtherProgram() {
    if (mChild == 0) return;
    kill(mChild, SIGTERM);
    int status = 0;
    waitpid(mChild, &status, 0);
  }
  bool Started() const { return mChild != 0; }

private:
  pid_t mChild = 0;
};

// The name of the window the window manager has made active, "" when none.
std::string ActiveWindowName(const fs::path& scratch) {
  const fs::path out = scratch / "active.txt";
  if (RunServingEvents({"xdotool", "getactivewindow", "getwindowname"}, std::nullopt, out) != 0) return "";
  std::ifstream in(out);
  std::string name;
  std::getline(in, name);
  return name;
}

// The rotate tool turns the crystal by the arrow keys. Another program takes the keyboard, then
// a click on the canvas's title bar brings the canvas back: Left and Right turn the crystal at
// once, with no click in the drawing first.
TEST(PrismolithXCanvasKeysOnX, ArrowKeysTurnTheCrystalAfterTheTitleBarBroughtTheCanvasBack) {
  if (!RunsOnAnXServer()) GTEST_SKIP() << "needs an X server with a window manager (xvfb-run)";
  TScratchHome home("prismolithx-canvas-keys");
  TPrismolithApp app;
  for (int k = 0; k < kSplashFrames; ++k) {
    platform::AdvanceTicks(kSplashFrameTicks);
    platform::DeliverPostedEvents();
  }
  const fs::path crystal = home.Folder() / "Si110.at";
  fs::copy_file(kTurnedCrystal, crystal);
  app.OpenFiles({crystal});
  platform::TPlatformWindow& canvas = *app.Canvas()->PlatformWindow();
  canvas.Select();
  ASSERT_TRUE(
      ServeEventsUntil([&] { return canvas.IsExposed() && canvas.StructureBounds().top < canvas.Bounds().top; }));
  const std::string title = canvas.Title();
  ASSERT_TRUE(ServeEventsUntil([&] { return ActiveWindowName(home.Folder()) == title; }));

  // The rotate tool chosen with a click in the Tools palette, which takes the keyboard; then
  // another program takes it.
  platform::TPlatformWindow& tools = *app.ToolsWindow()->PlatformWindow();
  const platform::Rect toolsBounds = tools.Bounds();
  const platform::Point rotate{toolsBounds.left + 10, toolsBounds.top + 24 * static_cast<int>(ToolRow(TCanvasTool::kRotate)) + 12};
  ASSERT_EQ(RunServingEvents({"xdotool", "mousemove", "--sync", std::to_string(rotate.h), std::to_string(rotate.v),
                              "click", "1"}),
            0);
  ASSERT_TRUE(ServeEventsUntil([&] { return app.State().view.currentTool == TCanvasTool::kRotate; }));
  ASSERT_TRUE(ServeEventsUntil([&] { return ActiveWindowName(home.Folder()) == tools.Title(); }));
  TOtherProgram other({"xmessage", "-geometry", "+900+800", "another program"});
  ASSERT_TRUE(other.Started());
  ASSERT_EQ(RunServingEvents({"xdotool", "search", "--sync", "--class", "Xmessage", "windowactivate", "--sync"}), 0);
  ASSERT_TRUE(ServeEventsUntil([&] { return ActiveWindowName(home.Folder()) == "xmessage"; }));

  // The middle of the title bar, above the menu bar.
  const platform::Rect frame = canvas.StructureBounds();
  const platform::Point titleBar{(frame.left + frame.right) / 2, frame.top + 5};
  ASSERT_EQ(RunServingEvents({"xdotool", "mousemove", "--sync", std::to_string(titleBar.h), std::to_string(titleBar.v),
                              "click", "1"}),
            0);
  ASSERT_TRUE(ServeEventsUntil([&] { return ActiveWindowName(home.Folder()) == title; }));

  for (const char* key : {"Left", "Right"}) {
    SCOPED_TRACE(key);
    const TMatrix before = app.State().CurrentXtal().transform;
    ASSERT_EQ(RunServingEvents({"xdotool", "key", key}), 0);
    EXPECT_TRUE(ServeEventsUntil([&] {
      const TMatrix& now = app.State().CurrentXtal().transform;
      for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
          if (now.m[r][c] != before.m[r][c]) return true;
      return false;
    }, 20));
  }
}

}  // namespace
}  // namespace qrvs::builder
