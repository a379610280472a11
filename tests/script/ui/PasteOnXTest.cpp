// Pasting into the text views through a real X server (the ctest entry PasteUnderWindowManager:
// xvfb-run, tests/with-window-manager): with nothing on the clipboard, the usual state of a fresh
// desktop, Ctrl+V and Shift+Insert typed into a script window leave its text as it was and the
// program running; text another program offers on the clipboard is inserted. A middle click pastes
// the primary selection, or nothing where nobody owns it or its line is too long to show, and the
// keys typed next still reach the view. The Log is the program's record: typed keys, pastes and
// middle clicks leave its text as it was, which Ctrl+A and Ctrl+C still copy whole. A script
// pasted there with a character beyond the language stops naming it. On the offscreen platform it
// skips.
#include "app/UserMessages.h"
#include "app/ui/TLogWindow.h"
#include "app/ui/TQuorvalisApp.h"
#include "platform/ui/Clipboard.h"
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
    // Until the new owner has taken the selection, the reader may ask this program, which does
    // not answer while it waits for the reader: it gives up and asks again.
    const std::string check =
        std::string("timeout 5 xclip -o -selection ") + selection + " 2>/dev/null | grep -qx '" + text + "'";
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

  // The xdotool input (a click goes to the middle of the Log's text, focused; no "type", which
  // would type the commands after it as text), then Ctrl+A and Ctrl+C typed there: the clipboard
  // then holds the Log's text, copied from it, and that text is what the Log held before. The
  // copy, typed after the input, tells that all of it was handled.
  void ExpectLogUnchanged(const std::string& input) {
    ASSERT_NE(gLogWindow, nullptr);
    platform::TTextView& view = *gLogWindow->TextView();
    gLogWindow->Select();
    ASSERT_TRUE(SettleOnScreen(*gLogWindow->PlatformWindow()));
    view.SetFocusPart(1);
    const std::string before = view.Text();
    ASSERT_FALSE(before.empty());
    // The clipboard must change when the copy arrives.
    if (platform::ClipboardData("text/plain") == before) platform::PutClipboardText("not from the Log");
    // The pointer is moved for a click only: xdotool's synchronous move waits long for a pointer
    // that is already there.
    std::string move;
    if (input.starts_with("click")) {
      const platform::Rect bounds = gLogWindow->PlatformWindow()->ControlBounds(platform::QrvsId(1));
      const platform::Point middle = gLogWindow->PlatformWindow()->LocalToGlobal(
          {(bounds.left + bounds.right) / 2, (bounds.top + bounds.bottom) / 2});
      move = "mousemove --sync " + std::to_string(middle.h) + " " + std::to_string(middle.v) + " ";
    }
    ASSERT_TRUE(RunXdotool(move + input + " key ctrl+a key ctrl+c"));
    ASSERT_TRUE(ServeUntil([&] { return platform::ClipboardData("text/plain") == view.Text(); }))
        << "the Log's text was not copied; it holds: " << view.Text();
    EXPECT_EQ(platform::ClipboardData("text/plain"), before);
    EXPECT_EQ(view.Text(), before);
  }

  TScratchHome mHome{"paste_on_x"};
  std::unique_ptr<TQuorvalisApp> mApplication;
  pid_t mOffering = 0;
};

TEST_F(PasteOnX, TheScriptWindowPastesOnlyTheTextOfferedAndTheLogNothing) {
  auto* script = new qrvs::script_ui::TScriptWindow();
  OpenLogWindow();
  ASSERT_NE(gLogWindow, nullptr);
  Report("Cs = 1.2 mm\n");
  ASSERT_NE(script->TextView(), nullptr);
  ASSERT_NE(gLogWindow->TextView(), nullptr);
  ExpectNothingPasted(*script, *script->TextView());
  ASSERT_NO_FATAL_FAILURE(ExpectLogUnchanged("click 1 key ctrl+v key shift+Insert key q Return BackSpace"));

  Offer("offered");
  platform::TTextView& view = *script->TextView();
  script->Select();
  ASSERT_TRUE(SettleOnScreen(*script->PlatformWindow()));
  view.SetFocusPart(1);
  ASSERT_TRUE(RunXdotool("key ctrl+v key shift+Insert"));
  ASSERT_TRUE(ServeUntil([&] { return view.Text().find("offeredoffered") != std::string::npos; })) << view.Text();
  ASSERT_NO_FATAL_FAILURE(ExpectLogUnchanged("key ctrl+v key shift+Insert key q"));

  // The program still writes on.
  Report("defocus -54 nm\n");
  EXPECT_EQ(gLogWindow->Text(), "Cs = 1.2 mm\ndefocus -54 nm\n");
}

TEST_F(PasteOnX, KeysStillReachTheScriptWindowAfterAMiddleClickAndNeverTheLog) {
  auto* script = new qrvs::script_ui::TScriptWindow();
  OpenLogWindow();
  ASSERT_NE(gLogWindow, nullptr);
  Report("Cs = 1.2 mm\n");
  ASSERT_NO_FATAL_FAILURE(ExpectKeysAfterMiddleClick(*script, *script->TextView(), ""));
  ASSERT_NO_FATAL_FAILURE(ExpectLogUnchanged("click 2 key q"));
  // A selection with a line longer than a window shows is refused whole.
  Offer(std::string(65537, 'x'), "primary");
  ASSERT_NO_FATAL_FAILURE(ExpectKeysAfterMiddleClick(*script, *script->TextView(), ""));
  // The clicks go to each window in turn: xdotool's synchronous move waits long for a pointer
  // that is already there.
  Offer("offered", "primary");
  ASSERT_NO_FATAL_FAILURE(ExpectLogUnchanged("click 2 key q"));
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
