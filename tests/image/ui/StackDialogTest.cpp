// The question whether a command on an image of a file-backed stack is meant for the whole stack.

#include "image/TImage.h"
#include "image/TImageStack.h"
#include "image/ui/TExtractStackDialog.h"
#include "image/ui/TImagestackProcessModeDialog.h"
#include "platform/ui/ModalQuestions.h"
#include "platform/ui/PlatformWindow.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using platform::FourChar;

// Answers the dialog with `command` after setting control 3 to `choice` (0: untouched).
class StackModeResponder {
public:
  StackModeResponder(const char* command, int choice) {
    // The lambda keeps the pointer and not a copy of the text, so the command string must live as
    // long as the responder; the literals in the case table do.
    mPrevious = platform::InstallModalResponder([command, choice](const platform::TModalQuestion& q) {
      platform::TModalAnswer answer;
      // Questions of another kind get the default answer and their window is not touched.
      if (q.kind != platform::QuestionKind::Dialog) return answer;
      if (choice != 0) q.window->SetControlValue(platform::QrvsId(3), choice);
      answer.command = FourChar(command);
      return answer;
    });
  }
  // Restoring the previous responder ties the answers to a scope. Responders that overlap must end
  // in the reverse order of their creation, as local objects do.
  ~StackModeResponder() { platform::InstallModalResponder(mPrevious); }

private:
  platform::ModalResponder mPrevious;
};

TEST(StackDialogs, ProcessModeQuestion) {
  // Here preset is the value passed in, result the one returned, and wholeStack what the same
  // variable holds afterwards. For choice, 1 is the current image and 2 the whole stack.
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
    // A cancelled question leaves the flag alone: that case sets control 3 to 1, yet true stays
    // true.
    EXPECT_EQ(wholeStack, c.wholeStack);
  }
  // Nothing is remembered: each question starts from its preset.
  TImagestackProcessModeDialog again(true);
  // The dialog is built but not run, so this is the preset itself: true gives 2, false gives 1.
  EXPECT_EQ(again.processStackMode(), 2);
  TImagestackProcessModeDialog other(false);
  EXPECT_EQ(other.processStackMode(), 1);
}

// Answers a dialog with OK after typing into its text fields.
class FieldResponder {
public:
  explicit FieldResponder(std::vector<std::pair<int, std::string>> fields) {
    // The fields are copied into the lambda, which is called after the constructor's argument is
    // gone.
    mPrevious = platform::InstallModalResponder([fields](const platform::TModalQuestion& q) {
      platform::TModalAnswer answer;
      if (q.kind != platform::QuestionKind::Dialog) return answer;
      for (const auto& [id, text] : fields) q.window->SetControlText(platform::QrvsId(id), text);
      answer.command = FourChar("ok  ");
      return answer;
    });
  }
  ~FieldResponder() { platform::InstallModalResponder(mPrevious); }

private:
  platform::ModalResponder mPrevious;
};

TEST(StackDialogs, ExtractDialogThenTheExtractedStack) {
  TImageStack stack;
  for (int z = 0; z < 4; ++z) {
    std::vector<float> v(20 * 4);
    // Each pixel holds its column number, so the first value of a cut tells where it starts.
    for (std::size_t k = 0; k < v.size(); ++k) v[k] = static_cast<float>(k % 20);
    stack.AddImage(std::make_unique<TImage>(20, 4, v.data(), 90.0f, ImageDataType::kFloat32));
  }
  TExtractStackRecord record{"Extracted Stack from s", 0, 0, 19, 3, 0, 3};
  TExtractStackDialog dialog(&record);
  EXPECT_EQ(dialog.GetDialogItemText(5).value_or(""), "19");
  // The bounds go in backwards, 10 in field 3 and 5 in field 5. The cut still runs from the
  // smaller to the larger and leaves out column 10, which gives 10 − 5 = 5 columns.
  FieldResponder typed({{3, "10"}, {5, "5"}, {1, "cut"}});
  ASSERT_EQ(dialog.DoModal(), 1);
  // The dialog writes through the pointer it was given, so the record must outlive it and is read
  // after DoModal.
  EXPECT_EQ(record.name, "cut");
  auto part = stack.Extract(record.left, record.top, record.right, record.bottom, record.first, record.last,
                            record.name);
  ASSERT_NE(part, nullptr);
  EXPECT_EQ(part->ImageCount(), 4);
  EXPECT_EQ(part->GetImage(0)->mData->mWidth, 5);
  EXPECT_EQ(part->GetImage(0)->Pixels()[0], 5.0f);  // columns 5 to 9
}

TEST(StackDialogs, ImageStackMenuOffersLessForAStackOnDisk) {
  TImageStack memory;
  TImageStack disk;
  // Both stacks are empty and no file is opened; the flag alone makes the two menus differ.
  disk.mFileBacked = true;
  const auto inMemory = memory.ImageStackMenuItems();
  const auto onDisk = disk.ImageStackMenuItems();
  ASSERT_EQ(onDisk.size(), 9u);
  // Menu items count from 1 and the vector from 0, hence item − 1. Items 1, 7 and 9 are align,
  // movie and extract.
  for (int item : {1, 7, 9}) EXPECT_FALSE(onDisk[static_cast<std::size_t>(item - 1)].enabled) << item;
  for (int item : {2, 4}) EXPECT_TRUE(onDisk[static_cast<std::size_t>(item - 1)].enabled) << item;
  EXPECT_TRUE(inMemory[8].enabled);
}

}  // namespace
