// The script window offscreen: Enter and Ctrl+R run, a second start is refused, Ctrl+. stops a
// run, saving, opening and closing.
#include "app/UserMessages.h"
#include "app/ui/ScriptMemoryLimitSetting.h"
#include "app/ui/TQuorvalisApp.h"
#include "tests/app/ui/AppTestSupport.h"
#include "app/ui/TLogWindow.h"
#include "app/ui/TStatusWindow.h"
#include "platform/ui/Clipboard.h"
#include "platform/ui/LayoutCheck.h"
#include "platform/ui/ModalQuestions.h"
#include "platform/ui/Menus.h"
#include "platform/ui/PlatformWindow.h"
#include "platform/ui/SyntheticEvents.h"
#include "platform/ui/TextView.h"
#include "script/ScriptRun.h"
#include "script/ui/TProgressWindow.h"
#include "script/ui/TScriptWindow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>

namespace {

namespace fs = std::filesystem;
using qrvs::script_ui::TScriptWindow;

const platform::TKeyEvent kEnter{3, "", {}, false};

platform::TKeyEvent CommandKey(char c) {
  platform::TKeyEvent key{static_cast<std::uint32_t>(c), std::string(1, c), {}, false};
  key.modifiers.command = true;
  return key;
}

class ScriptWindows : public ::testing::Test {
protected:
  void SetUp() override {
    mFolder = fs::temp_directory_path() / "script_window_test";
    fs::create_directories(mFolder);
    // Sinks of its own: a test's hook runs at every event poll.
    mPrevious =
        InstallMessageSinks({[this](std::string_view t) { mMessages += t; },
                             [this](std::string_view t) { mStatus = t; }, [this](std::string_view t) { mLog += t; },
                             [this] {
                               if (mDuringRun) mDuringRun();
                             }});
  }
  void TearDown() override {
    platform::InstallModalResponder({});
    InstallMessageSinks(mPrevious);
    fs::remove_all(mFolder);
  }
  static std::string ReadFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  fs::path mFolder;
  TMessageSinks mPrevious;
  std::string mMessages;
  std::string mStatus;
  std::string mLog;
  std::function<void()> mDuringRun;
};

TEST_F(ScriptWindows, EnterAndCtrlRRunTheWholeText) {
  auto* window = new TScriptWindow();
  window->TextView()->SetText("print(1 + 1)");
  window->DoKeyDownInControl(1, kEnter);
  EXPECT_EQ(mLog, "2\n");
  window->DoKeyDownInControl(1, CommandKey('r'));
  EXPECT_EQ(mLog, "2\n2\n");
  EXPECT_FALSE(window->ContentChanged());  // running marks nothing
  window->DoKeyDownInControl(1, platform::TKeyEvent{'a', "a", {}, false});
  EXPECT_TRUE(window->ContentChanged());
  window->SetContentChanged(false);
  window->Close();
}

// Typed into the window's text, Ctrl+R runs the script as Enter does; so does Run Script from the
// menu bar, which is dimmed while a script runs.
TEST_F(ScriptWindows, CtrlRTypedInTheTextAndTheRunMenuCommandRunTheScript) {
  if (!platform::MenuBarLoaded()) {
    ASSERT_TRUE(platform::LoadMenuBar());
  }
  auto* window = new TScriptWindow();
  window->TextView()->SetText("print(2 + 3)");
  window->Select();
  platform::TModifiers command;
  command.command = true;
  platform::PostKey(*window->PlatformWindow(), 'r', command);
  platform::DeliverPostedEvents();
  EXPECT_EQ(mLog, "5\n");
  ASSERT_TRUE(platform::ChooseMenuCommand(platform::FourChar("rscp")));
  EXPECT_EQ(mLog, "5\n5\n");
  EXPECT_EQ(window->Text(), "print(2 + 3)");  // the key typed nothing into the text
  std::optional<bool> enabledDuringRun;
  window->TextView()->SetText("number i = 0\nwhile (1) { i++ }");
  mDuringRun = [&] {
    platform::TMenu::InMenuBar("File").UpdateStatus();
    enabledDuringRun = platform::IsMenuCommandEnabled(platform::FourChar("rscp"));
    gAbort = true;
  };
  ASSERT_TRUE(platform::ChooseMenuCommand(platform::FourChar("rscp")));
  mDuringRun = nullptr;
  ASSERT_TRUE(enabledDuringRun.has_value());
  EXPECT_FALSE(*enabledDuringRun);
  window->SetContentChanged(false);
  window->Close();
}

TEST_F(ScriptWindows, ASecondStartIsRefusedAndCtrlPeriodStopsTheRun) {
  auto* window = new TScriptWindow();
  window->TextView()->SetText("number i = 0\nwhile (1) { i++ }");
  int rounds = 0;
  mDuringRun = [&] {
    ++rounds;
    window->DoKeyDownInControl(1, kEnter);  // refused: the run goes on
    if (rounds == 3) window->DoKeyDownInControl(1, CommandKey('.'));
  };
  window->DoKeyDownInControl(1, kEnter);
  mDuringRun = nullptr;
  EXPECT_EQ(rounds, 3);
  // A stop the user asked for is no error: the status line says where the script stood, with the
  // whole line.
  EXPECT_EQ(mMessages, "");
  EXPECT_EQ(mStatus, "Script stopped in line 2:\nwhile (1) { i++ }");
  EXPECT_FALSE(qrvs::script::ScriptIsRunning());
  window->Close();
}

// The script window has the menu bar of every document window: File ▸ Run Script is there, and
// enabled, while it is in front.
TEST_F(ScriptWindows, RunScriptIsChosenFromTheWindowsOwnMenuBar) {
  if (!platform::MenuBarLoaded()) {
    ASSERT_TRUE(platform::LoadMenuBar());
  }
  auto* window = new TScriptWindow();
  EXPECT_TRUE(window->PlatformWindow()->ShowsMenuBar());
  // Every menu's title in view, none folded behind the bar's extension button.
  const std::vector<std::string> problems = platform::MenuBarProblems(*window->PlatformWindow());
  EXPECT_TRUE(problems.empty()) << problems.front();
  window->TextView()->SetText("print(7)");
  window->Select();
  ASSERT_TRUE(platform::OpenMenuBarMenu("File"));
  EXPECT_TRUE(platform::IsMenuCommandEnabled(platform::FourChar("rscp")));
  ASSERT_TRUE(platform::ChooseMenuCommand(platform::FourChar("rscp")));
  EXPECT_EQ(mLog, "7\n");
  window->Close();
}

// A fresh start has no log window: the first line a script prints opens it, and nothing printed
// is lost.
TEST_F(ScriptWindows, PrintOpensTheClosedLogWindow) {
  TScratchHome home("script_print_log");
  qrvs::script_ui::InstallScriptWindowHooks();
  auto application = std::make_unique<TQuorvalisApp>();
  gTheApp = application.get();
  ASSERT_EQ(gLogWindow, nullptr);
  auto* window = new TScriptWindow();
  window->TextView()->SetText("number n = 2\nprint(\"first\")\nprint(n * 3)");
  window->DoKeyDownInControl(1, kEnter);
  ASSERT_NE(gLogWindow, nullptr);
  EXPECT_EQ(gLogWindow->Text(), "first\n6\n");
  window->Close();
  gLogWindow->Close();
  platform::DeliverPostedEvents();
  gTheApp = nullptr;
  application.reset();
}

TEST_F(ScriptWindows, SaveAsksOnceThenWritesToTheSameFile) {
  int panels = 0;
  const fs::path file = mFolder / "first.scp";
  platform::InstallModalResponder([&](const platform::TModalQuestion& q) {
    platform::TModalAnswer answer;
    if (q.kind == platform::QuestionKind::SavePanel) {
      ++panels;
      answer.file = file;
    }
    return answer;
  });
  auto* window = new TScriptWindow();
  window->TextView()->SetText("print(1)");
  window->SetContentChanged(true);
  EXPECT_TRUE(window->HandleCommand(platform::FourChar("save")));
  EXPECT_FALSE(window->ContentChanged());
  EXPECT_EQ(ReadFile(file), "print(1)");
  EXPECT_EQ(window->PlatformWindow()->Title(), "first.scp");
  window->TextView()->SetText("print(2)");
  window->SetContentChanged(true);
  EXPECT_TRUE(window->HandleCommand(platform::FourChar("save")));
  EXPECT_EQ(panels, 1);
  EXPECT_EQ(ReadFile(file), "print(2)");
  window->Close();
}

TEST_F(ScriptWindows, AFailedSaveKeepsTheMarkAndTheFile) {
  const fs::path file = mFolder / "kept.scp";
  {
    std::ofstream(file) << "print(\"old\")";
  }
  auto* window = new TScriptWindow(file);
  EXPECT_EQ(window->Text(), "print(\"old\")");
  window->TextView()->SetText("print(\"new\")");
  window->SetContentChanged(true);
  // A folder where the file was: nothing can be written there.
  fs::remove(file);
  fs::create_directory(file);
  window->HandleCommand(platform::FourChar("save"));
  EXPECT_TRUE(window->ContentChanged());
  EXPECT_TRUE(fs::is_directory(file));
  EXPECT_NE(mMessages.find("Failed to create the file"), std::string::npos) << mMessages;
  EXPECT_EQ(window->File(), file);
  window->SetContentChanged(false);
  window->Close();
}

TEST_F(ScriptWindows, ClosingAChangedWindowAsksAndCancelKeepsIt) {
  std::vector<std::string> questions;
  platform::InstallModalResponder([&](const platform::TModalQuestion& q) {
    questions.push_back(q.text);
    platform::TModalAnswer answer;
    answer.button = 3;  // Cancel
    answer.command = platform::FourChar("not!");
    return answer;
  });
  auto* window = new TScriptWindow();
  const int open = TScriptWindow::mNumberOfWindows;
  window->SetContentChanged(true);
  window->HandleCommand(platform::FourChar("clos"));
  EXPECT_EQ(TScriptWindow::mNumberOfWindows, open);  // still open
  EXPECT_FALSE(questions.empty());
  window->SetContentChanged(false);
  window->Close();
}

// Quit asks about an edited script as about a document: Cancel keeps the program and the text,
// Don't Save quits without writing, Save writes the file first.
TEST_F(ScriptWindows, QuitAsksAboutAnEditedScript) {
  struct TCase {
    const char* answer;
    bool quits;
    bool written;
  };
  for (const TCase c : {TCase{"not!", false, false}, TCase{"no  ", true, false}, TCase{"save", true, true}}) {
    SCOPED_TRACE(c.answer);
    TScratchHome home(std::string("script_quit_") + c.answer);
    auto application = std::make_unique<TQuorvalisApp>();
    gTheApp = application.get();
    const fs::path file = mFolder / "edited.scp";
    fs::remove(file);
    std::vector<std::string> asked;
    platform::InstallModalResponder([&](const platform::TModalQuestion& q) {
      platform::TModalAnswer answer;
      if (q.kind == platform::QuestionKind::SavePanel) {
        answer.file = file;
      } else if (q.kind == platform::QuestionKind::Dialog) {
        asked.push_back(q.text.empty() && q.window != nullptr ? q.window->Title() : q.text);
        answer.command = platform::FourChar(c.answer);
      }
      return answer;
    });
    auto* window = new TScriptWindow();
    window->TextView()->SetText("print(3)");
    window->SetContentChanged(true);
    EXPECT_TRUE(application->HandleCommand(platform::FourChar("quit")));
    EXPECT_EQ(asked.size(), 1u);
    EXPECT_EQ(application->QuitRequested(), c.quits);
    EXPECT_EQ(fs::exists(file), c.written);
    if (c.written) {
      EXPECT_EQ(ReadFile(file), "print(3)");
    }
    if (!c.quits) {
      EXPECT_TRUE(window->ContentChanged());
      EXPECT_EQ(window->Text(), "print(3)");
    }
    platform::InstallModalResponder({});
    window->SetContentChanged(false);
    window->Close();
    gTheApp = nullptr;
    application.reset();
  }
}

TEST_F(ScriptWindows, OpenAcceptsScriptNamesAndReadsMacRoman) {
  EXPECT_TRUE(qrvs::script_ui::IsScriptFileName("notes.settings"));
  EXPECT_TRUE(qrvs::script_ui::IsScriptFileName("run.SCP"));
  EXPECT_FALSE(qrvs::script_ui::IsScriptFileName("image.tif"));
  const fs::path file = mFolder / "roman.txt";
  {
    std::ofstream(file, std::ios::binary) << "print(\xD2\x81\xD3)";
  }
  platform::InstallModalResponder([&](const platform::TModalQuestion&) {
    platform::TModalAnswer answer;
    answer.file = file;
    return answer;
  });
  TScriptWindow* window = qrvs::script_ui::OpenScriptFile();
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->Text(), "print(\xE2\x80\x9C\xC3\x85\xE2\x80\x9D)");
  window->DoKeyDownInControl(1, kEnter);
  EXPECT_EQ(mLog, "\xC3\x85\n");
  window->Close();
}

// A line that the text view cannot show without working at every blink of the caret is refused,
// with one message; lines up to the limit open (ends of lines as LF, CR or CR LF).
TEST_F(ScriptWindows, AScriptWithALineTooLongToShowIsRefusedOnce) {
  struct TCase {
    std::string text;
    std::string message;  // empty: the window opens
  };
  const TCase kCases[] = {
      {std::string(65536, 'x') + "\r\n" + std::string(65536, 'y'), ""},
      {std::string(1 << 20, 'x'),
       "Could not open long.s: line 1 holds 1048576 characters, more than the 65536 a window shows"},
      {"print(1)\r" + std::string(70000, 'x') + "\nprint(2)",
       "Could not open long.s: line 2 holds 70000 characters, more than the 65536 a window shows"},
  };
  const fs::path file = mFolder / "long.s";
  platform::InstallModalResponder([&](const platform::TModalQuestion&) {
    platform::TModalAnswer answer;
    answer.file = file;
    return answer;
  });
  for (const TCase& c : kCases) {
    SCOPED_TRACE(c.message);
    std::ofstream(file, std::ios::binary) << c.text;
    mMessages.clear();
    TScriptWindow* window = qrvs::script_ui::OpenScriptFile();
    EXPECT_EQ(mMessages, c.message);
    EXPECT_EQ(window != nullptr, c.message.empty());
    if (window != nullptr) {
      EXPECT_EQ(window->Text(), std::string(65536, 'x') + "\n" + std::string(65536, 'y'));
      window->Close();
    }
  }
}

// What a window takes in stays within the line it shows, so that what it saves opens again: a
// one-line megabyte pasted by Ctrl+V or the Paste command, a key typed at the end of the longest
// line and a deletion that would join two long lines are refused, once each, leaving the text as
// it was; a line of the longest length is pasted, saved and opened again.
TEST_F(ScriptWindows, NothingMakesALineLongerThanTheWindowShows) {
  const fs::path file = mFolder / "pasted.s";
  platform::InstallModalResponder([&](const platform::TModalQuestion& q) {
    platform::TModalAnswer answer;
    if (q.kind == platform::QuestionKind::SavePanel || q.kind == platform::QuestionKind::OpenPanel) answer.file = file;
    return answer;
  });
  auto* window = new TScriptWindow();
  platform::TTextView& view = *window->TextView();
  platform::TModifiers command;
  command.command = true;
  const std::function<void()> pastes[] = {
      [&] {
        platform::PostKey(*window->PlatformWindow(), 'v', command);
        platform::DeliverPostedEvents();
      },
      [&] { window->HandleCommand(platform::FourChar("past")); },
  };
  for (const auto& paste : pastes) {
    view.SetText("print(1)\n");
    view.SetSelection(9, 9);
    platform::PutClipboardText(std::string(1 << 20, 'x'));
    mMessages.clear();
    paste();
    EXPECT_EQ(mMessages, "Could not paste: line 2 would hold 1048576 characters, more than the 65536 a window shows");
    EXPECT_EQ(view.Text(), "print(1)\n");
  }

  const std::string longest(platform::kLongestShownLine, 'y');
  platform::PutClipboardText(longest);
  mMessages.clear();
  window->HandleCommand(platform::FourChar("past"));
  EXPECT_EQ(mMessages, "");
  EXPECT_EQ(view.Text(), "print(1)\n" + longest);
  platform::PostKey(*window->PlatformWindow(), 'z');
  platform::DeliverPostedEvents();
  EXPECT_EQ(mMessages, "Could not type there: line 2 would hold 65537 characters, more than the 65536 a window shows");
  view.SetText(longest + "\n" + longest);
  view.SetSelection(static_cast<std::int32_t>(longest.size()) + 1, static_cast<std::int32_t>(longest.size()) + 1);
  mMessages.clear();
  platform::PostKey(*window->PlatformWindow(), 8);  // Backspace at the start of the second line
  platform::DeliverPostedEvents();
  EXPECT_EQ(mMessages,
            "Could not join the lines: line 1 would hold 131072 characters, more than the 65536 a window shows");
  EXPECT_EQ(view.Text(), longest + "\n" + longest);

  view.SetText("print(1)\n" + longest);
  window->SetContentChanged(true);
  ASSERT_TRUE(window->HandleCommand(platform::FourChar("save")));
  window->Close();
  mMessages.clear();
  TScriptWindow* reopened = qrvs::script_ui::OpenScriptFile();
  ASSERT_NE(reopened, nullptr) << mMessages;
  EXPECT_EQ(reopened->Text(), "print(1)\n" + longest);
  reopened->Close();
}

TEST_F(ScriptWindows, TheProgressWindowClosesWhenTheRunEnds) {
  qrvs::script::TScriptHooks sinks;
  sinks.openAndSetProgressWindow = qrvs::script_ui::OpenAndSetProgressWindow;
  sinks.closeProgressWindow = qrvs::script_ui::CloseProgressWindow;
  auto previous = qrvs::script::InstallScriptHooks(sinks);
  bool seen = false;
  mDuringRun = [&] { seen = seen || qrvs::script_ui::gProgressWindow != nullptr; };
  EXPECT_EQ(qrvs::script::ExecuteScript(
                "OpenAndSetProgressWindow(\"a\", \"b\", \"c\")\nnumber i\nfor (i = 0; i < 2000000; i++) { }"),
            1);
  mDuringRun = nullptr;
  qrvs::script::InstallScriptHooks(previous);
  EXPECT_TRUE(seen);
  EXPECT_EQ(qrvs::script_ui::gProgressWindow, nullptr);
}

TEST_F(ScriptWindows, WindowTagsReachTheImageWindows) {
  qrvs::script_ui::InstallScriptWindowHooks();
  const auto& find = qrvs::script::ScriptHooks().findImageWithWindowTag;
  ASSERT_TRUE(static_cast<bool>(find));
  EXPECT_EQ(find("A499"), nullptr);  // no window holds the tag
}

}  // namespace

namespace {

// Runs the stack script under the application and tells whether it stopped for memory.
struct TMemoryRun {
  int status;
  bool outOfMemory;
};

TMemoryRun RunStackOfImages(int count) {
  TQuestionRecorder alerts;
  const std::string script = "imagestack s\nnumber i\nfor (i = 0; i < " + std::to_string(count) +
                             "; i++) { image a = exprsize(512, 512, i)\n s.addimage(a) }\n";
  const int status = qrvs::script::ExecuteScript(script);
  const std::vector<std::string> texts = alerts.AlertTexts();
  return {status, std::find(texts.begin(), texts.end(), "Out of Memory") != texts.end()};
}

// Types the texts into the Preferences dialog's memory limit field one after the other, each
// time pressing OK, and records the alerts said meanwhile.
std::vector<std::string> SetLimitInPreferences(TQuorvalisApp& application, std::vector<std::string> typed) {
  std::size_t next = 0;
  TQuestionRecorder answers([&](const platform::TModalQuestion& q) {
    platform::TModalAnswer answer;
    if (q.kind == platform::QuestionKind::Dialog && q.window != nullptr && next < typed.size()) {
      q.window->SetControlText(platform::QrvsId(5), typed[next++]);
      answer.command = platform::FourChar("ok  ");
    } else if (q.kind == platform::QuestionKind::Dialog) {
      answer.command = platform::FourChar("not!");
    }
    return answer;
  });
  EXPECT_TRUE(application.HandleCommand(platform::FourChar("pref")));
  EXPECT_EQ(next, typed.size());
  return answers.AlertTexts();
}

}  // namespace

// The Preferences dialog lowers what a script's values may hold together: a script that appends
// 1 MB images to a stack stops with "Out of Memory" under a 32 MB limit, also after a restart,
// which reads the limit from the config folder; 0 lifts it again, a damaged file counts as none,
// and a text that is not a whole number of megabytes is refused with the field left to mend.
TEST_F(ScriptWindows, ThePreferencesLowerTheScriptMemoryLimit) {
  TScratchHome home("script_memory_limit");
  qrvs::script_ui::InstallScriptWindowHooks();
  auto application = std::make_unique<TQuorvalisApp>();
  gTheApp = application.get();
  const fs::path file = home.PreferencesFile().parent_path() / "Script Memory Limit";
  EXPECT_EQ(ScriptMemoryLimitFile(), file);

  // 64 MB of images fit as the program starts.
  EXPECT_EQ(RunStackOfImages(64).status, 1);

  const std::vector<std::string> said = SetLimitInPreferences(*application, {"32 MB", "-1", "32"});
  ASSERT_EQ(said.size(), 2u);
  EXPECT_NE(said[0].find("whole number of megabytes"), std::string::npos) << said[0];
  EXPECT_EQ(ReadFile(file), "32\n");
  TMemoryRun run = RunStackOfImages(64);
  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(run.outOfMemory);

  gTheApp = nullptr;
  application.reset();
  qrvs::script::SetScriptMemoryLimit(0);
  application = std::make_unique<TQuorvalisApp>();
  gTheApp = application.get();
  run = RunStackOfImages(64);
  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(run.outOfMemory);

  EXPECT_TRUE(SetLimitInPreferences(*application, {"0"}).empty());
  EXPECT_EQ(ReadFile(file), "0\n");
  run = RunStackOfImages(64);
  EXPECT_EQ(run.status, 1);
  EXPECT_FALSE(run.outOfMemory);

  // A damaged file is said on the status line and leaves scripts the machine's memory.
  gTheApp = nullptr;
  application.reset();
  std::ofstream(file) << "lots";
  application = std::make_unique<TQuorvalisApp>();
  gTheApp = application.get();
  ASSERT_NE(gStatusWindow, nullptr);
  EXPECT_NE(gStatusWindow->Text().find("script memory limit"), std::string::npos) << gStatusWindow->Text();
  EXPECT_EQ(RunStackOfImages(64).status, 1);
  // A gigabyte in its place (sparse, so nothing is written) is refused by its size, unread.
  gTheApp = nullptr;
  application.reset();
  fs::resize_file(file, std::uintmax_t{1} << 30);
  application = std::make_unique<TQuorvalisApp>();
  gTheApp = application.get();
  EXPECT_NE(gStatusWindow->Text().find("is larger than 64 bytes"), std::string::npos) << gStatusWindow->Text();
  gTheApp = nullptr;
  application.reset();
}
