// Line profiles: nearest-pixel samples along the line, averaged across the integration width,
// checked against sums taken directly from the pixels.

#include "ImageTestSupport.h"

#include "image/LineProfile.h"

#include <cmath>
#include <complex>
#include <numbers>

namespace {

using namespace image_test;

TEST(LineProfile, HorizontalProfileAveragesAcrossItsWidth) {
  // A 64 × 64 image with distinct values; the line from x = 10 to x = 20 on row 5.
  const TImage image = ImageOf(64, 64, [](long x, long y) { return float(x * x + 7 * y); });
  struct Case {
    int width;
    int rows;  // 2M + 1 rows about row 5, M the whole part of width / 2
  };
  for (const Case c : {Case{1, 1}, Case{3, 3}, Case{4, 5}}) {
    SCOPED_TRACE(c.width);
    const std::vector<float> profile = SampleLineProfile(image, 10, 5, 20, 5, c.width);
    ASSERT_EQ(profile.size(), 10u);  // end 2 at distance 10 is not sampled
    for (int i = 0; i < 10; ++i) {
      double sum = 0;
      for (int dy = -(c.rows / 2); dy <= c.rows / 2; ++dy) sum += At(image, 10 + i, 5 + dy);
      EXPECT_FLOAT_EQ(profile[static_cast<std::size_t>(i)], static_cast<float>(sum / c.rows));
    }
  }
}

TEST(LineProfile, ColumnsWithNoPixelInsideReadZero) {
  const TImage image = ImageOf(64, 64, [](long, long) { return 3.0f; });
  // From the far edge inward: the first sample, x = 64, lies beyond the last pixel.
  const std::vector<float> profile = SampleLineProfile(image, 64, 5, 54, 5, 1);
  ASSERT_EQ(profile.size(), 10u);
  EXPECT_EQ(profile[0], 0.0f);
  EXPECT_EQ(profile[1], 3.0f);
  EXPECT_TRUE(SampleLineProfile(image, 5, 5, 5, 5, 1).empty());
}

TEST(LineProfile, FourierOrderIsReadWhereTheDisplayShowsIt) {
  // The transform of a constant 2 has its whole weight, 2 · 64, at zero frequency, which the
  // display shows at the centre (4, 4).
  const TImage constant = ImageOf(8, 8, [](long, long) { return 2.0f; });
  const std::unique_ptr<TImage> spectrum = constant.FourierTransform();
  ASSERT_NE(spectrum, nullptr);
  spectrum->mComplexDisplay = ComplexDisplay::kModulus;
  const std::vector<float> profile = SampleLineProfile(*spectrum, 2, 4, 7, 4, 1);
  ASSERT_EQ(profile.size(), 5u);
  EXPECT_NEAR(profile[2], 128.0f, 1e-3);  // x = 4
  EXPECT_NEAR(profile[1], 0.0f, 1e-3);
}

TEST(LineProfile, DisplayModeChoosesTheValue) {
  TImage wave = ComplexImage(4, 4, std::vector<std::complex<float>>(16, {0.0f, 2.0f}));
  wave.mComplexDisplay = ComplexDisplay::kPhase;
  EXPECT_FLOAT_EQ(ShownPixelValue(wave, 1, 1), std::numbers::pi_v<float> / 2);
  wave.mComplexDisplay = ComplexDisplay::kIntensity;
  EXPECT_FLOAT_EQ(ShownPixelValue(wave, 1, 1), 4.0f);
  TImage real = ImageOf(4, 4, [](long, long) { return -3.0f; });
  real.mComplexDisplay = ComplexDisplay::kPhase;
  EXPECT_EQ(ShownPixelValue(real, 1, 1), 0.0f);
  real.mComplexDisplay = ComplexDisplay::kModulus;
  EXPECT_EQ(ShownPixelValue(real, 1, 1), -3.0f);  // the value itself, no absolute value
}

TEST(LineProfile, ObliqueCellsAreSampledInTheirOwnGrid) {
  // γ = 60°: the display point at fractions (0.5, 0.5) is Y = H / (2 sin 60°), X = W/2 − Y cos 60°.
  TImage image(100, 100, nullptr, 60.0f);
  float x = 0, y = 0;
  GridPointOfFraction(image, 0.5f, 0.5f, x, y);
  const float W = std::round(100 + 100 * 0.5f), H = std::round(100 * std::sqrt(3.0f) / 2);
  EXPECT_NEAR(y, H / (2 * std::sqrt(3.0f) / 2), 1e-3);
  EXPECT_NEAR(x, W / 2 - y * 0.5f, 1e-3);
}

}  // namespace
