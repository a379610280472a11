// Image > Reconstruct Potential from an image window holding an exit wave, through its dialog;
// the dialog's checks of its values.
#include "propagation/ui/PotentialReconstructionCommands.h"
#include "propagation/ui/TPotentialReconstructionDialog.h"

#include "app/UserMessages.h"
#include "platform/ui/Events.h"
#include "platform/ui/SyntheticEvents.h"
#include "app/StopRequests.h"
#include "app/ui/EventDispatch.h"
#include "app/ui/TQuorvalisApp.h"
#include "image/TImage.h"
#include "image/ui/ImageWindowHooks.h"
#include "imagewindow/TImageWindow.h"
#include "platform/ui/ModalQuestions.h"
#include "platform/ui/PlatformWindow.h"
#include "propagation/TPotentialReconstructionRecord.h"
#include "tests/app/ui/AppTestSupport.h"
#include "tests/propagation/PropagationFixtures.h"
#include "tests/support/TestSupport.h"
#include "image/ImageDisplayHooks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

namespace {

using platform::FourChar;

// The exit wave of five 4 Å slices of a potential of Gaussian columns, 0.25 Å pixels, 300 kV.
TImage* GratingWave() {
  const std::vector<float> v = ReadPropagationFixture("grating_wave_40x36.f32");
  auto* image = new TImage(40, 36, v.data(), 90.0f, ImageDataType::kComplex32);
  image->SetName("Grating wave");
  image->mCalibrationUnit = CalibrationUnit::kNanometre;
  image->mXScale = image->mYScale = 0.025f;
  return image;
}

class PotentialReconstructionCommandsTest : public testing::Test {
protected:
  void SetUp() override {
    InstallImageWindowHooks();
    InstallPotentialReconstructionCommands();
  }
  void TearDown() override {
    while (TWindow* front = TWindow::FrontWindow()) delete front;
    gPotentialReconstructionRecord.potentialImage.reset();
  }
  qrvs::test_support::CapturedMessages mCaptured;
};

// Fills the dialog's text items and answers with the button.
TQuestionRecorder Answer(std::map<int, std::string> fields, std::map<int, int> values, const char* button) {
  return TQuestionRecorder([fields, values, button](const platform::TModalQuestion& q) {
    platform::TModalAnswer a;
    if (q.kind == platform::QuestionKind::Dialog && q.window != nullptr) {
      for (const auto& [id, text] : fields) q.window->SetControlText(platform::QrvsId(id), text);
      for (const auto& [id, value] : values) q.window->SetControlValue(platform::QrvsId(id), value);
      a.command = FourChar(button);
    }
    return a;
  });
}

}  // namespace

TEST_F(PotentialReconstructionCommandsTest, ReconstructsFromTheWindowsWave) {
  auto window = std::make_unique<TImageWindow>(GratingWave());
  std::vector<std::string> seen;
  TImageDisplayHooks sinks = ImageDisplayHooks();
  const auto open = sinks.openWindow;
  std::vector<std::vector<float>> potentials;
  sinks.openWindow = [&](TImage& image, ImageDisplayMode mode, const std::string& title) {
    seen.push_back(image.mName);
    if (image.mName.rfind("Optimum Potential", 0) == 0)
      potentials.emplace_back(image.Pixels(), image.Pixels() + image.mData->mCount);
    return open(image, mode, title);
  };
  const TImageDisplayHooks kept = InstallImageDisplayHooks(sinks);
  auto answer = Answer({{7, "20"}, {27, "24"}, {8, "4"}, {5, "150"}, {20, "10000"}, {22, "10000"}, {51, "0.001"}},
                       {{16, 1}, {13, 1}, {101, 1}}, "ok  ");
  ASSERT_TRUE(window->HandleCommand(FourChar("RcnP")));
  InstallImageDisplayHooks(kept);
  // The calibration came from the wave, in nm.
  EXPECT_FLOAT_EQ(gPotentialReconstructionRecord.calibration, 0.25f);
  EXPECT_EQ(gPotentialReconstructionRecord.exitWave, nullptr);
  ASSERT_EQ(potentials.size(), 2u);
  EXPECT_NE(std::find(seen.begin(), seen.end(), "Optimum Potential for 5 slices"), seen.end());
  EXPECT_NE(std::find(seen.begin(), seen.end(), "Optimum Potential for 6 slices"), seen.end());
  EXPECT_NE(std::find(seen.begin(), seen.end(), "Chi-Square Progress"), seen.end());
  // Five slices fit the columns: the strongest lies at (2.5 Å, 2.5 Å) = pixel (10, 10).
  const std::vector<float>& p = potentials[0];
  const long best = std::max_element(p.begin(), p.end()) - p.begin();
  EXPECT_EQ(best % 40, 10);
  EXPECT_EQ(best / 40, 10);
  EXPECT_NEAR(p[std::size_t(best)], 120.0, 10.0);
}

// Ctrl+period typed in the first of twenty slice counts (4 to 80 Å of 4 Å slices) ends the run after
// the iteration under way: the count stopped gives its window, the nineteen after it none.
TEST_F(PotentialReconstructionCommandsTest, CtrlPeriodEndsTheWholeRun) {
  auto window = std::make_unique<TImageWindow>(GratingWave());
  gPotentialReconstructionRecord.minThickness = 4;
  std::vector<std::string> potentials;
  TImageDisplayHooks sinks = ImageDisplayHooks();
  const auto open = sinks.openWindow;
  sinks.openWindow = [&](TImage& image, ImageDisplayMode mode, const std::string& title) {
    if (image.mName.rfind("Optimum Potential", 0) == 0) potentials.push_back(image.mName);
    return open(image, mode, title);
  };
  const TImageDisplayHooks kept = InstallImageDisplayHooks(sinks);
  TQuestionRecorder answer([&](const platform::TModalQuestion& q) {
    platform::TModalAnswer a;
    if (q.kind == platform::QuestionKind::Dialog && q.window != nullptr) {
      for (const auto& [id, text] : std::map<int, std::string>{{7, "4"}, {27, "80"}, {8, "4"}, {5, "200"}})
        q.window->SetControlText(platform::QrvsId(id), text);
      a.command = FourChar("ok  ");
    }
    return a;
  });
  // The program's event polling, as the running application serves it: Ctrl+period among the
  // events asks the run to stop.
  TMessageSinks polled = InstallMessageSinks({});
  const TMessageSinks previous = polled;
  polled.processEvents = [] {
    TPollingScope polling;
    if (platform::PollEvents()) RequestStop();
  };
  // The key is typed as the first iteration starts.
  polled.report = [&](std::string_view text) {
    if (previous.report) previous.report(text);
    if (text.rfind("Iteration # 1 ", 0) == 0) platform::PostKey(*window->PlatformWindow(), '.', {.command = true});
  };
  InstallMessageSinks(polled);
  {
    TStopScope run;
    EXPECT_TRUE(window->HandleCommand(FourChar("RcnP")));
  }
  InstallMessageSinks(previous);
  InstallImageDisplayHooks(kept);
  EXPECT_EQ(gPotentialReconstructionRecord.maxThickness, 80.0f) << testing::PrintToString(mCaptured.messages);
  EXPECT_LE(potentials.size(), 1u);
  EXPECT_NE(mCaptured.reported.find("Canceled.. Will Finish the Iteration"), std::string::npos);
  EXPECT_EQ(mCaptured.reported.find("Iteration # 2 "), std::string::npos) << mCaptured.reported;
  EXPECT_NE(mCaptured.reported.find("Finished !"), std::string::npos);
}

TEST_F(PotentialReconstructionCommandsTest, CancelReleasesTheImages) {
  auto window = std::make_unique<TImageWindow>(GratingWave());
  gPotentialReconstructionRecord.potentialImage = std::make_unique<TImage>(40, 36);
  auto answer = Answer({}, {}, "not!");
  ASSERT_TRUE(window->HandleCommand(FourChar("RcnP")));
  EXPECT_EQ(gPotentialReconstructionRecord.exitWave, nullptr);
  EXPECT_EQ(gPotentialReconstructionRecord.potentialImage, nullptr);
}

// OK refuses the first field whose text is no number, or whose number the reconstruction cannot
// take, with the field's message, and keeps the dialog on that field.
TEST_F(PotentialReconstructionCommandsTest, OkRefusesTheFirstBadValue) {
  struct TCase {
    int item;
    const char* text;
    short focus;
    const char* message;
  } cases[] = {
      {4, "0", 4, "Number of conjugate steps must be greater than 0"},
      {4, "2.5", 4, "The number of conjugate steps must be a whole number up to 32767"},
      {5, "40000", 5, "The number of iterations must be a whole number from 1 to 32767"},
      {6, "0", 6, "The voltage must be greater than 0 kV and at most 10000 kV"},
      {7, "0.05", 7, "Minimum thickness must be greater than 0"},
      {7, "2,5", 7, "\"2,5\" is not a number: type a decimal point (2.5)"},
      {27, "abc", 27, "\"abc\" is not a number"},
      {27, "", 27, "Maximum thickness must be greater than 0"},
      {27, "1e30", 27, "The thickness must be at most 100000 Å"},
      {27, "10", 27, "Maximum thickness cannot be less than Minimum thickness"},
      {8, "0", 8, "Estimated Slice thickness must be greater than 0"},
      {8, "41", 8, "Estimated Slice thickness cannot be greater than Maximum thickness"},
      // 20 to 40 Å: 20,001 fits of up to 40,000 slices each, or 201 fits.
      {8, "0.001", 8,
       "Estimated Slice thickness of 0.001 Å makes 40000 slices of the Maximum thickness: at most 32767 are propagated"},
      {8, "0.1", 8,
       "Estimated Slice thickness of 0.1 Å makes 201 slice counts from the Minimum to the Maximum thickness: at most 100 "
       "are fitted in one run"},
      {8, "0.25", 1, nullptr},  // 81 slice counts
      {9, "2", 10, "Maximum Resolution Limit cannot be smaller than Minimum Resolution"},
      {10, "-1", 10, "The resolution limits must be 0 1/Å or more"},
      {11, "0.000001", 11, "Image Calibration cannot be 0."},
      {51, "0", 51, "Minimum Change in fit must be greater than 0"},
      {17, "-1", 17, "The overall Weight must be greater than 0"},
      {17, "0.1 x", 17, "\"0.1 x\" is not a number"},
      {20, "0", 20, "Weight must be greater than 0."},
      {8, "40", 1, nullptr},  // a slice as thick as the maximum is accepted
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " in " + std::to_string(c.item));
    TPotentialReconstructionRecord record;
    record.method = kOneCriterionInTurn;
    TPotentialReconstructionDialog dialog(&record);
    ASSERT_NE(dialog.PlatformWindow(), nullptr);
    dialog.PlatformWindow()->SetControlText(platform::QrvsId(c.item), c.text);
    mCaptured.messages.clear();
    ASSERT_TRUE(dialog.HandleCommand(FourChar("ok  ")));
    EXPECT_EQ(dialog.Result(), c.focus);
    EXPECT_EQ(dialog.Done(), c.message == nullptr);
    if (c.message != nullptr) {
      EXPECT_EQ(mCaptured.messages, std::vector<std::string>{c.message});
    } else {
      EXPECT_TRUE(mCaptured.messages.empty());
      EXPECT_EQ(record.sliceThickness, std::stof(c.text));
    }
  }
  TPotentialReconstructionRecord record;
  TPotentialReconstructionDialog dialog(&record);
  for (const int box : {19, 21, 23}) dialog.SetControlValue(box, 0);
  EXPECT_EQ(dialog.VerifyInput(), 19);
}

// The steps per criterion are dimmed while all criteria are fitted together: whatever their field
// holds, OK takes the dialog and the record keeps its count.
TEST_F(PotentialReconstructionCommandsTest, DimmedStepsPerCriterionAreLeftAlone) {
  TPotentialReconstructionRecord record;
  record.method = kAllCriteriaTogether;
  record.conjugateSteps = 7;
  TPotentialReconstructionDialog dialog(&record);
  ASSERT_FALSE(dialog.PlatformWindow()->IsControlEnabled(platform::QrvsId(4)));
  dialog.PlatformWindow()->SetControlText(platform::QrvsId(4), "x");
  mCaptured.messages.clear();
  ASSERT_TRUE(dialog.HandleCommand(FourChar("ok  ")));
  EXPECT_TRUE(dialog.Done());
  EXPECT_TRUE(mCaptured.messages.empty());
  EXPECT_EQ(record.conjugateSteps, 7);
}

TEST_F(PotentialReconstructionCommandsTest, StartFromAnImageNeedsOne) {
  TPotentialReconstructionRecord record;
  record.startPotential = kPotentialFromImage;
  {
    TPotentialReconstructionDialog dialog(&record);
    EXPECT_FALSE(dialog.PlatformWindow()->IsControlEnabled(platform::QrvsId(1)));
    EXPECT_FALSE(dialog.PlatformWindow()->IsControlEnabled(platform::QrvsId(18)));
    EXPECT_FALSE(dialog.PlatformWindow()->IsControlEnabled(platform::QrvsId(14)));
  }
  // An image window of the application to take the potential from: choosing it switches to
  // the image start.
  TScratchHome home("PotentialDialog");
  auto application = std::make_unique<TQuorvalisApp>();
  gTheApp = application.get();
  {
    auto window = std::make_unique<TImageWindow>(new TImage(40, 36));
    record.startPotential = kFlatPotential;
    TPotentialReconstructionDialog dialog(&record);
    EXPECT_TRUE(dialog.PlatformWindow()->IsControlEnabled(platform::QrvsId(18)));
    dialog.HandleCommand(FourChar("dg18"));
    EXPECT_EQ(dialog.GetControlValue(101), kPotentialFromImage);
    EXPECT_TRUE(dialog.PlatformWindow()->IsControlEnabled(platform::QrvsId(1)));
    dialog.CollectDialogInput();
    ASSERT_NE(record.potentialImage, nullptr);
    EXPECT_EQ(record.potentialImage->mWidth, 40);
  }
  gTheApp = nullptr;
}
