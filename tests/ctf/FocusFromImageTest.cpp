/*
 * Takes an amorphous fixture image, 256 pixels wide, from its calibration to a fitted focus near
 * −1200 Å. Control runs either step by step (calibration, spectrum, fit) or through
 * CalculateImageFocus, which is handed the image itself. Both ways leave their sampling in the
 * remembered focus settings, which outlive a call. FocusSettingsScope therefore opens each test,
 * so that one test's sampling cannot reach the next.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "CtfTestSupport.h"
#include "ctf/FocusFromImage.h"
#include "ctf/FocusSettings.h"
#include "fileformats/TiffReader.h"
#include "image/TImage.h"

namespace {

std::unique_ptr<TImage> AmorphousImage() {
  return std::unique_ptr<TImage>(ImportTiffFile(CtfFixture("amorphous_1200.tif")));
}

}  // namespace

TEST(FocusFromImage, AmorphousImageGivesItsDefocus) {
  FocusSettingsScope scope;
  CapturedMessages messages;
  std::unique_ptr<TImage> image = AmorphousImage();
  ASSERT_TRUE(image);
  ASSERT_EQ(image->mWidth, 256);
  // The dialog's sampling stands for an uncalibrated image.
  image->mCalibrationUnit = CalibrationUnit::kPixels;
  RememberedFocusSettings().focusScaleX = RememberedFocusSettings().focusScaleY = 0.2f;
  TakeFocusCalibrationFromImage(*image);
  std::unique_ptr<TImage> spectrum = FocusSpectrum(*image);
  ASSERT_TRUE(spectrum);
  EXPECT_EQ(image->mCalibrationUnit, CalibrationUnit::kAngstrom);
  // One step of the transform is one over the image's length: 0.2 Å · 256 = 51.2 Å, so about
  // 0.0195 1/Å per pixel.
  EXPECT_NEAR(RememberedFocusSettings().inverseAngstromPerPixel, 1.0f / (0.2f * 256), 1e-7);
  const TFocusResult result = FocusFromSpectrum(*spectrum, true);
  ASSERT_EQ(result.status, FocusStatus::kFound) << (messages.messages.empty() ? "" : messages.messages[0]);
  EXPECT_NEAR(result.focus, -1200.0f, 20.0f);
  EXPECT_FALSE(result.positiveIndex);
  EXPECT_FLOAT_EQ(RememberedFocusSettings().maxFrequencyInWindow, 0.75f);
  EXPECT_FLOAT_EQ(RememberedFocusSettings().minFrequencyInWindow, 0.05f);
  ASSERT_EQ(result.picture.size(), 480u * 480u);
  EXPECT_EQ(result.picture[240 * 480], 0.0f);
  for (float v : result.picture) ASSERT_TRUE(std::isfinite(v) && v >= 0);
  EXPECT_FLOAT_EQ(result.record.focus, result.focus);
  EXPECT_FLOAT_EQ(result.record.focusStep, 2.0f);
  EXPECT_FLOAT_EQ(result.record.voltage, RememberedFocusSettings().accelVoltage);
  EXPECT_TRUE(messages.messages.empty());
}

TEST(FocusFromImage, CalculateImageFocusAndNanometreCalibration) {
  FocusSettingsScope scope;
  std::unique_ptr<TImage> image = AmorphousImage();
  ASSERT_TRUE(image);
  image->mCalibrationUnit = CalibrationUnit::kNanometre;
  // 0.02 nm is 0.2 Å, the sampling of the test above, so the same focus must come out and the
  // settings must hold the scale in Å.
  image->mXScale = image->mYScale = 0.02f;
  float focus = 0, spread = 0;
  EXPECT_EQ(CalculateImageFocus(std::move(image), focus, spread), FocusStatus::kFound);
  EXPECT_NEAR(focus, -1200.0f, 20.0f);
  EXPECT_NEAR(RememberedFocusSettings().focusScaleX, 0.2f, 1e-6);
}

TEST(FocusFromImage, RectangularImageIsReportedNotRead) {
  FocusSettingsScope scope;
  CapturedMessages messages;
  std::unique_ptr<TImage> image = AmorphousImage();
  ASSERT_TRUE(image);
  numeric::Rect half{0, 0, 128, 256};
  TImage part(*image, &half);
  ASSERT_NE(part.mWidth, part.mHeight);
  // Starting from 1 instead of 0 shows that a refused image leaves the focus as the caller had it.
  float focus = 1, spread = 1;
  EXPECT_EQ(CalculateImageFocus(std::make_unique<TImage>(part), focus, spread), FocusStatus::kNoSpectrum);
  EXPECT_EQ(focus, 1.0f);
  EXPECT_FALSE(messages.messages.empty());
}

TEST(FocusFromImage, TransformOfUnitScaleIsRecalibratedFromTheSampling) {
  FocusSettingsScope scope;
  std::unique_ptr<TImage> image = AmorphousImage();
  ASSERT_TRUE(image);
  image->mCalibrationUnit = CalibrationUnit::kPixels;
  std::unique_ptr<TImage> transform = image->FourierTransform();
  ASSERT_TRUE(transform && transform->mIsComplex);
  // A scale of 1 is to be replaced by the step that follows from the 0.2 Å set below; the
  // transform passed in is itself relabelled to 1/Å.
  transform->mXScale = transform->mYScale = 1.0f;
  RememberedFocusSettings().focusScaleX = 0.2f;
  std::unique_ptr<TImage> spectrum = FocusSpectrum(*transform);
  ASSERT_TRUE(spectrum);
  EXPECT_NEAR(RememberedFocusSettings().inverseAngstromPerPixel, 1.0f / (256 * 0.2f), 1e-7);
  EXPECT_EQ(transform->mCalibrationUnit, CalibrationUnit::kReciprocalAngstrom);
}
