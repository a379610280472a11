/*
 * Exercises text windows and the log window with a scratch home folder, message sinks of the
 * fixture's own and scripted answers to modal questions in place of a user. The sinks are
 * installed before each test and the former ones put back after it; messages gather in a string
 * the tests search, while reports go to the real log window. Save panels and dialogs are answered
 * by a responder that a recorder object holds, so the recorder has to be alive around the call
 * that asks. Saved files are read back as raw bytes and compared exactly.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "AppTestSupport.h"
#include "app/ui/TLogWindow.h"
#include "app/ui/TTextWindow.h"
#include "app/UserMessages.h"
#include "platform/ui/Menus.h"
#include "platform/ui/PlatformWindow.h"
#include "platform/ui/SyntheticEvents.h"
#include "platform/ui/TextView.h"

namespace {

namespace fs = std::filesystem;
using platform::FourChar;

// A text window that tells when it is deleted.
class TProbedTextWindow : public TTextWindow {
public:
  TProbedTextWindow(const std::string& title, bool* deleted) : TTextWindow(title), mDeleted(deleted) {}
  ~TProbedTextWindow() override { *mDeleted = true; }

private:
  // Borrowed, and written by the destructor, so the flag must outlive the window.
  bool* mDeleted;
};

class TextWindows : public ::testing::Test {
protected:
  // The lambdas capture the fixture, so they must not stay installed after the test; mPrevious
  // keeps what TearDown puts back.
  void SetUp() override {
    // Sinks of its own: reports go to the real log window and event rounds are counted.
    mPrevious = InstallMessageSinks({[this](std::string_view text) { mMessages += text; }, {},
                                     ReportToLogWindow, [this] { ++mEventRounds; }});
  }
  void TearDown() override {
    // Tests create the log window with a bare new and leave its deletion to this line. After
    // CloseWindow the pointer is null and the delete does nothing. It runs before the sinks are
    // changed back, so the window goes while the test's sinks are still in place.
    delete gLogWindow;
    InstallMessageSinks(mPrevious);
  }
  // Binary mode keeps line ends as they were written. A file that cannot be opened reads as an
  // empty string.
  static std::string ReadBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  // Answers save panels with the file (nothing: Cancel) and dialogs with the command.
  static platform::ModalResponder Answer(const std::optional<fs::path>& file, const char* command = "ok  ") {
    // The path is copied into the responder but the command is a bare pointer, so pass a literal
    // or text that lives as long as the responder. Questions of other kinds get the default
    // answer.
    return [file, command](const platform::TModalQuestion& question) {
      platform::TModalAnswer answer;
      if (question.kind == platform::QuestionKind::SavePanel) answer.file = file;
      if (question.kind == platform::QuestionKind::Dialog) answer.command = FourChar(command);
      return answer;
    };
  }

  // Takes the name of the running test. gtest has a current test only while one runs, which holds
  // here because the fixture is constructed for each test.
  TScratchHome mHome{::testing::UnitTest::GetInstance()->current_test_info()->name()};
  std::string mMessages;
  int mEventRounds = 0;
  TMessageSinks mPrevious;
};

TEST_F(TextWindows, ViewDataTagsReadAndWriteTheText) {
  TTextWindow window("Data");
  platform::TTextView& view = *window.TextView();
  const std::string text = "first line\nsecond";
  EXPECT_EQ(view.SetData(FourChar("text"), text.data(), text.size()), 0);
  // Five bytes against a text of 17: the copy is cut to the buffer and the call still succeeds,
  // with actual telling the bytes delivered. No terminator is counted, so the string is built from
  // actual.
  char buffer[5];
  std::size_t actual = 0;
  EXPECT_EQ(view.GetData(FourChar("text"), buffer, sizeof buffer, &actual), 0);
  EXPECT_EQ(actual, sizeof buffer);
  EXPECT_EQ(std::string(buffer, actual), "first");

  // Start and end offsets, the end not included: "first " takes 0 to 5, so 6 to 10 is "line".
  const std::int32_t range[2] = {6, 10};
  EXPECT_EQ(view.SetData(FourChar("tsel"), range, sizeof range), 0);
  char selected[32];
  EXPECT_EQ(view.GetData(FourChar("selc"), selected, sizeof selected, &actual), 0);
  EXPECT_EQ(std::string(selected, actual), "line");
  // Writing to the selection replaces just the selected characters: four go, three come, and the
  // text around them stays.
  EXPECT_EQ(view.SetData(FourChar("selc"), "row", 3), 0);
  EXPECT_EQ(window.Text(), "first row\nsecond");

  // A flag takes exactly one byte; anything else changes nothing.
  const std::uint16_t wide = 0;
  EXPECT_EQ(view.SetData(FourChar("fdrw"), &wide, sizeof wide), platform::TTextView::kWrongDataSize);
  // Starts at 0 so that reading 1 proves two things: the read stored a value, and the refused
  // two-byte write of 0 left the flag on.
  std::uint8_t ring = 0;
  EXPECT_EQ(view.GetData(FourChar("fdrw"), &ring, 1, &actual), 0);
  EXPECT_EQ(ring, 1);
  const std::uint8_t yes = 1;
  EXPECT_EQ(view.SetData(FourChar("rdpm"), &yes, 1), 0);
  EXPECT_TRUE(view.IsReadOnly());

  // The program can still set the text although the view has just become read only. An empty text
  // then reads as a success with 0 bytes, not as an error.
  view.SetText("");
  EXPECT_EQ(view.GetData(FourChar("text"), buffer, sizeof buffer, &actual), 0);
  EXPECT_EQ(actual, 0u);
}

TEST_F(TextWindows, FocusPartMinusOneToggles) {
  TStaticTextWindow window("Focus");
  platform::TTextView& view = *window.TextView();
  EXPECT_FALSE(view.IsFocused());  // a display window's text takes no focus
  // The result is the part focused afterwards, so from no focus two calls with -1 give 1 and then
  // 0. Passing 1 or 0 asks for that state directly.
  EXPECT_EQ(view.SetFocusPart(-1), 1);
  EXPECT_EQ(view.SetFocusPart(-1), 0);
  EXPECT_EQ(view.SetFocusPart(1), 1);
  EXPECT_EQ(view.SetFocusPart(0), 0);
}

TEST_F(TextWindows, ReportAppendsToTheLogOnlyWhileItIsOpen) {
  Report("nobody sees this\n");
  EXPECT_EQ(mEventRounds, 0);  // and no events ran
  // The pointer is not kept because the window is reached through gLogWindow, which the next line
  // confirms.
  new TLogWindow();
  ASSERT_NE(gLogWindow, nullptr);
  Report("Slice 1 of 4");
  Report(" done\n");
  EXPECT_EQ(gLogWindow->Text(), "Slice 1 of 4 done\n");
  EXPECT_EQ(mEventRounds, 4);  // once in PrintText and once after it, each time
  gLogWindow->CloseWindow();
  EXPECT_EQ(gLogWindow, nullptr);
  // With gLogWindow null again this has to return without touching a window; getting past the line
  // is the whole check.
  Report("after closing\n");
}

// ClearLogWindow(true) empties the window only once the file is written; its result tells whether
// the log was cleared. Each block below ends its recorder before the next answer is set up.
TEST_F(TextWindows, ClearingTheLogWithSaveKeepsItWhenTheSaveDoesNotHappen) {
  new TLogWindow();
  Report("precious results\n");
  {
    TQuestionRecorder questions(Answer(std::nullopt));  // Cancel in the save panel
    EXPECT_FALSE(ClearLogWindow(true));
  }
  EXPECT_EQ(gLogWindow->Text(), "precious results\n");
  {
    // A file that cannot be written.
    TQuestionRecorder questions(Answer(mHome.Folder() / "no folder" / "log.txt"));
    // The missing parent folder makes creating the file fail, which is told through the message
    // sink and looked for below.
    EXPECT_FALSE(ClearLogWindow(true));
  }
  EXPECT_EQ(gLogWindow->Text(), "precious results\n");
  EXPECT_NE(mMessages.find("Failed to create the file"), std::string::npos);
  const fs::path saved = mHome.Folder() / "log.txt";
  {
    TQuestionRecorder questions(Answer(saved));
    EXPECT_TRUE(ClearLogWindow(true));
  }
  EXPECT_EQ(ReadBytes(saved), "precious results\n");
  EXPECT_EQ(gLogWindow->Text(), "");
  Report("more\n");
  // Without saving there is no file to ask for, so no recorder is set up here.
  EXPECT_TRUE(ClearLogWindow(false));
  EXPECT_EQ(gLogWindow->Text(), "");
}

TEST_F(TextWindows, SaveContentWritesTheTextExactly) {
  TTextWindow window("Parameters");
  window.PrintText("Defocus 50 nm\n");
  window.PrintText("Cs 1.2 mm");
  const fs::path file = mHome.Folder() / "parameters.txt";
  // The printed pieces are joined with nothing between them, and no line end is added after the
  // last.
  EXPECT_TRUE(window.SaveContent(file));
  EXPECT_EQ(ReadBytes(file), "Defocus 50 nm\nCs 1.2 mm");
  EXPECT_FALSE(window.SaveContent(mHome.Folder() / "missing" / "x.txt"));
  // A failed save must not create the missing folder on its way.
  EXPECT_FALSE(fs::exists(mHome.Folder() / "missing"));
}

TEST_F(TextWindows, ClosingAsksAndStaysOpenUnlessSavedOrDropped) {
  const fs::path file = mHome.Folder() / "Parameters.txt";
  struct TCase {
    const char* command;
    std::optional<fs::path> file;
    bool closes;
  };
  // The dialog gets the command and a save panel gets the file. "not!" keeps the window even
  // though a usable file is on offer, "save" closes only after a successful write, and "no  "
  // closes without one.
  for (const TCase& c : {TCase{"not!", file, false}, TCase{"save", std::nullopt, false},
                         TCase{"save", mHome.Folder() / "missing" / "p.txt", false},
                         TCase{"save", file, true}, TCase{"no  ", std::nullopt, true}}) {
    SCOPED_TRACE(std::string(c.command) + " " + (c.file ? c.file->string() : "(cancel)"));
    bool deleted = false;
    auto* window = new TProbedTextWindow("Parameters", &deleted);
    window->PrintText("a = 1\n");
    std::string asked;
    // Wraps the usual answer to read the dialog's text while the dialog's window is there to be
    // asked. The lambda holds references, so the text it fills is declared before the recorder.
    TQuestionRecorder questions([&](const platform::TModalQuestion& question) {
      if (question.kind == platform::QuestionKind::Dialog)
        asked = question.window->GetControlText(platform::QrvsId(4));
      return Answer(c.file, c.command)(question);
    });
    // May delete the window, so from here on the pointer is used only if the flag says that it
    // still exists.
    window->HandleCommand(FourChar("clos"));
    EXPECT_EQ(asked, "Do you want to save the Parameters file before closing the window?");
    EXPECT_EQ(deleted, c.closes);
    if (!deleted) delete window;
  }
  // Written by the fourth case, the one that answers "save" with a usable path.
  EXPECT_EQ(ReadBytes(file), "a = 1\n");
}

TEST_F(TextWindows, OptionClosesWithoutTheQuestion) {
  bool deleted = false;
  auto* window = new TProbedTextWindow("Parameters", &deleted);
  // Carries the key events: the first window is gone by the time the key release is posted, so the
  // release needs a window that is still there.
  TTextWindow other("Other");
  platform::TModifiers option;
  option.option = true;
  platform::PostModifierKeys(*other.PlatformWindow(), option, true);
  platform::DeliverPostedEvents();
  // This answer would keep the window open if the question were asked, so the deletion and the
  // empty list of questions support each other.
  TQuestionRecorder questions(Answer(std::nullopt, "not!"));
  window->HandleCommand(FourChar("clos"));
  EXPECT_TRUE(questions.mQuestions.empty());
  EXPECT_TRUE(deleted);
  // The key was pressed in one window and acted on another, so its state is shared; left down, it
  // would also let windows in later tests close unasked.
  platform::PostModifierKeys(*other.PlatformWindow(), option, false);
  platform::DeliverPostedEvents();
}

TEST_F(TextWindows, TextWindowsCascadeAndWrapAtTheScreenEdge) {
  // From this start the first window lands at 150, 90, the wrapped position, and the next one
  // steps 10 right and 10 down from there.
  gImageWindowPosition = {965, 705};
  TTextWindow first("One");
  TTextWindow second("Two");
  EXPECT_EQ(first.GetWindowRect().left, 150);
  EXPECT_EQ(first.GetWindowRect().top, 90);
  EXPECT_EQ(second.GetWindowRect().left, 160);
  EXPECT_EQ(second.GetWindowRect().top, 100);
  EXPECT_EQ(first.PlatformWindow()->Title(), "One");
  TTextWindow untitled("");
  EXPECT_EQ(untitled.PlatformWindow()->Title(), "Text Window");
}

TEST_F(TextWindows, AFileOpensTitledWithItsName) {
  const fs::path file = mHome.Folder() / "series.txt";
  std::ofstream(file) << "focal series\n";
  // Given a path, the window loads the file and takes its title from the last part of the path.
  TStaticTextWindow window(file);
  EXPECT_EQ(window.Text(), "focal series\n");
  EXPECT_EQ(window.PlatformWindow()->Title(), "series.txt");
  // A failed load returns false and leaves the text already shown.
  EXPECT_FALSE(window.LoadFile(mHome.Folder() / "none.txt"));
  EXPECT_NE(mMessages.find("Could not open file"), std::string::npos);
  EXPECT_EQ(window.Text(), "focal series\n");
  // One line of a megabyte would keep the program busy while shown: refused, once.
  const fs::path oneLine = mHome.Folder() / "one line.txt";
  // 1 << 20 is 1048576 characters without a line end, 16 times the limit of 65536.
  std::ofstream(oneLine) << std::string(1 << 20, '7');
  // Emptied so that the exact comparison below sees this load alone; a message sent twice would
  // fail it.
  mMessages.clear();
  EXPECT_FALSE(window.LoadFile(oneLine));
  EXPECT_EQ(mMessages, "Could not open file " + oneLine.string() +
                           ": line 1 holds 1048576 characters, more than the 65536 a window shows");
  EXPECT_EQ(window.Text(), "focal series\n");
}

TEST_F(TextWindows, LogCommandsAndTheirMenuState) {
  // The checks read the enabled state and the text of menu items, so the menu bar has to be loaded
  // first.
  platform::LoadMenuBar();
  new TLogWindow();
  // A true result means that the window answers for the command, not that the command is enabled:
  // copy below gives true while its menu item is dimmed.
  for (const char* command : {"save", "clos", "prnt"}) {
    EXPECT_TRUE(gLogWindow->UpdateCommandStatus(FourChar(command))) << command;
    EXPECT_TRUE(platform::IsMenuCommandEnabled(FourChar(command))) << command;
  }
  // The focused text answers for the editing commands: nothing selected, nothing to copy.
  EXPECT_TRUE(gLogWindow->UpdateCommandStatus(FourChar("copy")));
  EXPECT_FALSE(platform::IsMenuCommandEnabled(FourChar("copy")));
  EXPECT_EQ(platform::MenuCommandText(FourChar("save")), "Save Log Window");
  EXPECT_FALSE(gLogWindow->UpdateCommandStatus(FourChar("calc")));
  // The log changes by the program only: the edits are dimmed and refused, also while its text
  // has no focus (where Clear used to empty the window).
  Report("x\n");
  gLogWindow->TextView()->SetFocusPart(0);
  for (const char* command : {"undo", "cut ", "past", "clea"}) {
    EXPECT_TRUE(gLogWindow->UpdateCommandStatus(FourChar(command))) << command;
    EXPECT_FALSE(platform::IsMenuCommandEnabled(FourChar(command))) << command;
    // The window claims the command and still changes nothing, as the text check after the loop
    // shows.
    EXPECT_TRUE(gLogWindow->HandleCommand(FourChar(command))) << command;
  }
  EXPECT_EQ(gLogWindow->Text(), "x\n");
}

// The script runner's lambda captures nothing, so the text it receives is copied to namespace
// scope.
std::string gScriptRun;

TEST_F(TextWindows, EnterRunsTheWholeTextAsAScriptAndKeepsIt) {
  TTextEditWindow window;
  window.TextView()->SetText("x = 1;\nprint(x);");
  // The letter key leaves the text alone, as the last check shows; the key with code 3 is the one
  // that starts the script.
  window.DoKeyDownInControl(1, platform::TKeyEvent{'a', "a", {}, false});
  window.DoKeyDownInControl(1, platform::TKeyEvent{3, "", {}, false});
  EXPECT_NE(mMessages.find("Scripts cannot run"), std::string::npos);  // no interpreter yet
  SetScriptRunner([](std::string_view text) { gScriptRun = text; });
  window.DoKeyDownInControl(1, platform::TKeyEvent{3, "", {}, false});
  // The runner is not tied to this window, so it is removed before other tests can reach it.
  SetScriptRunner(nullptr);
  EXPECT_EQ(gScriptRun, "x = 1;\nprint(x);");
  EXPECT_EQ(window.Text(), "x = 1;\nprint(x);");
}

}  // namespace
