// The motif-origin command through its dialog: a typed translation (a negative shift taken from
// the far edge), the radios' exclusions, and the plane-group choice moving a p4m crystal onto its
// fourfold axis.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "cip/ui/TCrystalImageProcessingWindow.h"
#include "cip/ui/TShitfOriginDialog.h"
#include "image/TImage.h"
#include "imagewindow/TImageWindow.h"
#include "platform/ui/Commands.h"
#include "platform/ui/ModalQuestions.h"
#include "platform/ui/PlatformWindow.h"
#include "platform/ui/SyntheticEvents.h"
#include "tests/app/ui/AppTestSupport.h"
#include "tests/support/TestSupport.h"
#include "tests/cip/SymmetricMotifs.h"

namespace {

using platform::FourChar;

// A click on a radio: its state and its command, as the control sends it.
void Click(platform::TPlatformWindow& w, int id) {
  w.SetControlValue(platform::QrvsId(id), 1);
  platform::SendCommandToWindow(w, FourChar("dg" + std::to_string(id)));
}

// Answers the dialog by clicking the controls, typing the fields and confirming (or cancelling).
TQuestionRecorder AnswerDialog(std::vector<int> clicks, std::vector<std::pair<int, std::string>> fields,
                               bool confirm = true) {
  return TQuestionRecorder([=](const platform::TModalQuestion& q) {
    platform::TModalAnswer a;
    if (q.kind == platform::QuestionKind::Dialog && q.window) {
      for (const auto& [id, text] : fields) q.window->SetControlText(platform::QrvsId(id), text);
      for (int id : clicks) Click(*q.window, id);
      a.command = FourChar(confirm ? "ok  " : "not!");
    }
    return a;
  });
}

TEST(ShiftOriginDialog, TypedTranslationShiftsFromTheFarEdge) {
  InstallCrystalImageProcessingCommands();
  auto* image = new TImage(128, 128);
  for (long y = 0; y < 128; ++y)
    for (long x = 0; x < 128; ++x) image->mData->mData[y * 128 + x] = float(x);
  TImageWindow window(image);
  {
    // Cancelled: nothing moves.
    TQuestionRecorder answer = AnswerDialog({28}, {{29, "-10"}, {30, "3.5"}}, false);
    ASSERT_TRUE(window.HandleCommand(FourChar("sior")));
    EXPECT_EQ(image->mData->mData[0], 0);
  }
  TQuestionRecorder answer = AnswerDialog({28}, {{29, "-10"}, {30, "3.5"}});
  ASSERT_TRUE(window.HandleCommand(FourChar("sior")));
  EXPECT_FALSE(gUsePlaneGroup);
  EXPECT_EQ(gLastSpecifiedTranslation, 28);
  // Shift (118, 3.5): new(x) = old(x + 118), and rows alike stay alike.
  for (long x : {0L, 9L, 10L, 127L}) EXPECT_NEAR(image->mData->mData[5 * 128 + x], float((x + 118) % 128), 1e-4) << x;
}

// A typed translation is the whole text of each field, within the image: a decimal comma, a
// unit after the number or a shift beyond the image is refused and the dialog stays.
TEST(ShiftOriginDialog, TypedTranslationRefusesTextsThatAreNoNumberAndShiftsBeyondTheImage) {
  struct Case {
    int item;
    const char* text;
    const char* message;
  };
  const char* const beyondX = "The translation must lie within the image, -128 to 128 pixels";
  for (const Case& c :
       {Case{29, "12,5", "\"12,5\" is not a number: type a decimal point (12.5)"},
        Case{30, "3 px", "\"3 px\" is not a number"}, Case{29, "129", beyondX}, Case{29, "-1e30", beyondX},
        Case{30, "65", "The translation must lie within the image, -64 to 64 pixels"}, Case{29, "", beyondX},
        Case{29, "-128", nullptr}}) {
    SCOPED_TRACE(c.text);
    gLastSpecifiedTranslation = 0;
    TShitfOriginDialog dialog(1, 128, 64);
    ASSERT_TRUE(dialog.DoDialogCommand(FourChar("dg28")));
    dialog.SetDialogItemText(29, "10");
    dialog.SetDialogItemText(30, "3.5");
    dialog.SetDialogItemText(c.item, c.text);
    qrvs::test_support::CapturedMessages captured;
    dialog.HandleCommand(FourChar("ok  "));
    if (c.message == nullptr) {
      EXPECT_TRUE(dialog.Done());
      EXPECT_TRUE(captured.messages.empty());
      continue;
    }
    EXPECT_FALSE(dialog.Done());
    EXPECT_EQ(dialog.Result(), c.item);
    EXPECT_EQ(captured.messages, std::vector<std::string>{c.message});
  }
  gLastSpecifiedTranslation = 0;
}

TEST(ShiftOriginDialog, RadiosExcludeEachOther) {
  gLastSpecifiedTranslation = 0;
  TShitfOriginDialog dialog(11, 64, 48);
  // 48 is no power of two: no plane-group choice.
  EXPECT_FALSE(dialog.PlatformWindow()->IsControlEnabled(platform::QrvsId(18)));
  EXPECT_EQ(dialog.GetControlValue(19), 1);
  EXPECT_TRUE(dialog.DoDialogCommand(FourChar("dg21")));
  EXPECT_TRUE(dialog.DoDialogCommand(FourChar("dg24")));
  EXPECT_EQ(dialog.GetControlValue(21), 0);
  EXPECT_EQ(dialog.GetControlValue(24), 1);
  // Clicking a custom field twice leaves the custom radio on.
  EXPECT_TRUE(dialog.DoDialogCommand(FourChar("dg29")));
  EXPECT_TRUE(dialog.DoDialogCommand(FourChar("dg30")));
  EXPECT_EQ(dialog.GetControlValue(28), 1);
  EXPECT_EQ(dialog.GetControlValue(24), 0);
  EXPECT_EQ(gLastSpecifiedTranslation, 28);
  EXPECT_FALSE(dialog.DoDialogCommand(FourChar("dg31")));
  gLastSpecifiedTranslation = 0;
}

TEST(ShiftOriginDialog, PlaneGroupMovesTheCrystalOntoItsFourfold) {
  InstallCrystalImageProcessingCommands();
  // 2 × 2 cells of a p4m motif whose fourfold axis lies at (5, 9).
  TArray cell = symmetric_motifs::Motif(11, 5, 9, 3);
  cell.IFFT(false, true);
  auto* image = new TImage(64, 64);
  for (long y = 0; y < 64; ++y)
    for (long x = 0; x < 64; ++x) image->mData->mData[y * 64 + x] = cell.mData[(y % 32) * 32 + x % 32];
  TImageWindow window(image);
  TQuestionRecorder answer = AnswerDialog({18}, {});
  gPlaneGroup = 11;
  ASSERT_TRUE(window.HandleCommand(FourChar("sior")));
  EXPECT_TRUE(gUsePlaneGroup);
  // A quarter turn about pixel (0, 0) maps the image onto itself.
  const float* p = image->mData->mData;
  double worst = 0;
  for (long y = 0; y < 64; ++y)
    for (long x = 0; x < 64; ++x) worst = std::max(worst, double(std::fabs(p[y * 64 + x] - p[((64 - x) % 64) * 64 + y])));
  EXPECT_LT(worst, 1e-3);
  gPlaneGroup = 1;
}

}  // namespace
