// The path-following unwrapper against numpy.unwrap and skimage.restoration.unwrap_phase
// (tools/make_gpa_fixtures.py) and against its step rule.
#include "image/PhaseUnwrapping.h"

#include "app/UserMessages.h"
#include "image/ImageTypes.h"
#include "image/TImage.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr float kTwoPi = 2 * std::numbers::pi_v<float>;

std::string DataPath(const std::string& name) { return std::string(QRVS_TEST_DATA_DIR) + "/gpa/" + name; }

std::vector<float> ReadFloats(const std::string& name, std::size_t n) {
  std::vector<float> v(n);
  std::ifstream in(DataPath(name), std::ios::binary);
  in.read(reinterpret_cast<char*>(v.data()), static_cast<std::streamsize>(n * sizeof(float)));
  if (!in) v.clear();
  return v;
}

TEST(PhaseUnwrapping, StepRule) {
  const float t = 0.4f;
  const float threshold = PhaseJumpThreshold(t);
  struct Case {
    float d;
    float tolerance;
    float expected;  // p after the step, q = 0
  } cases[] = {
      {5.9f, t, 5.9f - kTwoPi},          // above 2π − 0.4
      {5.8f, t, 5.8f},                   // below: stays
      {-5.9f, t, -5.9f + kTwoPi},
      {threshold, t, threshold},         // exactly the threshold stays
      {kTwoPi + 5.9f, t, 5.9f - kTwoPi},    // two turns away: two turns off
      {4.0f, 7.0f, 4.0f - kTwoPi},       // threshold below 0: nearest turn of every step
      {3.0f, 7.0f, 3.0f},                //   which is 0 below π
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.d);
    EXPECT_NEAR(UnwrapPhaseStep(c.d, 0.0f, PhaseJumpThreshold(c.tolerance)), c.expected, 1e-5);
  }
  EXPECT_TRUE(std::isnan(UnwrapPhaseStep(NAN, 0.0f, threshold)));
}

TEST(PhaseUnwrapping, OneRowMatchesNumpyAtThresholdPi) {
  std::ifstream in(DataPath("unwrap_1d.txt"));
  std::string line;
  std::vector<std::vector<float>> rows;
  while (std::getline(in, line)) {
    std::istringstream s(line);
    rows.emplace_back();
    for (double v; s >> v;) rows.back().push_back(static_cast<float>(v));
  }
  ASSERT_EQ(rows.size(), 2u);
  const long n = static_cast<long>(rows[0].size());
  TImage profile(n, 1, rows[0].data());
  auto out = UnwrapPhase(profile, 17, std::numbers::pi_v<float>);
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(out->mDisplayType, ImageDisplayMode::kLineGraphDisplay);
  for (long i = 0; i < n; ++i) ASSERT_NEAR(out->Pixels()[i], rows[1][i], 2e-4) << i;
  EXPECT_EQ(profile.Pixels()[5], rows[0][5]);  // the input is untouched
}

TEST(PhaseUnwrapping, PlaneMatchesSkimageFromAnyStartInBothOrders) {
  const long n = 80;
  const auto wrapped = ReadFloats("unwrap_wrapped.f32", n * n);
  const auto reference = ReadFloats("unwrap_skimage.f32", n * n);
  ASSERT_FALSE(wrapped.empty());
  ASSERT_FALSE(reference.empty());
  TImage image(n, n, wrapped.data());
  for (auto [x0, y0] : {std::pair{40L, 40L}, std::pair{0L, 0L}, std::pair{79L, 13L}}) {
    for (auto unwrap : {&UnwrapPhaseXY, &UnwrapPhaseYX}) {
      auto out = unwrap(image, x0, y0, 0.4f);
      ASSERT_NE(out, nullptr);
      const float* v = out->Pixels();
      EXPECT_EQ(v[y0 * n + x0], wrapped[y0 * n + x0]);  // the start pixel keeps its value
      const float offset = std::round((v[0] - reference[0]) / kTwoPi) * kTwoPi;
      for (long i = 0; i < n * n; ++i) ASSERT_NEAR(v[i] - offset, reference[i], 1e-4) << i;
    }
  }
}

// A ramp of 0.9 rad a pixel, wrapped into (−π, π], with +inf, −inf and NaN among its pixels:
// they pass through as they are, and every finite pixel comes back to 0.9 x as it does from the
// ramp without them, along rows and along columns, in both orders.
TEST(PhaseUnwrapping, ValuesThatAreNotFinitePassThroughAndTheRestUnwrap) {
  const long width = 16, height = 5;
  // A jump of 2π − 0.9 (and of 2π − 1.8 across a value passed over) exceeds 2π − 2, a step of
  // 0.9 or 1.8 does not.
  constexpr float kTolerance = 2.0f;
  const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
  auto wrap = [](double phase) { return static_cast<float>(std::remainder(phase, 2 * std::numbers::pi)); };
  std::vector<float> pixels(width * height);
  for (long y = 0; y < height; ++y)
    for (long x = 0; x < width; ++x) pixels[y * width + x] = wrap(0.9 * x);
  struct Odd {
    long x, y;
    float value;
  };
  // In one row, and one above another in column 4 (a column pass passes over both).
  const Odd odd[] = {{3, 2, inf}, {6, 2, -inf}, {9, 2, nan}, {4, 1, nan}, {4, 3, inf}};
  for (const Odd& o : odd) pixels[o.y * width + o.x] = o.value;
  TImage image(width, height, pixels.data());
  for (auto unwrap : {&UnwrapPhaseXY, &UnwrapPhaseYX}) {
    for (const long x0 : {0L, 7L}) {
      auto out = unwrap(image, x0, 0, kTolerance);
      ASSERT_NE(out, nullptr);
      const float* v = out->Pixels();
      const float offset = std::round((v[x0] - 0.9f * static_cast<float>(x0)) / kTwoPi) * kTwoPi;
      for (long y = 0; y < height; ++y)
        for (long x = 0; x < width; ++x) {
          SCOPED_TRACE(testing::Message() << "x " << x << " y " << y << " from " << x0);
          const float p = v[y * width + x], given = pixels[y * width + x];
          if (!std::isfinite(given)) {
            EXPECT_TRUE(std::isnan(given) ? std::isnan(p) : p == given);
            continue;
          }
          EXPECT_NEAR(p - offset, 0.9f * static_cast<float>(x), 1e-4f);
        }
    }
  }
  const float threshold = PhaseJumpThreshold(0.4f);
  EXPECT_EQ(UnwrapPhaseStep(1.0f, inf, threshold), 1.0f);
  EXPECT_EQ(UnwrapPhaseStep(1.0f, -inf, threshold), 1.0f);
  EXPECT_EQ(UnwrapPhaseStep(inf, 1.0f, threshold), inf);
  // More turns than any integer type holds are taken off without a cast that overflows.
  EXPECT_TRUE(std::isfinite(UnwrapPhaseStep(1.0e30f, 0.0f, threshold)));
}

TEST(PhaseUnwrapping, StartOutsideAndComplexInputAreRefused) {
  qrvs::test_support::CapturedMessages captured;
  const std::vector<std::string>& shown = captured.messages;
  TImage image(8, 6);
  EXPECT_EQ(UnwrapPhaseXY(image, 8, 9, 0.4f), nullptr);
  EXPECT_EQ(UnwrapPhaseYX(image, 2, -1, 0.4f), nullptr);
  TImage complex(8, 6, nullptr, 90.0f, ImageDataType::kComplex32);
  EXPECT_EQ(UnwrapPhaseXY(complex, 2, 2, 0.4f), nullptr);
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_EQ(shown[0], "X-Position is outside the image");
  EXPECT_EQ(shown[1], "Y-Position is outside the image");
}

}  // namespace
