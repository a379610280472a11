// Resampling by Fourier and by bilinear interpolation: sizes, calibration and values.

#include "ImageTestSupport.h"
#include "tests/support/TestSupport.h"

#include <array>
#include <cmath>
#include <numbers>

using namespace image_test;

namespace {

constexpr double kTwoPi = 2 * std::numbers::pi;

// The lambda ignores its coordinates and holds v by value, so each pixel gets the same number.
TImage Constant(long w, long h, float v) {
  return ImageOf(w, h, [v](long, long) { return v; });
}

// The expected array takes its length from the image itself, so a wrong size can't fail here.
// Callers have to check width and height separately.
void ExpectConstant(const TImage& image, float v, float tolerance) {
  const std::vector<float> values = Floats(image);
  qrvs::test_support::ExpectArraysNear(values, std::vector<float>(values.size(), v), tolerance, 0);
}

}  // namespace

TEST(ImageResampling, ReSizeChoosesItsInterpolation) {
  TImage same = Constant(8, 8, 1);
  // The return value means success, not change: a request for the current size returns true and
  // leaves mSizeChanged false.
  EXPECT_TRUE(same.ReSize(8, 8));
  EXPECT_FALSE(same.mSizeChanged);

  // A band-limited cosine of period 8 pixels survives Fourier enlargement exactly; bilinear
  // enlargement would put straight lines between the samples.
  TImage wave = ImageOf(16, 16, [](long x, long) { return float(std::cos(kTwoPi * x / 8)); });
  ASSERT_TRUE(wave.ReSize(32, 32));
  EXPECT_TRUE(wave.mSizeChanged);
  // Twice the pixels turn the period of 8 into 16. At x = 1 the exact value is cos(22.5°) = 0.924,
  // while a straight line between the samples 1 and 0.707 would give 0.854, far outside the
  // tolerance.
  for (long x = 0; x < 32; ++x)
    EXPECT_NEAR(At(wave, x, 5), std::cos(kTwoPi * x / 16), 1e-5) << x;

  // 16 × 8 from 16 × 16 and 8 × 8: bilinear at source position (x·W/newW, y·H/newH).
  TImage ramp = ImageOf(4, 4, [](long x, long) { return float(x); });
  ASSERT_TRUE(ramp.ReSize(8, 4));
  EXPECT_FLOAT_EQ(At(ramp, 1, 0), 0.5f);
  EXPECT_FLOAT_EQ(At(ramp, 7, 2), 1.5f);  // between column 3 and, periodically, column 0
  EXPECT_TRUE(ramp.mSizeChanged);
}

TEST(ImageResampling, ConstantImagesStayConstant) {
  struct Case {
    const char* name;
    long w, h;
    // The result of the call is discarded here, so a refused resize shows up only through the size
    // checks in the loop.
    std::function<void(TImage&)> apply;
    long newW, newH;
  };
  const std::vector<Case> cases{
      {"Fourier ReSize", 16, 16, [](TImage& i) { i.ReSize(24, 24); }, 24, 24},
      {"bilinear ReSize", 16, 16, [](TImage& i) { i.ReSize(10, 20); }, 10, 20},
      {"Oversample", 8, 6, [](TImage& i) { i.Oversample(3); }, 24, 18},
      {"Oversample of a row", 16, 1, [](TImage& i) { i.Oversample(2); }, 32, 1},
      {"AdjustSampling(s)", 16, 16, [](TImage& i) { i.AdjustSampling(0.5f); }, 32, 32},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TImage image = Constant(c.w, c.h, 3.25f);
    c.apply(image);
    EXPECT_EQ(image.mWidth, c.newW);
    EXPECT_EQ(image.mHeight, c.newH);
    // The image and its data each carry a width, and the two must agree after a resize.
    EXPECT_EQ(image.mData->mWidth, c.newW);
    // Whichever way the resampling was done, the image must end up holding real values again.
    EXPECT_FALSE(image.mIsComplex);
    ExpectConstant(image, 3.25f, 2e-5f);
  }
}

TEST(ImageResampling, CalibratedImagesKeepTheirExtent) {
  TImage nm(100, 100);
  nm.mCalibrationUnit = CalibrationUnit::kNanometre;
  nm.mXScale = nm.mYScale = 0.1f;
  // Only the width doubles, so 100 × 0.1 = 200 × 0.05 keeps the extent in x, and the y scale must
  // not move.
  nm.ReSize(200, 100);
  EXPECT_FLOAT_EQ(nm.mXScale, 0.05f);
  EXPECT_FLOAT_EQ(nm.mYScale, 0.1f);

  // With no calibration unit set, ReSize has no physical extent to preserve and both scales stay
  // exactly 1.
  TImage pixels(100, 100);
  pixels.ReSize(200, 100);
  EXPECT_EQ(pixels.mXScale, 1);
  EXPECT_EQ(pixels.mYScale, 1);
}

TEST(ImageResampling, ScaleRoundsHalvesAwayFromZero) {
  TImage image(101, 101);
  // The arguments are percentages. Truncation or rounding halves to even would both give 50, so 51
  // pins the rounding rule.
  image.Scale(50, 50);  // 50.5 → 51
  EXPECT_EQ(image.mWidth, 51);
  EXPECT_EQ(image.mHeight, 51);

  // Sizes below one pixel, or beyond any image, are refused with the image unchanged.
  MessageCapture capture;
  EXPECT_FALSE(image.Scale(0, 50));
  EXPECT_FALSE(image.Scale(1e30f, 50));
  // NaN compares false with everything, so a plain "too small or too large" test would let it
  // through.
  EXPECT_FALSE(image.AdjustZoom(std::nanf("")));
  EXPECT_FALSE(image.AdjustSampling(1e-30f));
  EXPECT_EQ(image.mWidth, 51);
  EXPECT_EQ(image.mHeight, 51);
  // Each of the four refusals reports exactly one message.
  EXPECT_EQ(capture.Messages().size(), 4u);
}

TEST(ImageResampling, AdjustZoom) {
  TImage image = Constant(64, 64, 1);
  // A zoom of 1 succeeds without marking the size as changed. This has to be checked before the
  // zoom of 2.
  EXPECT_TRUE(image.AdjustZoom(1));
  EXPECT_EQ(image.mWidth, 64);
  EXPECT_FALSE(image.mSizeChanged);
  EXPECT_TRUE(image.AdjustZoom(2));
  EXPECT_EQ(image.mWidth, 128);
  EXPECT_EQ(image.mHeight, 128);
  // Unlike ReSize, AdjustZoom rescales even though no calibration unit is set here: 64 × 1 = 128 ×
  // 0.5.
  EXPECT_FLOAT_EQ(image.mXScale, 0.5f);
  EXPECT_FLOAT_EQ(image.mYScale, 0.5f);
}

TEST(ImageResampling, OversampleOfASingleRowKeepsItsYScale) {
  // A sine is odd, so a result mirrored in x would fail, where a cosine would pass.
  TImage row = ImageOf(16, 1, [](long x, long) { return float(std::sin(kTwoPi * x / 16)); });
  row.mXScale = 0.4f;
  row.mYScale = 0.7f;
  row.Oversample(2);
  ASSERT_EQ(row.mWidth, 32);
  EXPECT_EQ(row.mHeight, 1);
  EXPECT_FLOAT_EQ(row.mXScale, 0.2f);
  // A single row is not multiplied in y, so its scale must come through untouched, hence the exact
  // comparison.
  EXPECT_EQ(row.mYScale, 0.7f);
  for (long x = 0; x < 32; ++x) EXPECT_NEAR(At(row, x, 0), std::sin(kTwoPi * x / 32), 1e-5);
}

TEST(ImageResampling, AdjustSamplingIsBandLimited) {
  // 64 columns over 12.8: to a sampling of 0.1 doubles them.
  TImage fine = Constant(64, 64, 1);
  fine.SetExtent(12.8f, 12.8f);
  EXPECT_TRUE(fine.AdjustSampling(0.1f));
  EXPECT_EQ(fine.mWidth, 128);
  EXPECT_EQ(fine.mXScale, 0.1f);
  EXPECT_TRUE(fine.mSizeChanged);

  // 256 columns over 12.8 to 128: a cosine of frequency 16 (a quarter of the new band) survives,
  // one of frequency 100 (beyond the new Nyquist frequency 64) is dropped.
  TImage image = ImageOf(256, 4, [](long x, long) {
    return float(std::cos(kTwoPi * x * 16 / 256) + std::cos(kTwoPi * x * 100 / 256));
  });
  // Both axes start at a sampling of 0.05, so the 4 rows over 0.2 become 2 at 0.1.
  image.SetExtent(12.8f, 0.2f);
  ASSERT_TRUE(image.AdjustSampling(0.1f));
  ASSERT_EQ(image.mWidth, 128);
  EXPECT_EQ(image.mHeight, 2);
  // Frequency 16 over 128 columns has period 8. Merely taking every second column would fold
  // frequency 100 back to 128 − 100 = 28 and add a second wave.
  for (long x = 0; x < 128; ++x) EXPECT_NEAR(At(image, x, 1), std::cos(kTwoPi * x / 8), 1e-4);

  MessageCapture capture;
  EXPECT_FALSE(image.AdjustSampling(0));
  EXPECT_FALSE(image.AdjustSampling(-1));
  EXPECT_EQ(image.mWidth, 128);
  EXPECT_EQ(capture.Messages().size(), 2u);
}

TEST(ImageResampling, AdjustSamplingGivesBothAxesTheCoarserSampling) {
  // 100 × 200 with x 0.2 and y 0.1: the rows are resampled to 100 at y 0.2.
  TImage image = ImageOf(100, 200, [](long, long y) { return float(y % 2); });
  image.mXScale = 0.2f;
  image.mYScale = 0.1f;
  EXPECT_TRUE(image.AdjustSampling());
  EXPECT_EQ(image.mWidth, 100);
  EXPECT_EQ(image.mHeight, 100);
  EXPECT_FLOAT_EQ(image.mYScale, 0.2f);
  // New row k is old row 2k.
  for (long y = 0; y < 100; ++y) EXPECT_EQ(At(image, 7, y), 0);

  // Columns resampled: x 0.1, y 0.25 over a physical width 10.1 → near(40.4) = 40 columns.
  TImage wide = ImageOf(101, 4, [](long x, long) { return float(x); });
  wide.mXScale = 0.1f;
  wide.mYScale = 0.25f;
  EXPECT_TRUE(wide.AdjustSampling());
  EXPECT_EQ(wide.mWidth, 40);
  EXPECT_FLOAT_EQ(wide.mXScale, 0.25f);
  // The source position follows the ratio of the scales, 3 × 0.25 / 0.1 = 7.5, not that of the
  // column counts, 3 × 101 / 40 = 7.575.
  EXPECT_NEAR(At(wide, 3, 0), 7.5f, 1e-5);  // column 7.5 of the old image

  // Within 1 % nothing changes.
  TImage close(10, 10);
  close.mXScale = 0.1001f;
  close.mYScale = 0.1f;
  // The scales differ by 0.1 %, which counts as equal: the call succeeds and the y scale is kept,
  // not replaced by the coarser 0.1001.
  EXPECT_TRUE(close.AdjustSampling());
  EXPECT_EQ(close.mWidth, 10);
  EXPECT_EQ(close.mYScale, 0.1f);
}

TEST(ImageResampling, AdjustSamplingTakesTheEvenCountBelow) {
  TImage image = Constant(50, 202, 2);
  image.mXScale = 0.2f;
  image.mYScale = 0.1f;
  EXPECT_TRUE(image.AdjustSampling());
  // 202 × 0.1 / 0.2 = 101 rows would fit, and the odd count is lowered to 100.
  EXPECT_EQ(image.mHeight, 100);
  ExpectConstant(image, 2, 1e-6f);
}

TEST(ImageResampling, EqualXYDoesItsJobOrSaysItCannot) {
  TImage image = Constant(10, 20, 1);
  image.mXScale = 0.2f;
  image.mYScale = 0.1f;
  EXPECT_TRUE(image.AdjustSamplingToEqualXY());
  EXPECT_EQ(image.mYScale, 0.2f);
  EXPECT_EQ(image.mHeight, 10);

  MessageCapture capture;
  TImage uncalibrated(10, 10);
  // A scale of zero gives no usable ratio between the axes, so the call must return false and
  // report it once.
  uncalibrated.mXScale = 0;
  uncalibrated.mYScale = 1;
  EXPECT_FALSE(uncalibrated.AdjustSamplingToEqualXY());
  EXPECT_EQ(capture.Messages().size(), 1u);
}
