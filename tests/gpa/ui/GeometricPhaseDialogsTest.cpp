// The option dialogs of geometric phase analysis, answered through the modal responder.
#include "gpa/ui/TCalculateGeometricPhaseDialog.h"
#include "gpa/ui/TCalculateGeometricPhaseDisplacementDialog.h"
#include "gpa/ui/TCalculateGeometricPhaseLatticeDialog.h"
#include "gpa/ui/TCalculateGeometricPhaseStrainDialog.h"

#include "app/UserMessages.h"
#include "platform/ui/ModalQuestions.h"
#include "platform/ui/PlatformWindow.h"
#include "tests/app/ui/AppTestSupport.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using platform::FourChar;

// Runs the dialog: `fill` sets its fields, then the button's command ends it.
short RunWith(TNibDialog& dialog, const std::function<void(platform::TPlatformWindow&)>& fill, const char* button) {
  // The responder is called for each modal question while DoModal runs, so a refused OK brings it
  // back and `fill` runs again on the same dialog. Tests use that to count rounds and to change
  // the text between attempts.
  TQuestionRecorder recorder([&](const platform::TModalQuestion& q) {
    platform::TModalAnswer a;
    // A question that is not a dialog gets the default answer and never reaches `fill`, which
    // needs a window to work on.
    if (q.kind == platform::QuestionKind::Dialog && q.window != nullptr) {
      fill(*q.window);
      a.command = FourChar(button);
    }
    return a;
  });
  // The recorder is a local, so it stays installed until DoModal has returned.
  return dialog.DoModal();
}

std::string Field(platform::TPlatformWindow& w, int id) { return w.GetControlText(platform::QrvsId(id)); }

TEST(GeometricPhaseDialogs, PhaseRadiusFollowsTheMaskChoice) {
  TCalculateGeometricPhaseData data;
  data.maskRadius = 10.0f;
  TCalculateGeometricPhaseDialog dialog(&data);
  std::vector<std::string> shown;
  // DoModal returns 1 when OK is accepted; a cancelled dialog returns 0.
  ASSERT_EQ(RunWith(dialog, [&](platform::TPlatformWindow& w) {
    shown.push_back(Field(w, 4));  // Gaussian: r / √2
    dialog.DoDialogCommand(FourChar("dg01"));
    shown.push_back(Field(w, 4));  // 7.1 × √2 = 10.04
    dialog.DoDialogCommand(FourChar("dg03"));
    // Back to the first choice: 10.0 / √2 = 7.07, shown as 7.1.
    shown.push_back(Field(w, 4));
    // Choosing the mask already in force must not convert again: a second division would show 7.1
    // / √2 = 5.0.
    dialog.DoDialogCommand(FourChar("dg03"));
    shown.push_back(Field(w, 4));  // unchanged the second time
    dialog.DoDialogCommand(FourChar("dg02"));
    w.SetControlValue(platform::QrvsId(7), 1);
  }, "ok  "), 1);
  EXPECT_EQ(shown, (std::vector<std::string>{"7.1", "10.0", "7.1", "7.1"}));
  EXPECT_EQ(data.maskType, GpaMaskType::kSoftCircle);
  // The radius is read back from text with one decimal: 7.1 × √2 = 10.04 shows as 10.0, so exactly
  // 10 is stored.
  EXPECT_FLOAT_EQ(data.maskRadius, 10.0f);
  EXPECT_TRUE(data.makePhaseImage);
  EXPECT_TRUE(data.makeAmplitudeImage);
  EXPECT_FALSE(data.makeGImages);
}

TEST(GeometricPhaseDialogs, CancelKeepsThePresetsAndARadiusThatIsNoNumberIsRefused) {
  TCalculateGeometricPhaseData data;
  data.maskRadius = 6.0f;
  {
    TCalculateGeometricPhaseDialog dialog(&data);
    // Cancel returns 0 even with "abc" in the field, so bad text does not hold the dialog open.
    EXPECT_EQ(RunWith(dialog, [](platform::TPlatformWindow& w) { w.SetControlText(platform::QrvsId(4), "abc"); }, "not!"), 0);
  }
  EXPECT_FLOAT_EQ(data.maskRadius, 6.0f);
  // OK with "abc", then with "0": both are refused and the dialog stays; then 8.5 is taken.
  qrvs::test_support::CapturedMessages captured;
  TCalculateGeometricPhaseDialog dialog(&data);
  int rounds = 0;
  EXPECT_EQ(RunWith(dialog,
                    [&rounds](platform::TPlatformWindow& w) {
                      // The counter goes up once per round, in the first comparison; the second
                      // comparison reads the value already raised.
                      w.SetControlText(platform::QrvsId(4), ++rounds == 1 ? "abc" : rounds == 2 ? "0" : "8.5");
                    },
                    "ok  "),
            1);
  EXPECT_EQ(rounds, 3);
  // Exactly two messages in this order also shows that 8.5 was accepted without one.
  EXPECT_EQ(captured.messages, (std::vector<std::string>{"\"abc\" is not a number", "The radius of the mask must be above 0"}));
  EXPECT_FLOAT_EQ(data.maskRadius, 8.5f);
}

// The index fields show the record (an untouched OK keeps the identity, not zeros), and parallel
// indices are refused until they are mended.
TEST(GeometricPhaseDialogs, IndexDialogsShowTheRecordAndRefuseParallelIndices) {
  // Installed before both dialogs, so the count of one message below also proves that the
  // untouched lattice dialog raised none.
  qrvs::test_support::CapturedMessages captured;
  TCalculateGeometricPhaseLatticeData lattice;
  {
    TCalculateGeometricPhaseLatticeDialog dialog(&lattice);
    EXPECT_EQ(RunWith(dialog, [](platform::TPlatformWindow&) {}, "ok  "), 1);
  }
  EXPECT_EQ(lattice.indices.h1, 1);
  EXPECT_EQ(lattice.indices.k2, 1);

  TCalculateGeometricPhaseDisplacementData displacement;
  TCalculateGeometricPhaseDisplacementDialog dialog(&displacement);
  int asked = 0;
  EXPECT_EQ(RunWith(dialog, [&](platform::TPlatformWindow& w) {
    ++asked;
    dialog.DoDialogCommand(FourChar("dg02"));
    // Parallel means h1·k2 − k1·h2 = 0: 1·4 − 2·2 = 0 is refused, 1·3 − 2·2 = −1 passes.
    const char* k2 = asked == 1 ? "4" : "3";  // (1, 2) and (2, 4) are parallel; (2, 3) is not
    w.SetControlText(platform::QrvsId(3), "1");
    w.SetControlText(platform::QrvsId(4), "2");
    w.SetControlText(platform::QrvsId(5), "2");
    w.SetControlText(platform::QrvsId(6), k2);
  }, "ok  "), 1);
  EXPECT_EQ(asked, 2);
  EXPECT_EQ(captured.messages.size(), 1u);
  EXPECT_EQ(displacement.displacementMode, 1);
  EXPECT_EQ(displacement.indices.k2, 3);
}

TEST(GeometricPhaseDialogs, StrainFlags) {
  TCalculateGeometricPhaseStrainData data;
  TCalculateGeometricPhaseStrainDialog dialog(&data);
  EXPECT_EQ(RunWith(dialog, [](platform::TPlatformWindow& w) {
    // These checks run before the boxes are changed, so they see the presets as the dialog shows
    // them: box 4 on, box 3 off.
    EXPECT_EQ(w.GetControlValue(platform::QrvsId(4)), 1);
    EXPECT_EQ(w.GetControlValue(platform::QrvsId(3)), 0);
    w.SetControlValue(platform::QrvsId(3), 1);
    w.SetControlValue(platform::QrvsId(6), 0);
  }, "ok  "), 1);
  // Box 4 was left alone, so the flags combine an untouched preset with the two edits made before
  // OK.
  EXPECT_TRUE(data.makeDistortionImages);
  EXPECT_TRUE(data.makeStrainImages);
  EXPECT_FALSE(data.makePrincipalStrainImages);
}

}  // namespace
