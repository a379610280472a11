// The computed pattern's option dialogs offscreen: filled from the record, collected into it,
// the label radios dimmed with their switch, bad numbers refused, Cancel keeping the record.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/ui/ModalQuestions.h"
#include "platform/ui/PlatformWindow.h"
#include "app/ui/FilePanels.h"
#include "diffraction/TDPDataObject.h"
#include "multislice/TDiffractionPattern.h"
#include "diffraction/ui/TDPDialog.h"
#include "tests/app/ui/AppTestSupport.h"
#include "tests/diffraction/DiffractionTestSupport.h"

namespace {

using platform::FourChar;
using platform::QrvsId;
using DPStep = std::function<void(platform::TPlatformWindow&)>;

// Builds the scripted user of these tests: when a dialog with a window comes up, the steps run on
// it in order and the command then closes or confirms it, so the edits are in place before OK is
// handled. Other questions get a default answer. The steps are copied into the responder, but the
// command is kept as a bare pointer, so it must outlive the responder, as a string literal does.
platform::ModalResponder DPAnswer(std::vector<DPStep> steps, const char* command = "ok  ") {
  return [steps, command](const platform::TModalQuestion& q) {
    platform::TModalAnswer answer;
    if (q.kind == platform::QuestionKind::Dialog && q.window) {
      for (const DPStep& s : steps) s(*q.window);
      answer.command = FourChar(command);
    }
    return answer;
  };
}

// The text is copied into the step, because the step runs later, when the dialog is shown.
DPStep DPType(int item, std::string text) {
  return [item, text](platform::TPlatformWindow& w) { w.SetControlText(QrvsId(item), text); };
}
DPStep DPClick(int item) {
  return [item](platform::TPlatformWindow& w) { w.ClickControl(QrvsId(item)); };
}

TEST(DiffractionPatternDialogs, FillAndCollect) {
  TDPDataObject record;
  record.mCameraLength = 800;
  record.mSpotSize = 0.15f;
  record.mShowIndices = true;
  record.mThreeIndices = false;
  TEditDPDialog dialog(&record);
  platform::TPlatformWindow* w = dialog.PlatformWindow();
  ASSERT_NE(w, nullptr);
  // Each field has its own fixed number of decimals: 800 appears as \"800\" and 0.15 as \"0.150\".
  // Items 14 and 37 show defaults of the record, which the test leaves unset.
  EXPECT_EQ(w->GetControlText(QrvsId(12)), "800");
  EXPECT_EQ(w->GetControlText(QrvsId(13)), "0.150");
  EXPECT_EQ(w->GetControlText(QrvsId(14)), "4.0");
  EXPECT_EQ(w->GetControlText(QrvsId(37)), "1024");
  // Items 6 and 7 are a radio pair fed by one flag: mThreeIndices is false, so item 6 is on and
  // item 7 off.
  EXPECT_EQ(w->GetControlValue(QrvsId(6)), 1);
  EXPECT_EQ(w->GetControlValue(QrvsId(7)), 0);
  EXPECT_TRUE(w->IsControlEnabled(QrvsId(6)));
  EXPECT_FALSE(w->IsControlEnabled(QrvsId(9)));  // spacings off
  EXPECT_EQ(w->FocusedControl(), 12);
  w->SetControlText(QrvsId(12), "1000");
  w->SetControlText(QrvsId(37), "512");
  w->SetControlValue(QrvsId(35), 1);
  dialog.DoDialogCommand(FourChar("dg07"));
  w->SetControlValue(QrvsId(7), 1);
  // The pair excludes itself: with item 7 on, item 6 reads 0.
  EXPECT_EQ(w->GetControlValue(QrvsId(6)), 0);
  // VerifyInput returns 0 when every field is accepted, otherwise the number of the item it
  // refuses.
  EXPECT_EQ(dialog.VerifyInput(), 0);
  dialog.CollectDialogInput();
  EXPECT_FLOAT_EQ(record.mCameraLength, 1000.0f);
  EXPECT_EQ(record.mImageSize, 512);
  EXPECT_TRUE(record.mMakeImage);
  EXPECT_TRUE(record.mThreeIndices);
}

TEST(DiffractionPatternDialogs, SwitchesDimTheirRadiosAndKeepThem) {
  TDPDataObject record;
  record.mShowIndices = true;
  record.mThreeIndices = true;
  {
    // Clicking item 5 turns the indices off. The record must still keep the choice of three
    // indices, although its radios are then dimmed.
    TQuestionRecorder answer(DPAnswer({DPClick(5)}));
    EXPECT_TRUE(RunDPDefaultsDialog(record));
  }
  EXPECT_FALSE(record.mShowIndices);
  EXPECT_TRUE(record.mThreeIndices);
  TDPDialog dialog(&record);
  platform::TPlatformWindow* w = dialog.PlatformWindow();
  EXPECT_FALSE(w->IsControlEnabled(QrvsId(6)));
  EXPECT_FALSE(w->IsControlEnabled(QrvsId(7)));
  w->SetControlValue(QrvsId(5), 1);
  // The value was set directly, so the switch's command is sent by hand before the radios are
  // checked. Item 7 comes back both enabled and still chosen.
  dialog.DoDialogCommand(FourChar("dg05"));
  EXPECT_TRUE(w->IsControlEnabled(QrvsId(7)));
  EXPECT_EQ(w->GetControlValue(QrvsId(7)), 1);
}

TEST(DiffractionPatternDialogs, BadNumbersAreRefusedAndCancelKeepsTheRecord) {
  TDiffractionMessages messages;
  TDPDataObject record;
  struct Case {
    int item;
    const char* text;
  };
  for (const Case& c : {Case{12, "0"}, Case{12, "1e30"}, Case{13, "-1"}, Case{15, "abc"}, Case{37, "0"},
                        Case{37, "9000"}, Case{38, "0"}}) {
    // Each case gets a fresh dialog, so a bad text from the case before cannot be the one
    // reported.
    TEditDPDialog dialog(&record);
    dialog.PlatformWindow()->SetControlText(QrvsId(c.item), c.text);
    EXPECT_EQ(dialog.VerifyInput(), c.item) << c.item << " " << c.text;
  }
  EXPECT_FALSE(messages.messages.empty());
  // OK on a text that is no number, or on half a pixel, says why and keeps the dialog and the
  // record: the intensity scale has no range that would catch 0 read for junk.
  const struct {
    int item;
    const char* text;
    const char* said;
  } refused[] = {
      {14, "4,5", "\"4,5\" is not a number: type a decimal point (4.5)"},
      {12, "800 mm", "\"800 mm\" is not a number"},
      {37, "512.5", "The image size must lie between 1 and 8192 pixels."},
  };
  for (const auto& r : refused) {
    // Cleared for each case, since the comparison below expects exactly one message.
    messages.messages.clear();
    // OK once; the dialog that stays is then cancelled.
    int asked = 0;
    const platform::ModalResponder ok = DPAnswer({DPType(r.item, r.text)});
    const platform::ModalResponder cancel = DPAnswer({}, "not!");
    // Only dialogs advance the count, so another kind of question cannot use up the single OK. The
    // lambda refers to locals of this loop pass, which outlive the recorder.
    TQuestionRecorder answer([&](const platform::TModalQuestion& q) {
      if (q.kind != platform::QuestionKind::Dialog) return platform::TModalAnswer{};
      return ++asked == 1 ? ok(q) : cancel(q);
    });
    // The result is false because the second answer cancels; a count of 2 shows that the refused
    // OK left the dialog open.
    EXPECT_FALSE(RunEditDPDialog(record)) << r.text;
    EXPECT_EQ(asked, 2) << r.text;
    EXPECT_EQ(messages.messages, std::vector<std::string>{r.said});
    // These are the defaults of a new record, so they show that the refused text was not stored,
    // not even in part, such as the 800 of \"800 mm\".
    EXPECT_FLOAT_EQ(record.mLogIntensityScale, 4.0f);
    EXPECT_FLOAT_EQ(record.mCameraLength, 520.0f);
    EXPECT_EQ(record.mImageSize, 1024);
  }
  {
    // Changes a number and a switch before cancelling, so that both kinds of control are shown to
    // leave the record alone.
    TQuestionRecorder answer(DPAnswer({DPType(12, "5"), DPClick(11)}, "not!"));
    EXPECT_FALSE(RunEditDPDialog(record));
  }
  EXPECT_FLOAT_EQ(record.mCameraLength, 520.0f);
  EXPECT_FALSE(record.mGaussianSpots);
}

}  // namespace

namespace {

TEST(DiffractionPatternDialogs, FileChoicesFollowTheOutputOptions) {
  // The options are a global shared with other tests, so they are saved here and put back at the
  // end. The EXPECT checks do not leave the test on failure, so the restoring line is still
  // reached.
  const TPrintFileOptions saved = gPrintFileOptionRec;
  gPrintFileOptionRec = {1, 1, 1, 1};
  TDPFileOptions o = DPFileOptionsFromOutputOptions();
  EXPECT_TRUE(o.intensity && o.degrees && o.threeIndices && o.scaledIntegers);
  gPrintFileOptionRec = {};
  o = DPFileOptionsFromOutputOptions();
  // Joined with \"or\", so a single choice left on fails the check.
  EXPECT_FALSE(o.intensity || o.degrees || o.threeIndices || o.scaledIntegers);
  gPrintFileOptionRec = saved;
}

}  // namespace
