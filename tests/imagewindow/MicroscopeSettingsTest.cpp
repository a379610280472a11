// The microscope settings asked before an aberration correction: the sampling shown in Å from any
// real-space calibration, the values written back on OK only, the phase plate moved into the
// microscope on OK and left out on Cancel, and a sampling that is not a positive number refused.

#include "tests/image/ImageTestSupport.h"

#include "app/UserMessages.h"
#include "image/TImage.h"
#include "imagewindow/TAberrationMicroscopeSettingsDialog.h"
#include "platform/ui/Commands.h"
#include "platform/ui/ModalQuestions.h"
#include "platform/ui/PlatformWindow.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

using platform::FourChar;

// Stands in for the person at the dialog. The responder installed here fills the controls and
// gives the answer that each test has set in the members, and it records what the dialog showed.
// Both hooks are global, so TearDown must put the previous ones back; the responder also holds a
// pointer to this fixture.
class MicroscopeSettings : public ::testing::Test {
protected:
  void SetUp() override {
    mEditor = InstallPhasePlateEditor([](TMicroscope& m) {
      m.mPhasePlate = std::make_unique<TPhasePlate>(0.5f, 0.01f, 0.02f, 0, 0.0f);
      return true;
    });
    mOld = platform::InstallModalResponder([this](const platform::TModalQuestion& q) {
      ++mAsks;
      // Read before any field is filled, so on the first ask this is the sampling the dialog
      // itself proposes.
      mShown = q.window->GetControlText(platform::QrvsId(23));
      // A refused value makes the dialog ask again. Cancelling from the second ask on ends the
      // loop, which would otherwise repeat the same bad input for ever.
      if (mAsks > 1 && mRefused) return platform::TModalAnswer{1, FourChar("not!"), {}, 0};
      // Fields come before presses, and control 20 is read last so that it shows what the presses
      // changed.
      for (const auto& [id, text] : mFields) q.window->SetControlText(platform::QrvsId(id), text);
      for (FourCharCode press : mPresses) platform::SendCommandToWindow(*q.window, press);
      mBox = q.window->GetControlText(platform::QrvsId(20));
      return platform::TModalAnswer{1, FourChar(mAnswer), {}, 0};
    });
  }
  void TearDown() override {
    platform::InstallModalResponder(mOld);
    InstallPhasePlateEditor(mEditor);
  }
  using FourCharCode = platform::FourCharCode;
  // Gives 1 when the dialog ends with OK and 0 when it is cancelled. The results come back through
  // the three arguments.
  int Run(TImage& image, TMicroscope& microscope, float& sampling) {
    TAberrationMicroscopeSettingsDialog dialog(&image, &microscope, &sampling);
    return dialog.DoModal();
  }

  std::map<int, std::string> mFields;
  std::vector<FourCharCode> mPresses;
  // Command codes have exactly four characters, so the two trailing spaces belong to the code.
  const char* mAnswer = "ok  ";
  bool mRefused = false;
  int mAsks = 0;
  std::string mShown, mBox;
  qrvs::test_support::CapturedMessages mCaptured;
  // Refers into mCaptured and must therefore stay declared after it.
  std::vector<std::string>& mMessages = mCaptured.messages;
  TPhasePlateEditor mEditor;
  platform::ModalResponder mOld;
};

TEST_F(MicroscopeSettings, SamplingInAngstromFromNanometresAndWrittenBackOnOk) {
  TImage image = image_test::ImageOf(40, 20, [](long x, long) { return float(x); });
  image.mCalibrationUnit = CalibrationUnit::kNanometre;
  // 0.05 nm per pixel is 0.5 Å. The image's calibration wins over the 0.2 passed in the record,
  // and OK rewrites the image itself in Å.
  image.mXScale = image.mYScale = 0.05f;
  TMicroscope microscope;
  float sampling = 0.2f;
  mFields = {{3, "200"}, {4, "1.2"}, {7, "0.5"}};
  ASSERT_EQ(Run(image, microscope, sampling), 1);
  EXPECT_EQ(mShown, "0.500000");
  EXPECT_EQ(image.mCalibrationUnit, CalibrationUnit::kAngstrom);
  EXPECT_FLOAT_EQ(image.mXScale, 0.5f);
  EXPECT_FLOAT_EQ(image.mYScale, 0.5f);
  // 40 pixels × 0.5 Å.
  EXPECT_FLOAT_EQ(image.PhysicalWidth(), 20.0f);
  EXPECT_FLOAT_EQ(sampling, 0.5f);
  EXPECT_FLOAT_EQ(microscope.mVoltage, 200.0f);
  EXPECT_NEAR(microscope.mWavelength, 0.02508, 1e-5);  // relativistic wavelength at 200 kV
  EXPECT_FLOAT_EQ(microscope.mCsA, 1.2e7f);             // 1.2 mm in Å
  EXPECT_FLOAT_EQ(microscope.mConvergenceRad, 5e-4f);     // 0.5 mrad
}

TEST_F(MicroscopeSettings, UncalibratedImageShowsTheRecordsSampling) {
  TImage image = image_test::ImageOf(8, 8, [](long, long) { return 1.0f; });
  TMicroscope microscope;
  // An image counted in pixels has no length to convert, so the dialog falls back on this value.
  float sampling = 0.2f;
  mAnswer = "not!";
  EXPECT_EQ(Run(image, microscope, sampling), 0);
  EXPECT_EQ(mShown, "0.200000");
  EXPECT_EQ(image.mCalibrationUnit, CalibrationUnit::kPixels);
  // The value a new microscope starts with, untouched by the cancelled dialog.
  EXPECT_FLOAT_EQ(microscope.mCsA, 6.0e6f);
}

TEST_F(MicroscopeSettings, PhasePlateReachesTheMicroscopeOnlyOnOk) {
  TImage image = image_test::ImageOf(8, 8, [](long, long) { return 1.0f; });
  float sampling = 0.2f;
  // This command runs the installed phase plate editor from inside the dialog.
  mPresses = {FourChar("dg21")};
  {
    TMicroscope microscope;
    mAnswer = "not!";
    Run(image, microscope, sampling);
    // The editor did run and the dialog shows its plate, yet the caller's microscope has none: the
    // edit stays within the dialog until OK.
    EXPECT_EQ(mBox, "Active");
    EXPECT_EQ(microscope.mPhasePlate, nullptr);
  }
  TMicroscope microscope;
  mAnswer = "ok  ";
  ASSERT_EQ(Run(image, microscope, sampling), 1);
  ASSERT_NE(microscope.mPhasePlate, nullptr);
  // An editor that removes the plate leaves the microscope without one.
  InstallPhasePlateEditor([](TMicroscope& m) {
    m.mPhasePlate.reset();
    return true;
  });
  // The microscope still holds the plate from the run before, so a null pointer afterwards proves
  // that removal is carried over as well. TearDown replaces this editor too.
  ASSERT_EQ(Run(image, microscope, sampling), 1);
  EXPECT_EQ(microscope.mPhasePlate, nullptr);
}

TEST_F(MicroscopeSettings, SamplingThatIsNoPositiveNumberIsRefused) {
  for (const char* typed : {"abc", "0", "-0.1"}) {
    SCOPED_TRACE(typed);
    TImage image = image_test::ImageOf(8, 8, [](long, long) { return 1.0f; });
    TMicroscope microscope;
    float sampling = 0.2f;
    mFields = {{23, typed}};
    mRefused = true;
    // The fixture lives through all three rounds. With an old count the first ask would already be
    // cancelled, before the bad value was typed.
    mAsks = 0;
    mMessages.clear();
    EXPECT_EQ(Run(image, microscope, sampling), 0);
    // The first ask is answered with OK and refused with one message; the second is cancelled.
    EXPECT_EQ(mAsks, 2);
    EXPECT_EQ(mMessages.size(), 1u);
    EXPECT_EQ(image.mCalibrationUnit, CalibrationUnit::kPixels);
    EXPECT_FLOAT_EQ(sampling, 0.2f);
  }
}

}  // namespace
