// Image > Maximum Entropy Deconvolution and its weak-phase twin, from an image window through
// their dialogs, answered by the modal responder.
#include "propagation/ui/MaximumEntropyCommands.h"
#include "propagation/ui/TRunMEMDialog.h"

#include "app/UserMessages.h"
#include "image/TImage.h"
#include "image/ui/ImageWindowHooks.h"
#include "imagewindow/TImageWindow.h"
#include "platform/ui/ModalQuestions.h"
#include "platform/ui/PlatformWindow.h"
#include "propagation/MaximumEntropyRuns.h"
#include "tests/app/ui/AppTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using platform::FourChar;

// A 32 × 32 image of a few Gaussian blobs on a background.
TImage* Blobs() {
  auto* image = new TImage(32, 32);
  for (long y = 0; y < 32; ++y)
    for (long x = 0; x < 32; ++x) {
      // The background of 1 keeps every pixel above zero. Each blob adds 10 · exp(−r² / 8), a
      // Gaussian with σ = 2 pixels, so the pixel at (8, 9) comes to about 11 and one 4 pixels away
      // along a row to about 1 + 10 · e⁻² = 2.35.
      double v = 1;
      for (const auto& c : {std::pair{8, 9}, std::pair{22, 12}, std::pair{14, 25}})
        v += 10 * std::exp(-((x - c.first) * (x - c.first) + (y - c.second) * (y - c.second)) / 8.0);
      image->Pixels()[x + y * 32] = float(v);
    }
  // The loop wrote straight into the pixel array, so the statistics are reset only once the last
  // value is in place.
  image->mData->ResetStatistics();
  image->SetName("Blobs");
  return image;
}

// Answers the dialog: `fill` sets its controls, then the button's command ends it.
TQuestionRecorder Answer(const std::function<void(platform::TPlatformWindow&)>& fill, const char* button) {
  // Both captures are copies: the recorder is returned and asks the lambda later, when the
  // parameter `fill` refers to may be gone. `button` is copied as a pointer, so callers pass a
  // string literal.
  return TQuestionRecorder([fill, button](const platform::TModalQuestion& q) {
    platform::TModalAnswer a;
    if (q.kind == platform::QuestionKind::Dialog && q.window != nullptr) {
      fill(*q.window);
      a.command = FourChar(button);
    }
    // A question of another kind, or a dialog without a window, gets the default answer.
    return a;
  });
}

// Takes the windows opened in front of `mine`, front first, and their image names.
std::vector<std::string> TakeNewWindows(TWindow* mine) {
  std::vector<std::string> names;
  // Each pass deletes the front window as `owned` goes out of scope, which is what brings the next
  // one forward and ends the loop. The name is copied out before that. A window that holds no
  // image is closed too but adds no name.
  while (TWindow* front = TWindow::FrontWindow()) {
    if (front == mine) break;
    std::unique_ptr<TWindow> owned(front);
    if (auto* w = dynamic_cast<TImageWindow*>(front)) names.push_back(w->Image()->mName);
  }
  return names;
}

}  // namespace

TEST(MaximumEntropyCommands, GeneralDeconvolutionWithAGaussianOpensItsResults) {
  InstallImageWindowHooks();
  InstallMaximumEntropyCommands();
  auto window = std::make_unique<TImageWindow>(Blobs());
  auto recorder = Answer([](platform::TPlatformWindow& w) {
    // Radios are set in pairs, one on and its partner off, because these calls set values directly
    // instead of sending the dialog's commands.
    w.SetControlValue(platform::QrvsId(22), 1);
    w.SetControlValue(platform::QrvsId(21), 0);
    w.SetControlText(platform::QrvsId(24), "2");
    w.SetControlValue(platform::QrvsId(9), 1);
    w.SetControlValue(platform::QrvsId(8), 0);
    w.SetControlText(platform::QrvsId(14), "4");
    w.SetControlText(platform::QrvsId(13), "0.001");
  }, "ok  ");
  ASSERT_TRUE(window->HandleCommand(FourChar("mxed")));
  EXPECT_EQ(gMEMRecord.blurringSource, MEMBlurringSource::kGaussian);
  EXPECT_EQ(gMEMRecord.gaussianHalfWidth, 2);
  EXPECT_EQ(gMEMRecord.iterations, 4);
  // Names come front to back, so the order of this list is part of the check.
  EXPECT_EQ(TakeNewWindows(window.get()), (std::vector<std::string>{"Deconvoluted Image", "Predicted Image From Signal"}));
}

TEST(MaximumEntropyCommands, WeakPhaseDeconvolutionAndCancel) {
  InstallImageWindowHooks();
  InstallMaximumEntropyCommands();
  auto window = std::make_unique<TImageWindow>(Blobs());
  {
    // The inner scope ends the cancelling recorder before the accepting one is made. A cancelled
    // command still counts as handled, hence true with no new window.
    auto recorder = Answer([](platform::TPlatformWindow&) {}, "not!");
    ASSERT_TRUE(window->HandleCommand(FourChar("memx")));
    EXPECT_TRUE(TakeNewWindows(window.get()).empty());
  }
  auto recorder = Answer([](platform::TPlatformWindow& w) {
    w.SetControlValue(platform::QrvsId(9), 1);
    w.SetControlValue(platform::QrvsId(8), 0);
    w.SetControlText(platform::QrvsId(14), "2");
    // This box sets showCTF and accounts for the third window, "CTF", behind the other two.
    w.SetControlValue(platform::QrvsId(16), 1);
  }, "ok  ");
  ASSERT_TRUE(window->HandleCommand(FourChar("memx")));
  EXPECT_TRUE(gWPO_MEMRecord.showCTF);
  EXPECT_EQ(TakeNewWindows(window.get()),
            (std::vector<std::string>{"Extended Potential Map", "Predicted Image From Extended Potential Map", "CTF"}));
}

TEST(MaximumEntropyCommands, RadiosAreExclusiveAndTypingChoosesThem) {
  MEMRecord record;
  // Never used by name, but the dialog needs an open image window: without one it moves off the
  // image choices, controls 11 and 21.
  auto window = std::make_unique<TImageWindow>(Blobs());
  TRunMEMDialog dialog(&record);
  // Command digits differ from control numbers: dg12 turns on control 11, and dg20 below turns on
  // 21.
  dialog.DoDialogCommand(FourChar("dg12"));
  EXPECT_EQ(dialog.GetControlValue(11), 1);
  EXPECT_EQ(dialog.GetControlValue(8) + dialog.GetControlValue(9), 0);
  // The key event is empty because only the field matters: typing in 10 selects radio 9, and
  // typing in 24 selects radio 22.
  dialog.DoKeyDownInControl(10, platform::TKeyEvent{});
  EXPECT_EQ(dialog.GetControlValue(9), 1);
  EXPECT_EQ(dialog.GetControlValue(11), 0);
  dialog.DoKeyDownInControl(24, platform::TKeyEvent{});
  EXPECT_EQ(dialog.GetControlValue(22), 1);
  EXPECT_EQ(dialog.GetControlValue(21), 0);
  dialog.DoDialogCommand(FourChar("dg20"));
  EXPECT_EQ(dialog.GetControlValue(21), 1);
  EXPECT_EQ(dialog.GetControlValue(22), 0);
}

TEST(MaximumEntropyCommands, WithoutImageWindowsTheImageChoicesGiveWay) {
  MEMRecord record;
  record.noiseSource = MEMNoiseSource::kImage;  // the blurring source is an image by default
  // No command is sent before the checks, so the constructor itself must replace both image
  // choices. This relies on earlier tests having closed their image windows.
  TRunMEMDialog dialog(&record);
  EXPECT_EQ(dialog.GetControlValue(22), 1);  // a Gaussian
  EXPECT_EQ(dialog.GetControlValue(21), 0);
  EXPECT_EQ(dialog.GetControlValue(8), 1);   // the Wiener estimate
  EXPECT_EQ(dialog.GetControlValue(11), 0);
}
