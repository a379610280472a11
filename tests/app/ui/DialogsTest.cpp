/*
 * Checks the program's dialogs without a user: a responder is called in place of each modal
 * question, fills fields or clicks items in the dialog's window and returns the command to act on.
 * The first group covers the message questions, number prompts, verified input and the progress
 * window. The second covers classic dialogs, which get numbered item hits and whose layout the
 * fixture writes to a temporary resource folder. Messages to the user are captured by the shared
 * fixture, so the tests can compare their text. A recorder must exist before the dialog is run,
 * since it supplies the answers.
 */
#include <unistd.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <functional>
#include <string>
#include <vector>

#include "AppTestSupport.h"
#include "app/ui/Prompts.h"
#include "app/ui/TDialog.h"
#include "app/ui/TAskSaveDialog.h"
#include "app/ui/TNibDialog.h"
#include "app/ui/TProgressDialog.h"
#include "app/UserMessages.h"
#include "tests/support/TestSupport.h"
#include "platform/ui/PlatformWindow.h"
#include "platform/ui/SyntheticEvents.h"
#include "app/StopRequests.h"

namespace {

using platform::FourChar;
using platform::QrvsId;

// Answers every dialog by filling fields (control number, text) and pressing the command.
platform::ModalResponder Press(const char* command, const std::vector<std::pair<int, std::string>>& fields = {}) {
  // The fields are copied into the responder because it runs after Press has returned. The command
  // is kept as a bare pointer, so its text must live as long as the responder; the tests pass
  // string literals.
  return [command, fields](const platform::TModalQuestion& question) {
    platform::TModalAnswer answer;
    // Questions of another kind get the default answer, since they have no fields to fill here.
    if (question.kind != platform::QuestionKind::Dialog) return answer;
    for (const auto& [control, text] : fields) question.window->SetControlText(QrvsId(control), text);
    answer.command = FourChar(command);
    return answer;
  };
}

class Dialogs : public ::testing::Test {
protected:
  // The abort flag is global, so a stop requested in one test would otherwise still stand in the
  // next.
  void TearDown() override { gAbort = false; }
  qrvs::test_support::CapturedMessages mCaptured;
};

TEST_F(Dialogs, QuestionAnswersFollowTheButtonPressed) {
  struct TCase {
    const char* command;
    bool yesNo;
    SaveAnswer save;
    bool okCancel;
  };
  // The third answer ('no  ') of a yes/no question is No.
  for (const TCase c : {TCase{"ok  ", true, SaveAnswer::kSave, true},
                        TCase{"no  ", false, SaveAnswer::kDontSave, false},
                        TCase{"not!", false, SaveAnswer::kCancel, false}}) {
    SCOPED_TRACE(c.command);
    TQuestionRecorder questions(Press(c.command));
    EXPECT_EQ(YesNoDialog("Replace it?"), c.yesNo);
    EXPECT_EQ(SaveDialog("Save it?"), c.save);
    EXPECT_EQ(OkCancelDialog("Go?"), c.okCancel);
    EXPECT_EQ(ContinueCancelDialog("Go on?"), c.okCancel);
    ASSERT_EQ(questions.mQuestions.size(), 4u);
    EXPECT_EQ(questions.mQuestions[0].layout, "YesNoDialog");
    EXPECT_EQ(questions.mQuestions[1].layout, "SaveDialog");
  }
}

TEST_F(Dialogs, QuestionShowsItsMessageAndButtonTitles) {
  std::vector<std::string> seen;
  // The texts are read while the question is open: control 3 holds the message, and 1 and 2 are
  // the buttons. The last argument titles button 1 and the one before it button 2, hence the order
  // of the expected titles.
  TQuestionRecorder questions([&](const platform::TModalQuestion& question) {
    seen = {question.window->GetControlText(QrvsId(3)), question.window->GetControlTitle(QrvsId(1)),
            question.window->GetControlTitle(QrvsId(2))};
    return platform::TModalAnswer{1, FourChar("not!"), {}, 0};
  });
  EXPECT_FALSE(TwoButtonDialog("Which one?", "Second", "First"));
  EXPECT_EQ(seen, (std::vector<std::string>{"Which one?", "First", "Second"}));
}

TEST_F(Dialogs, AskSaveHasTheSameAnswersAsTheSaveDialog) {
  struct TCase {
    const char* command;
    SaveAnswer answer;
  };
  // This dialog uses command codes of its own for saving and not saving, but they must lead to the
  // same three answers.
  for (const TCase c : {TCase{"save", SaveAnswer::kSave}, TCase{"dg03", SaveAnswer::kDontSave},
                        TCase{"not!", SaveAnswer::kCancel}}) {
    SCOPED_TRACE(c.command);
    std::string name;
    TQuestionRecorder questions([&](const platform::TModalQuestion& question) {
      // Field 5 shows the last part of the path and leaves out the folder.
      name = question.window->GetControlText(QrvsId(5));
      return Press(c.command)(question);
    });
    EXPECT_EQ(AskSaveFile("/tmp/some folder/Si.at"), c.answer);
    EXPECT_EQ(name, "Si.at");
  }
}

TEST_F(Dialogs, NumberPromptsReadTheFieldsOnlyWhenAccepted) {
  {
    // Spaces around a number are accepted, both before and after it.
    TQuestionRecorder questions(Press("ok  ", {{3, " 1.5"}, {4, "-2.25 "}}));
    float a = 0, b = 0;
    Prompt2Floats("Two values", 3.0f, 4.0f, &a, &b);
    EXPECT_FLOAT_EQ(a, 1.5f);
    EXPECT_FLOAT_EQ(b, -2.25f);
  }
  {
    // Cancel gives back the values as they came, whatever the fields hold.
    TQuestionRecorder questions(Press("not!", {{3, "7"}, {4, "8"}}));
    long a = 0, b = 0;
    Prompt2Integers("Two counts", 3, 4, &a, &b);
    EXPECT_EQ(a, 3);
    EXPECT_EQ(b, 4);
    EXPECT_FLOAT_EQ(PromptFloat("Value", 2.5f), 2.5f);
    EXPECT_EQ(PromptInteger("Count", 12), 12);
    float value = 6.0f;
    // GetNumber returns 0 when cancelled and leaves the caller's variable alone.
    EXPECT_EQ(GetNumber("Number", value), 0);
    EXPECT_FLOAT_EQ(value, 6.0f);
  }
  {
    // OK on a field whose whole text is no number (no whole number, for the integer prompts)
    // says why and keeps the prompt; cancelled then, the values stay as they came.
    struct TCase {
      const char* what;
      const char* typed;
      const char* refusal;
    } cases[] = {
        {"a decimal comma", "1,5", "\"1,5\" is not a number: type a decimal point (1.5)"},
        {"a word after the number", "12abc", "\"12abc\" is not a number"},
        {"an empty field", "", nullptr},
    };
    // Each case runs three prompts: one for whole numbers, then two for floats. Every prompt is
    // asked twice, first with the bad text and OK, then with Cancel, which ends it.
    for (const TCase& c : cases) {
      SCOPED_TRACE(c.what);
      int asked = 0;
      TQuestionRecorder questions([&](const platform::TModalQuestion& question) {
        platform::TModalAnswer answer;
        if (question.kind != platform::QuestionKind::Dialog) return answer;
        // The count tells the first asking from the repeat, so it is set back to 0 before each
        // prompt; otherwise the next prompt would be cancelled before any text was typed.
        if (++asked == 1) {
          question.window->SetControlText(QrvsId(3), c.typed);
          answer.command = FourChar("ok  ");
        } else {
          answer.command = FourChar("not!");
        }
        return answer;
      });
      long a = 0, b = 0;
      Prompt2Integers("Two counts", 3, 4, &a, &b);
      EXPECT_EQ(a, 3);
      EXPECT_EQ(b, 4);
      asked = 0;
      EXPECT_FLOAT_EQ(PromptFloat("Value", 2.5f), 2.5f);
      asked = 0;
      float value = 6.0f;
      EXPECT_EQ(GetNumber("Number", value), 0);
      EXPECT_FLOAT_EQ(value, 6.0f);
      const std::string refusal = c.refusal != nullptr ? c.refusal : "";
      // Text that is no number is quoted in the same refusal by all three prompts. An empty field
      // has nothing to quote, so the message names the kind of number instead, whole for the first
      // prompt only.
      const std::vector<std::string> expected =
          c.refusal != nullptr ? std::vector<std::string>(3, refusal)
                               : std::vector<std::string>{"Please type a whole number", "Please type a number",
                                                          "Please type a number"};
      EXPECT_EQ(mCaptured.messages, expected);
      mCaptured.messages.clear();
    }
    // Half a count is no whole number; the float prompts take it.
    int asked = 0;
    TQuestionRecorder questions([&](const platform::TModalQuestion& question) {
      platform::TModalAnswer answer;
      if (question.kind != platform::QuestionKind::Dialog) return answer;
      question.window->SetControlText(QrvsId(3), "2.5");
      // The integer prompt refuses 2.5 on the first OK and is cancelled on the second asking,
      // which gives back 12. The float prompt accepts it on the first OK and never reaches the
      // cancel.
      answer.command = FourChar(++asked == 1 ? "ok  " : "not!");
      return answer;
    });
    EXPECT_EQ(PromptInteger("Count", 12), 12);
    EXPECT_EQ(mCaptured.messages, std::vector<std::string>{"Please type a whole number"});
    asked = 0;
    EXPECT_FLOAT_EQ(PromptFloat("Value", 1.0f), 2.5f);
  }
}

TEST_F(Dialogs, PromptsShowTheirValuesFormatted) {
  std::vector<std::string> shown;
  TQuestionRecorder questions([&](const platform::TModalQuestion& question) {
    // Field 2 holds the prompt's text and field 3 its first value, both read before OK is pressed.
    shown.push_back(question.window->GetControlText(QrvsId(2)) + "|" +
                    question.window->GetControlText(QrvsId(3)));
    return Press("ok  ")(question);
  });
  float a = 0, b = 0;
  Prompt2Floats("Shift", 1.0f, 0.125f, &a, &b);
  PromptFloat("Defocus", 1.5f);
  float value = 300.0f;
  GetNumber("Voltage", value);
  // Each prompt has its own format: two decimals for the pair, four for the single float, and none
  // for 300 in GetNumber.
  EXPECT_EQ(shown, (std::vector<std::string>{"Shift|1.00", "Defocus|1.5000", "Voltage|300"}));
  EXPECT_FLOAT_EQ(value, 300.0f);
}

// A dialog whose first field must not be empty.
class TCheckedDialog : public TNibDialog {
public:
  TCheckedDialog() : TNibDialog("prompts", "Get2Numbers") {}
  // The result is the number of the field that failed, or 0 when the input is good. A field
  // without a text counts as empty.
  short VerifyInput() override { return GetDialogItemText(3).value_or("").empty() ? 3 : 0; }
  bool DoDialogCommand(std::uint32_t cmd) override {
    mCommands.push_back(cmd);
    // False leaves the command to the dialog's own handling, so OK still goes on to verify and
    // collect the input.
    return false;
  }
  void CollectDialogInput() override { ++mCollected; }
  std::vector<std::uint32_t> mCommands;
  int mCollected = 0;
};

TEST_F(Dialogs, FailedVerificationKeepsTheDialogOpenOnTheBadField) {
  TCheckedDialog dialog;
  dialog.SetDialogItemText(3, "");
  int round = 0;
  std::vector<int> resultsSeen;
  TQuestionRecorder questions([&](const platform::TModalQuestion& question) {
    resultsSeen.push_back(dialog.Result());
    // The first round leaves the field empty and OK fails; the second fills it, so the same OK
    // passes. The result is noted before each answer and so shows what the previous round left
    // behind.
    if (++round == 2) question.window->SetControlText(QrvsId(3), "5");
    return platform::TModalAnswer{1, FourChar("ok  "), {}, 0};
  });
  EXPECT_EQ(dialog.DoModal(), 1);
  // The first OK failed on field 3; the dialog stayed open and was asked again.
  EXPECT_EQ(resultsSeen, (std::vector<int>{0, 3}));
  EXPECT_EQ(dialog.mCommands, (std::vector<std::uint32_t>{FourChar("ok  "), FourChar("ok  ")}));
  // Input is collected only after verification has passed, so the failed OK adds nothing to the
  // count.
  EXPECT_EQ(dialog.mCollected, 1);
}

TEST_F(Dialogs, AFailedVerificationMovesTheFocusToTheField) {
  TCheckedDialog dialog;
  dialog.SetDialogItemText(3, "");
  // The focus starts on another field, otherwise finding it on field 3 would prove nothing.
  dialog.PlatformWindow()->FocusControl(QrvsId(4));
  // The command counts as handled even though verification fails; Done and Result tell that the
  // dialog is still open and which field is bad.
  EXPECT_TRUE(dialog.HandleCommand(FourChar("ok  ")));
  EXPECT_FALSE(dialog.Done());
  EXPECT_EQ(dialog.Result(), 3);
  EXPECT_EQ(dialog.PlatformWindow()->FocusedControl(), 3);
}

TEST_F(Dialogs, MissingLayoutAnswersCancelAtOnceAndSaysSo) {
  TQuestionRecorder questions(Press("ok  "));
  TNibDialog dialog("prompts", "NoSuchDialog");
  // The responder would press OK, so the 0 shows that no question was asked at all.
  EXPECT_EQ(dialog.DoModal(), 0);
  EXPECT_TRUE(questions.mQuestions.empty());
  EXPECT_NE(mCaptured.AllMessages().find("could not be shown"), std::string::npos);
}

TEST_F(Dialogs, TimeLeftIsWrittenInDaysHoursMinutesAndSeconds) {
  struct TCase {
    double seconds;
    const char* text;
  };
  // At most two units are written and smaller ones are dropped: 90061 seconds is 1 day, 1 hour, 1
  // minute and 1 second, but the text ends at the hour. A full hour leaves the minutes blank after
  // the colon, while a full minute still shows 0sec. Fractions of a second are cut off, and sec
  // takes no plural.
  for (const TCase c : {TCase{86400 + 3600 + 61, "1day:1hr"}, TCase{3600 + 125, "1hr:2mins"},
                        TCase{3600, "1hr:"}, TCase{125, "2mins:5sec"}, TCase{45, "45sec"},
                        TCase{0.5, "0sec"}, TCase{2 * 86400 + 7200, "2days:2hrs"},
                        TCase{60, "1min:0sec"}}) {
    EXPECT_EQ(TProgressDialog::TimeLeftText(c.seconds), std::string(" Estimated time left: ") + c.text);
  }
}

TEST_F(Dialogs, ProgressShowsTheLineAndTheBarAndCtrlPeriodAborts) {
  TProgressDialog progress("Calculating");
  platform::TPlatformWindow& window = *progress.PlatformWindow();
  EXPECT_EQ(window.GetControlText(QrvsId(1)), "Calculating");
  // The bar takes whole percents, cut and not rounded, so 42.7 gives 42. A remaining time of 0
  // leaves the estimate out of the line.
  progress.ShowProgress(42.7f, "Slice 3", 0);
  EXPECT_EQ(window.GetControlText(QrvsId(1)), "Slice 3");
  EXPECT_EQ(window.GetControlValue(QrvsId(2)), 42);
  progress.ShowProgress(50.0f, "Slice 4", 45);
  EXPECT_EQ(window.GetControlText(QrvsId(1)), "Slice 4 Estimated time left: 45sec");

  // The stop request is read through this scope, so it has to be open before the keys are sent.
  TStopScope run;  // the computation showing the progress
  // A plain key must not stop the computation; only the period with the command modifier does.
  progress.DoKeyDown(platform::TKeyEvent{'a', "a", {}, false});
  EXPECT_FALSE(run.StopRequested());
  platform::TModifiers command;
  command.command = true;
  progress.DoKeyDown(platform::TKeyEvent{'.', ".", command, false});
  EXPECT_TRUE(run.StopRequested());
}

}  // namespace

namespace {

// A classic dialog that counts its hits.
class TCountingDialog : public TDialog {
public:
  explicit TCountingDialog(short id) : TDialog(id) {}
  // Every hit is recorded in order, including the one that closes the dialog.
  void ProcessDialogHit(short item) override { mHits.push_back(item); }
  std::vector<short> mHits;
};

class ClassicDialogs : public Dialogs {
protected:
  void SetUp() override {
    Dialogs::SetUp();
    // A layout of numbered items: OK (1), Cancel (2) and a check box (3).
    mFolder = std::filesystem::temp_directory_path() / ("qrvs-classic-dialogs-" + std::to_string(::getpid()));
    // The process id in the folder name keeps test programs running at the same time out of each
    // other's files.
    std::filesystem::create_directories(mFolder / "nib" / "DLOG");
    // The dialog number is the file name, so TDialog(200) reads this layout, and the number in
    // each item_ name is the item number of its hits. The stream is a temporary, so the file is
    // written and closed before any dialog opens it.
    std::ofstream(mFolder / "nib" / "DLOG" / "200.ui") << R"(<?xml version="1.0" encoding="UTF-8"?>
<ui version="4.0"><class>D</class><widget class="QWidget" name="D">
 <layout class="QVBoxLayout" name="l">
  <item><widget class="QCheckBox" name="item_3"><property name="text"><string>Option</string></property></widget></item>
  <item><widget class="QPushButton" name="item_2"><property name="text"><string>Cancel</string></property></widget></item>
  <item><widget class="QPushButton" name="item_1"><property name="text"><string>OK</string></property></widget></item>
 </layout></widget></ui>)";
    // The variable belongs to the whole process, so its old value is kept for TearDown. An empty
    // string stands for a variable that was not set.
    const char* old = std::getenv("QRVS_RESOURCE_DIR");
    mOldResources = old != nullptr ? old : "";
    setenv("QRVS_RESOURCE_DIR", mFolder.c_str(), 1);
  }
  void TearDown() override {
    if (mOldResources.empty())
      unsetenv("QRVS_RESOURCE_DIR");
    else
      setenv("QRVS_RESOURCE_DIR", mOldResources.c_str(), 1);
    // The folder goes only after the variable has stopped pointing to it.
    std::filesystem::remove_all(mFolder);
    Dialogs::TearDown();
  }
  // Clicks the items in turn, one per question.
  static platform::ModalResponder Click(const std::vector<int>& items) {
    // The position is shared, so copies of the responder carry on in one sequence and do not each
    // start again at the first item.
    auto next = std::make_shared<std::size_t>(0);
    return [items, next](const platform::TModalQuestion& question) {
      // Once the items are used up nothing more is clicked, so a list must end with an item that
      // closes the dialog.
      if (*next < items.size()) question.window->ClickControl(platform::ItemId(items[(*next)++]));
      // The answer stays empty because the click itself delivers the hit.
      return platform::TModalAnswer{};
    };
  }
  std::filesystem::path mFolder;
  std::string mOldResources;
};

TEST_F(ClassicDialogs, HitsGoToTheDialogUntilOkOrCancel) {
  {
    TCountingDialog dialog(200);
    // Two hits on the check box leave the dialog open; item 1 then ends it with true, where item 2
    // in the next block ends it with false.
    TQuestionRecorder questions(Click({3, 3, 1}));
    EXPECT_TRUE(dialog.DoDialog());
    EXPECT_EQ(dialog.mHits, (std::vector<short>{3, 3, 1}));
  }
  {
    TCountingDialog dialog(200);
    TQuestionRecorder questions(Click({2}));
    EXPECT_FALSE(dialog.DoDialog());
    EXPECT_EQ(dialog.mHits, (std::vector<short>{2}));
  }
  {
    // Without cancelling allowed, the cancel item is an ordinary item.
    TCountingDialog dialog(200);
    dialog.mCancelAllowed = false;
    // Item 2 now only adds a hit, so a second click, on OK, is needed to finish.
    TQuestionRecorder questions(Click({2, 1}));
    EXPECT_TRUE(dialog.DoDialog());
    EXPECT_EQ(dialog.mHits, (std::vector<short>{2, 1}));
  }
}

TEST_F(ClassicDialogs, KeysStandForTheirItems) {
  TCountingDialog dialog(200);
  platform::TModifiers command;
  command.command = true;
  // Return stands for OK, Escape and command+period for Cancel, and command+W for OK again, which
  // gives the hits 1, 2, 2, 1.
  dialog.DoKeyDown(platform::TKeyEvent{13, "\r", {}, false});
  dialog.DoKeyDown(platform::TKeyEvent{27, "", {}, false});
  dialog.DoKeyDown(platform::TKeyEvent{'.', ".", command, false});
  dialog.DoKeyDown(platform::TKeyEvent{'w', "w", command, false});
  EXPECT_EQ(dialog.mHits, (std::vector<short>{1, 2, 2, 1}));
  EXPECT_FALSE(gAbort);  // Ctrl+period in a dialog cancels it; it stops no computation
}

TEST_F(ClassicDialogs, AMissingLayoutEndsAtOnce) {
  // The resource folder holds a layout for 200 only, so 999 has none: DoDialog returns false and
  // no question reaches the responder.
  TCountingDialog dialog(999);
  TQuestionRecorder questions(Click({1}));
  EXPECT_FALSE(dialog.DoDialog());
  EXPECT_TRUE(questions.mQuestions.empty());
}

}  // namespace
