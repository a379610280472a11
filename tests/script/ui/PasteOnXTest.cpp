// Pasting into the text views through a real X server (the ctest entry PasteUnderWindowManager:
// xvfb-run, tests/with-window-manager): with nothing on the clipboard, the usual state of a fresh
// desktop, Ctrl+V and Shift+Insert typed into a script window and the Log window (after a click
// in its text) leave their text as it was and the program running; text another program offers on the
// clipboard is inserted. A middle click pastes the primary selection, or nothing where nobody
// owns it or its line is too long to show, and the keys typed next still reach the view. A script
// pasted there with a character beyond the language stops naming it. On the offscreen platform it
// skips.
#include "app/UserMessages.h"
#include "app/ui/TLogWindow.h"
#include "app/ui/TQuorvalisApp.h"
#include "platform/ui/ModalQuestions.h"
#include "platform/ui/PlatformWindow.h"
#include "platform/ui/TextView.h"
#include "script/ui/TScriptWindow.h"
#include "tests/app/ui/AppTestSupport.h"
#include "tests/platform/ui/WindowStacking.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using qrvs::test_stacking::ServeUntil;
using qrvs::test_stacking::SettleOnScreen;

bool RunXdotool(const std::string& arguments) {
  return std::system(("xdotool " + arguments + " >/dev/null 2>&1").c_str()) == 0;
}

// True when `after` is `before` with `added` put in somewhere.
bool Added(const std::string& before, const std::string& after, const std::string& added) {
  for (std::size_t at = after.find(added); at != std::string::npos; at = after.find(added, at + 1))
    if (after.substr(0, at) + after.substr(at + added.size()) == before) return true;
  return false;
}

class PasteOnX : public ::testing::Test {
protected:
  void SetUp() override {
    if (!RunsOnAnXServer()) GTEST_SKIP() << "needs an X server with a window manager (xvfb-run)";
    if (std::system("command -v xdotool >/dev/null 2>&1 && command -v xclip >/dev/null 2>&1") != 0)
      GTEST_SKIP() << "xdotool and xclip are needed";
    qrvs::script_ui::InstallScriptWindowHooks();
    mApplication = std::make_unique<TQuorvalisApp>();
    gTheApp = mApplication.get();
    platform::InstallModalResponder([](const platform::TModalQuestion& q) {
      platform::TModalAnswer answer;
      answer.button = CancelOrFirstButton(q);
      return answer;
    });
  }
  void TearDown() override {
    if (mOffering > 0) kill(mOffering, SIGTERM);
    if (!mApplication) return;
    platform::InstallModalResponder({});
    gTheApp = nullptr;
    mApplication.reset();
  }

  // Another program (xclip) offers the text on the clipboard, or as the primary selection, until
  // the test ends.
  void Offer(const std::string& text, const char* selection = "clipboard") {
    if (mOffering > 0) kill(mOffering, SIGTERM);
    const fs::path pid = mHome.Folder() / "xclip.pid";
    const std::string command = "printf '%s' '" + text + "' | xclip -quiet -selection " + selection +
                                " >/dev/null 2>&1 & echo $! > '" + pid.string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::ifstream(pid) >> mOffering;
    ASSERT_GT(mOffering, 0);
    const std::string check =
        std::string("xclip -o -selection ") + selection + " 2>/dev/null | grep -qx '" + text + "'";
    ASSERT_TRUE(ServeUntil([&] { return std::system(check.c_str()) == 0; }));
  }

  // With the pointer over the middle of the view's text (focused), the xdotool input (clicks,
  // keys, ending in a typed 'q' so that the test knows all of it was handled): the text is the
  // old one with `added` put in at one place.
  void ExpectAdded(TWindow& window, platform::TTextView& view, const std::string& input, const std::string& added) {
    SCOPED_TRACE(window.PlatformWindow()->Title());
    window.Select();
    ASSERT_TRUE(SettleOnScreen(*window.PlatformWindow()));
    view.SetFocusPart(1);
    const std::string before = view.Text();
    const platform::Rect bounds = window.PlatformWindow()->ControlBounds(platform::QrvsId(1));
    const platform::Point middle =
        window.PlatformWindow()->LocalToGlobal({(bounds.left + bounds.right) / 2, (bounds.top + bounds.bottom) / 2});
    ASSERT_TRUE(
        RunXdotool("mousemove --sync " + std::to_string(middle.h) + " " + std::to_string(middle.v) + " " + input));
    ASSERT_TRUE(ServeUntil([&] { return view.Text().size() >= before.size() + added.size(); })) << view.Text();
    EXPECT_TRUE(Added(before, view.Text(), added)) << view.Text();
  }

  // A click in the text and the keys that paste leave the text as it was.
  void ExpectNothingPasted(TWindow& window, platform::TTextView& view) {
    ExpectAdded(window, view, "click 1 key ctrl+v key shift+Insert type q", "q");
  }

  // A middle click pastes the primary selection (`pasted`, or nothing where nobody owns it) at
  // the place clicked, and the keys typed next still reach the view.
  void ExpectKeysAfterMiddleClick(TWindow& window, platform::TTextView& view, const std::string& pasted) {
    ExpectAdded(window, view, "click 2 type q", pasted + "q");
  }

  TScratchHome mHome{"paste_on_x"};
  std::unique_ptr<TQuorvalisApp> mApplication;
  pid_t mOffering = 0;
};

TEST_F(PasteOnX, TheScriptAndLogWindowsPasteOnlyTheTextOffered) {
  auto* script = new qrvs::script_ui::TScriptWindow();
  OpenLogWindow();
  ASSERT_NE(gLogWindow, nullptr);
  Report("Cs = 1.2 mm\n");
  ASSERT_NE(script->TextView(), nullptr);
  ASSERT_NE(gLogWindow->TextView(), nullptr);
  ExpectNothingPasted(*script, *script->TextView());
  ExpectNothingPasted(*gLogWindow, *gLogWindow->TextView());

  Offer("offered");
  for (TWindow* window : {static_cast<TWindow*>(script), static_cast<TWindow*>(gLogWindow)}) {
    platform::TTextView& view = window == script ? *script->TextView() : *gLogWindow->TextView();
    window->Select();
    ASSERT_TRUE(SettleOnScreen(*window->PlatformWindow()));
    view.SetFocusPart(1);
    ASSERT_TRUE(RunXdotool("key ctrl+v key shift+Insert"));
    ASSERT_TRUE(ServeUntil([&] { return view.Text().find("offeredoffered") != std::string::npos; })) << view.Text();
  }
}

TEST_F(PasteOnX, KeysStillReachTheScriptAndLogWindowsAfterAMiddleClick) {
  auto* script = new qrvs::script_ui::TScriptWindow();
  OpenLogWindow();
  ASSERT_NE(gLogWindow, nullptr);
  Report("Cs = 1.2 mm\n");
  ASSERT_NO_FATAL_FAILURE(ExpectKeysAfterMiddleClick(*script, *script->TextView(), ""));
  ASSERT_NO_FATAL_FAILURE(ExpectKeysAfterMiddleClick(*gLogWindow, *gLogWindow->TextView(), ""));
  // A selection with a line longer than a window shows is refused whole.
  Offer(std::string(65537, 'x'), "primary");
  ASSERT_NO_FATAL_FAILURE(ExpectKeysAfterMiddleClick(*script, *script->TextView(), ""));
  // The clicks go to each window in turn: xdotool's synchronous move waits long for a pointer
  // that is already there.
  Offer("offered", "primary");
  ASSERT_NO_FATAL_FAILURE(ExpectKeysAfterMiddleClick(*gLogWindow, *gLogWindow->TextView(), "offered"));
  ASSERT_NO_FATAL_FAILURE(ExpectKeysAfterMiddleClick(*script, *script->TextView(), "offered"));
}

// A line pasted from another program (as from a PDF, whose minus sign is U+2212 and looks like
// "-") into File > New Script's window and run by Ctrl+R: the script stops naming the character
// and its line and prints nothing, where the character used to be dropped and 5 printed.
TEST_F(PasteOnX, APastedMinusSignStopsTheScriptNamingIt) {
  auto* script = new qrvs::script_ui::TScriptWindow();
  platform::TTextView& view = *script->TextView();
  Offer("print(\u22125)");
  script->Select();
  ASSERT_TRUE(SettleOnScreen(*script->PlatformWindow()));
  view.SetFocusPart(1);
  qrvs::test_support::CapturedMessages captured;
  ASSERT_TRUE(RunXdotool("key ctrl+v"));
  ASSERT_TRUE(ServeUntil([&] { return view.Text() == "print(\u22125)"; })) << view.Text();
  ASSERT_TRUE(RunXdotool("key ctrl+r"));
  ASSERT_TRUE(ServeUntil([&] { return !captured.messages.empty(); }));
  EXPECT_EQ(captured.messages,
            std::vector<std::string>{
                "Error: The character '\u2212' (U+2212) is not part of a script in line 1 print(\u22125)"});
  EXPECT_EQ(captured.reported, "");
  script->SetContentChanged(false);
}

}  // namespace
