// The polynomial circular functions against the double functions over their whole domain: the
// largest error found is reported and held to the bound their header states.

#include "numeric/FastMath.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <sstream>
#include <vector>

namespace {

using Floats4 = float __attribute__((vector_size(16)));
using Ints4 = int __attribute__((vector_size(16)));

constexpr double kCosineSineBound = 1.2e-7;  // stated by PolynomialCosineAndSine
constexpr double kAtan2Bound = 3e-7;         // stated by PolynomialAtan2

// The largest |error| of the polynomial cosine and sine against cos and sin in double of the
// same float arguments.
double WorstCosineSineError(const std::vector<float>& xs) {
  double worst = 0;
  for (std::size_t i = 0; i < xs.size(); i += 4) {
    Floats4 x = {};
    for (std::size_t k = 0; k < 4 && i + k < xs.size(); ++k) x[k] = xs[i + k];
    Floats4 c, s;
    PolynomialCosineAndSine<Floats4, Ints4>(x, c, s);
    for (std::size_t k = 0; k < 4 && i + k < xs.size(); ++k) {
      const double exact = x[k];
      worst = std::max({worst, std::fabs(c[k] - std::cos(exact)), std::fabs(s[k] - std::sin(exact))});
    }
  }
  return worst;
}

TEST(FastMath, CosineAndSineWithinTheirBoundOverTheWholeDomain) {
  using numeric::fastmath::kLargestPhase;
  std::vector<float> xs = {0.0f, -0.0f, 1e-30f, -1e-8f, kLargestPhase, -kLargestPhase};
  // A sweep of the domain, and the quadrant boundaries (multiples of π/2), where the reduction
  // leaves the smallest remainders, with the floats on either side.
  for (double x = -kLargestPhase; x <= kLargestPhase; x += 0.0137) xs.push_back(float(x));
  for (int m = -5093; m <= 5093; ++m) {
    const float at = float(m * std::numbers::pi / 2);
    xs.insert(xs.end(), {std::nextafter(at, -1e9f), at, std::nextafter(at, 1e9f)});
  }
  const double worst = WorstCosineSineError(xs);
  RecordProperty("worst_error", (std::ostringstream() << worst).str());
  EXPECT_LT(worst, kCosineSineBound) << "over " << xs.size() << " arguments";
}

TEST(FastMath, Atan2WithinItsBoundInEveryQuadrantAndScale) {
  double worst = 0;
  // Directions around the circle at radii from the subnormal floats to 1e37.
  for (int e = -44; e <= 37; ++e)
    for (int k = 0; k < 4000; ++k) {
      const double angle = -std::numbers::pi + (k + 0.5) * 2 * std::numbers::pi / 4000;
      const float y = float(std::pow(10.0, e) * std::sin(angle)), x = float(std::pow(10.0, e) * std::cos(angle));
      worst = std::max(worst, std::fabs(PolynomialAtan2(y, x) - std::atan2(double(y), double(x))));
    }
  RecordProperty("worst_error", (std::ostringstream() << worst).str());
  EXPECT_LT(worst, kAtan2Bound);
}

TEST(FastMath, Atan2KeepsTheConventionsOfTheAxesAndZeros) {
  // atan2's values on the axes and at the signed zeros, sign of a zero result included.
  struct TCase {
    float y, x;
  };
  const float large = 1e30f;
  for (const TCase c : {TCase{0.0f, 1.0f}, TCase{-0.0f, 1.0f}, TCase{0.0f, -1.0f}, TCase{-0.0f, -1.0f},
                        TCase{1.0f, 0.0f}, TCase{-1.0f, 0.0f}, TCase{1.0f, -0.0f}, TCase{0.0f, 0.0f},
                        TCase{-0.0f, 0.0f}, TCase{0.0f, -0.0f}, TCase{-0.0f, -0.0f}, TCase{1.0f, 1.0f},
                        TCase{-1.0f, -1.0f}, TCase{large, 1.0f}, TCase{1.0f, -large}}) {
    SCOPED_TRACE(testing::Message() << "y " << c.y << ", x " << c.x);
    const double exact = std::atan2(double(c.y), double(c.x));
    const float got = PolynomialAtan2(c.y, c.x);
    EXPECT_NEAR(got, exact, kAtan2Bound);
    EXPECT_EQ(std::signbit(got), std::signbit(exact));
  }
}

}  // namespace
