// The question whether a command on an image of a file-backed stack is meant for the whole stack.

#include "image/ui/TImagestackProcessModeDialog.h"
#include "platform/ui/ModalQuestions.h"
#include "platform/ui/PlatformWindow.h"

#include <gtest/gtest.h>

namespace {

using platform::FourChar;

// Answers the dialog with `command` after setting control 3 to `choice` (0: untouched).
class StackModeResponder {
public:
  StackModeResponder(const char* command, int choice) {
    mPrevious = platform::InstallModalResponder([command, choice](const platform::TModalQuestion& q) {
      platform::TModalAnswer answer;
      if (q.kind != platform::QuestionKind::Dialog) return answer;
      if (choice != 0) q.window->SetControlValue(platform::QrvsId(3), choice);
      answer.command = FourChar(command);
      return answer;
    });
  }
  ~StackModeResponder() { platform::InstallModalResponder(mPrevious); }

private:
  platform::ModalResponder mPrevious;
};

TEST(StackDialogs, ProcessModeQuestion) {
  struct Case {
    const char* what;
    const char* command;
    int choice;
    bool preset;
    bool result;
    bool wholeStack;
  };
  const Case cases[] = {
      {"accepted untouched", "ok  ", 0, true, true, true},
      {"current image chosen", "ok  ", 1, true, true, false},
      {"current image chosen, then cancelled", "not!", 1, true, false, true},
      {"whole stack chosen from the other preset", "ok  ", 2, false, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StackModeResponder responder(c.command, c.choice);
    bool wholeStack = c.preset;
    EXPECT_EQ(continueProcessImageStack(wholeStack), c.result);
    EXPECT_EQ(wholeStack, c.wholeStack);
  }
  // Nothing is remembered: each question starts from its preset.
  TImagestackProcessModeDialog again(true);
  EXPECT_EQ(again.processStackMode(), 2);
  TImagestackProcessModeDialog other(false);
  EXPECT_EQ(other.processStackMode(), 1);
}

}  // namespace
