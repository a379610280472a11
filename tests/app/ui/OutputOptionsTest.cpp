/*
 * Runs SetPrintFileOptions with a scripted responder in place of a person and checks
 * gPrintFileOptionRec afterwards. The responder clicks controls by number and answers OK or
 * Cancel. True selects the "ComplexOutOptions" layout and false "DiffOutOptions".
 */
#include <gtest/gtest.h>

#include <initializer_list>

#include "AppTestSupport.h"
#include "app/ui/FilePanels.h"
#include "app/ui/TPrintFileDiffOptionsDialog.h"
#include "platform/ui/ModalQuestions.h"
#include "platform/ui/PlatformWindow.h"

namespace {

// Clicks the controls in the dialog, then OK (or Cancel).
platform::ModalResponder Click(std::initializer_list<int> controls, bool ok = true) {
  // Copied because the list's array lasts only until the end of the calling statement, while the
  // responder runs later, when the dialog asks.
  std::vector<int> list(controls);
  return [list, ok](const platform::TModalQuestion& question) {
    for (int control : list) question.window->ClickControl(platform::QrvsId(control));
    platform::TModalAnswer answer;
    answer.command = platform::FourChar(ok ? "ok  " : "not!");
    return answer;
  };
}

class OutputOptions : public ::testing::Test {
protected:
  // The record is global and the dialog opens on its values, so each test starts from zeros.
  void SetUp() override { gPrintFileOptionRec = {}; }
  void TearDown() override { gPrintFileOptionRec = {}; }
};

TEST_F(OutputOptions, ExitWavePhaseInDegreesAndAmplitudeKeepsTheUnit) {
  {
    TQuestionRecorder questions(Click({5, 15}));
    EXPECT_TRUE(SetPrintFileOptions(true));
    ASSERT_EQ(questions.mQuestions.size(), 1u);
    EXPECT_EQ(questions.mQuestions[0].layout, "ComplexOutOptions");
  }
  EXPECT_EQ(gPrintFileOptionRec.quantity, 2);
  EXPECT_EQ(gPrintFileOptionRec.phaseInDegrees, 1);
  {
    // The dialog opens on the record: phase and degrees are on; amplitude with Units of pi.
    TQuestionRecorder questions([](const platform::TModalQuestion& question) {
      EXPECT_EQ(question.window->GetControlValue(platform::QrvsId(5)), 1);
      EXPECT_EQ(question.window->GetControlValue(platform::QrvsId(15)), 1);
      // Clicks only after the checks above, which must see the controls as the dialog opened.
      return Click({3, 14})(question);
    });
    EXPECT_TRUE(SetPrintFileOptions(true));
  }
  EXPECT_EQ(gPrintFileOptionRec.quantity, 0);
  // Still 1 although control 14 was clicked: with amplitude chosen the unit is not stored.
  EXPECT_EQ(gPrintFileOptionRec.phaseInDegrees, 1);
}

TEST_F(OutputOptions, DiffractionOptionsSetEveryField) {
  {
    TQuestionRecorder questions(Click({4, 6, 8, 10}));
    EXPECT_TRUE(SetPrintFileOptions(false));
    EXPECT_EQ(questions.mQuestions[0].layout, "DiffOutOptions");
  }
  EXPECT_EQ(gPrintFileOptionRec.quantity, 1);
  EXPECT_EQ(gPrintFileOptionRec.phaseInDegrees, 1);
  EXPECT_EQ(gPrintFileOptionRec.indexChoice, 0);
  EXPECT_EQ(gPrintFileOptionRec.integerOutput, 1);
  {
    // Clicks a different set of controls and then cancels, so a change written before the answer
    // would show in the record.
    TQuestionRecorder questions(Click({3, 5, 7, 9}, false));
    EXPECT_FALSE(SetPrintFileOptions(false));
  }
  EXPECT_EQ(gPrintFileOptionRec.quantity, 1);  // cancelled: unchanged
}

}  // namespace
