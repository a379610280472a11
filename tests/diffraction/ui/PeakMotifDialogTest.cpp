// The spot search's criteria dialog offscreen: the tolerance shown as its square root and kept
// squared, the switches, Cancel keeping the record, and refused numbers.

#include <gtest/gtest.h>

#include <string>

#include "platform/ui/ModalQuestions.h"
#include "platform/ui/PlatformWindow.h"
#include "diffraction/ui/TPeakMotifDialog.h"
#include "tests/app/ui/AppTestSupport.h"
#include "tests/diffraction/DiffractionTestSupport.h"

namespace {

using platform::FourChar;
using platform::QrvsId;

TEST(PeakMotifDialog, FillsCollectsAndCancelKeepsTheRecord) {
  TDiffractionMessages quiet;
  TPeakMotifOptions options;
  std::string shownTolerance;
  // Calling this with a button command yields the responder for that button. The shown text is
  // captured by reference at both levels, so that it reaches the test's own variable.
  const auto answer = [&shownTolerance](const char* command) {
    return [&shownTolerance, command](const platform::TModalQuestion& q) {
      platform::TModalAnswer a;
      if (q.kind == platform::QuestionKind::Dialog && q.window) {
        // The tolerance is read before it is typed over, so it is the text the dialog filled in
        // from the record.
        shownTolerance = q.window->GetControlText(QrvsId(2));
        q.window->SetControlText(QrvsId(2), "3");
        q.window->SetControlText(QrvsId(6), "5.5");
        q.window->ClickControl(QrvsId(8));
        q.window->ClickControl(QrvsId(11));
        a.command = FourChar(command);
      }
      return a;
    };
  };
  {
    TQuestionRecorder recorder(answer("not!"));
    EXPECT_FALSE(RunPeakMotifDialog(options));
  }
  EXPECT_EQ(shownTolerance, "4.47");  // √20
  // The comparison also catches a rounded value written back on Cancel: 4.47² is 19.98, not 20.
  EXPECT_FLOAT_EQ(options.mPeakOffTol, 20);
  EXPECT_FALSE(options.mQuadraticFit);
  {
    TQuestionRecorder recorder(answer("ok  "));
    EXPECT_TRUE(RunPeakMotifDialog(options));
  }
  // The typed 3 is kept as 3² = 9, the squared form the record holds.
  EXPECT_FLOAT_EQ(options.mPeakOffTol, 9);
  EXPECT_FLOAT_EQ(options.mBtune, 5.5f);
  // The same clicks were made in the cancelled run without reaching the record, so one pass of
  // toggling turns the quadratic fit on and the biweight off.
  EXPECT_TRUE(options.mQuadraticFit);
  EXPECT_FALSE(options.mUseBiweight);
}

TEST(PeakMotifDialog, RefusesNumbersTheSearchCannotUse) {
  TDiffractionMessages messages;
  TPeakMotifOptions options;
  const struct {
    int item;
    const char* text;
  } cases[] = {{1, "0"}, {2, "-1"}, {4, "abc"}, {6, "0"}, {5, ""}};
  for (const auto& c : cases) {
    // A fresh dialog per case keeps the refused text of one field from hiding the answer for the
    // next.
    TPeakMotifDialog dialog(&options);
    dialog.PlatformWindow()->SetControlText(QrvsId(c.item), c.text);
    // The number returned is that of the refused item. An empty field is refused like a mistyped
    // one, not read as zero.
    EXPECT_EQ(dialog.VerifyInput(), c.item) << c.item << " '" << c.text << "'";
  }
  EXPECT_FALSE(messages.messages.empty());
  TPeakMotifDialog good(&options);
  // The refused cases were never collected, so the record still holds its defaults, and these must
  // pass.
  EXPECT_EQ(good.VerifyInput(), 0);
}

}  // namespace
