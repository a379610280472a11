// The STEM detector window on small volumes: the detector sum, the slider rules, the Gaussian
// probe, tiling limits, the section view and the refusal of complex data.

#include "tests/imagewindow/ImageWindowTestSupport.h"

#include "app/UserMessages.h"
#include "graph/TSTEM_MRC_DisplayWindow.h"
#include "image/TImage3D.h"
#include "image/TImageStack.h"
#include "numeric/TArray.h"
#include "numeric/TArray3D.h"
#include "tests/support/TestSupport.h"

#include <cmath>
#include <numbers>

namespace {

using imagewindow_test::ImageWindows;

class STEMDisplay : public ImageWindows {
protected:
  void SetUp() override {
    ImageWindows::SetUp();
  }
  void TearDown() override {
    if (mWindow != nullptr) DeleteWindow(mWindow);
    ImageWindows::TearDown();
  }
  // nz sections of n × n pixels; every pixel of section z holds z + 1; the angle step [mrad].
  TSTEM_MRC_DisplayWindow* OpenVolume(long n, long nz, float step) {
    auto volume = std::make_unique<TImage3D>(n, n, nz);
    for (long z = 0; z < nz; ++z)
      for (long i = 0; i < n * n; ++i) volume->mData->mData[z * n * n + i] = static_cast<float>(z + 1);
    volume->mZScale = step;
    volume->mXScale = volume->mYScale = 0.1f;
    volume->mWavelength = 0.0251;
    mWindow = TSTEM_MRC_DisplayWindow::Open(std::move(volume));
    platform::DeliverPostedEvents();
    return mWindow;
  }
  void Type(int field, const std::string& text) {
    mWindow->SetDialogItemText(field, text);
    platform::TKeyEvent key;
    key.charCode = '0';
    mWindow->DoKeyDownInControl(field, key);
  }
  float Pixel(long x, long y) const { return mWindow->STEMImage()->Pixels()[x + y * mWindow->STEMImage()->mWidth]; }

  TSTEM_MRC_DisplayWindow* mWindow = nullptr;
  qrvs::test_support::CapturedMessages mCaptured;
  std::vector<std::string>& mMessages = mCaptured.messages;
};

TEST_F(STEMDisplay, DetectorSumsSectionsBetweenTheSliders) {
  ASSERT_NE(OpenVolume(8, 11, 10), nullptr);
  // Sliders at nz / 2 = 5 and nz = 11: sections 5 … 10 hold 6 … 11.
  EXPECT_EQ(mWindow->GetControlValue(100), 5);
  EXPECT_EQ(mWindow->GetControlValue(200), 11);
  EXPECT_EQ(mWindow->GetDialogItemText(101).value_or(""), "50");
  EXPECT_EQ(mWindow->GetDialogItemText(201).value_or(""), "110");
  EXPECT_FLOAT_EQ(mWindow->MaxAngle(), 110);
  Type(444, "0");
  EXPECT_FLOAT_EQ(Pixel(3, 4), 6 + 7 + 8 + 9 + 10 + 11);
  // The inner slider never reaches the outer one.
  mWindow->SetControlValue(100, 11);
  ASSERT_TRUE(mWindow->HandleCommand(platform::FourChar("d100")));
  EXPECT_EQ(mWindow->GetControlValue(100), 10);
  EXPECT_FLOAT_EQ(mWindow->InnerAngle(), 100);
  EXPECT_FLOAT_EQ(Pixel(0, 0), 11);
  // λ / tan θ for the inner angle of 100 mrad.
  EXPECT_EQ(mWindow->GetDialogItemText(102).value_or(""), "0.25");
  // A typed inner angle that would meet the outer index is ignored.
  Type(101, "110");
  EXPECT_EQ(mWindow->GetControlValue(100), 10);
  Type(101, "20");
  EXPECT_EQ(mWindow->GetControlValue(100), 2);
  EXPECT_FLOAT_EQ(Pixel(0, 0), 3 + 4 + 5 + 6 + 7 + 8 + 9 + 10 + 11);
  // A text on its way to a number, or with more after it, is not its leading number.
  for (const char* text : {"50,5", "5e", "50 mrad", ""}) {
    SCOPED_TRACE(text);
    Type(101, text);
    EXPECT_EQ(mWindow->GetControlValue(100), 2);
    EXPECT_FLOAT_EQ(mWindow->InnerAngle(), 20);
  }
}

TEST_F(STEMDisplay, ASingleSectionHasItsOwnStep) {
  ASSERT_NE(OpenVolume(4, 1, 25), nullptr);
  EXPECT_FLOAT_EQ(mWindow->AngleStep(), 25);
  EXPECT_FLOAT_EQ(mWindow->MaxAngle(), 25);
  EXPECT_EQ(mWindow->GetDialogItemText(201).value_or(""), "25");
  EXPECT_TRUE(std::isfinite(mWindow->OuterAngle()));
}

TEST_F(STEMDisplay, GaussianProbeHasItsWidthAndKeepsTheTotal) {
  auto volume = std::make_unique<TImage3D>(64, 64, 1);
  volume->mData->mData[32 + 32 * 64] = 1;
  volume->mZScale = 1;
  volume->mXScale = volume->mYScale = 0.1f;
  mWindow = TSTEM_MRC_DisplayWindow::Open(std::move(volume));
  ASSERT_NE(mWindow, nullptr);
  // A source size of 0.8 (8 pixels): half the peak value 4 pixels (half the width) away.
  Type(444, "0.8");
  const float peak = Pixel(32, 32);
  EXPECT_NEAR(Pixel(36, 32) / peak, 0.5, 1e-4);
  EXPECT_NEAR(Pixel(32, 28) / peak, 0.5, 1e-4);
  double total = 0;
  for (long i = 0; i < 64 * 64; ++i) total += mWindow->STEMImage()->Pixels()[i];
  EXPECT_NEAR(total, 1.0, 1e-4);
  // The peak of a normalised Gaussian of that width: 4 ln2 / (π s²) per unit area.
  EXPECT_NEAR(peak, 4 * std::log(2.0) / (std::numbers::pi * 64), 1e-4);
}

TEST_F(STEMDisplay, TilingWithinLimits) {
  ASSERT_NE(OpenVolume(64, 3, 10), nullptr);
  Type(44, "2");
  EXPECT_EQ(mWindow->TilesX(), 2);
  EXPECT_EQ(mWindow->TilesY(), 1);
  EXPECT_EQ(mWindow->STEMImage()->mWidth, 128);
  EXPECT_EQ(mWindow->STEMImage()->mHeight, 64);
  for (const char* text : {"1000", "3,5", "3.5", "3 x"}) {
    Type(44, text);
    EXPECT_EQ(mWindow->TilesX(), 2) << text;
  }
  Type(45, "999");
  Type(44, "999");
  EXPECT_EQ(mWindow->TilesX(), 2);  // 999 × 999 tiles of 64 × 64 pixels are refused
  EXPECT_FALSE(mMessages.empty());
}

TEST_F(STEMDisplay, SectionViewSteps) {
  ASSERT_NE(OpenVolume(4, 5, 10), nullptr);
  mWindow->SetControlValue(4, 2);
  ASSERT_TRUE(mWindow->HandleCommand(platform::FourChar("dg04")));
  EXPECT_EQ(mWindow->DisplayMode(), 1);
  EXPECT_EQ(mWindow->GetDialogItemText(7).value_or(""), "1");
  ASSERT_TRUE(mWindow->HandleCommand(platform::FourChar("dg03")));
  EXPECT_EQ(mWindow->Volume()->mCurrentSection, 4);
  EXPECT_EQ(mWindow->GetDialogItemText(7).value_or(""), "5");
  EXPECT_EQ(mWindow->GetDialogItemText(51).value_or(""), "40.0");
  EXPECT_EQ(mWindow->GetDialogItemText(53).value_or(""), "50.0");
  ASSERT_NE(mWindow->LayerImage(), nullptr);
  EXPECT_FLOAT_EQ(mWindow->LayerImage()->Pixels()[0], 5);
  ASSERT_TRUE(mWindow->HandleCommand(platform::FourChar("dg02")));
  EXPECT_EQ(mWindow->Volume()->mCurrentSection, 0);
}

TEST_F(STEMDisplay, ComplexVolumesAreRefused) {
  auto volume = std::make_unique<TImage3D>(4, 4, 3, kComplexArray);
  EXPECT_EQ(TSTEM_MRC_DisplayWindow::Open(std::move(volume)), nullptr);
  ASSERT_EQ(mMessages.size(), 1u);
}

}  // namespace

namespace {

TEST_F(STEMDisplay, StacksBecomeSectionsWithTheirAngleStep) {
  TImageStack stack;
  for (int z = 0; z < 4; ++z) {
    auto image = std::make_unique<TImage>(6, 6);
    for (long i = 0; i < 36; ++i) image->Pixels()[i] = static_cast<float>(10 * z);
    ASSERT_TRUE(stack.AddImage(std::move(image)));
  }
  stack.mAngleStep = 12.5f;
  stack.mWavelength = 0.0197;
  mWindow = TSTEM_MRC_DisplayWindow::Open(stack);
  ASSERT_NE(mWindow, nullptr);
  EXPECT_FLOAT_EQ(mWindow->AngleStep(), 12.5f);
  EXPECT_FLOAT_EQ(mWindow->MaxAngle(), 50);
  EXPECT_EQ(mWindow->Volume()->mDepth, 4);
  EXPECT_EQ(stack.ImageCount(), 4);  // the stack stays with its owner
  Type(444, "0");
  EXPECT_FLOAT_EQ(Pixel(2, 2), 20 + 30);  // sections 2 and 3
}

}  // namespace
