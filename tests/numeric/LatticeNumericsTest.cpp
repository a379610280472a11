// The root finder, median, heapsort, ln Γ, the incomplete gamma function and the spiral search
// pattern, against closed forms.

#include "numeric/IncompleteGamma.h"
#include "numeric/MedianSort.h"
#include "numeric/NVSpiral.h"
#include "numeric/NumericAllocation.h"
#include "numeric/RootFinding.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <set>
#include <utility>
#include <vector>

TEST(LatticeNumerics, GammaFunctions) {
  EXPECT_NEAR(numeric::gammln(1.0), 0.0, 1e-9);
  EXPECT_NEAR(numeric::gammln(2.0), 0.0, 1e-9);
  // Γ(1/2) = √π.
  EXPECT_NEAR(numeric::gammln(0.5), std::log(std::sqrt(std::numbers::pi)), 1e-8);
  // Γ(10) = 9! = 362880.
  EXPECT_NEAR(numeric::gammln(10.0), std::log(362880.0), 1e-8);
  // Q(1, x) = e^(−x), on both the series and the continued-fraction side.
  EXPECT_NEAR(numeric::gammq(1.0, 1.0), std::exp(-1.0), 1e-6);
  // The arguments 1.0 and 3.5 lie on either side of a + 1 = 2.
  EXPECT_NEAR(numeric::gammq(1.0, 3.5), std::exp(-3.5), 1e-6);
  // Q(1/2, x) = erfc(√x).
  EXPECT_NEAR(numeric::gammq(0.5, 2.0), std::erfc(std::sqrt(2.0)), 1e-6);
  // Cleared first so that the 1 read below can only come from the call with a = −1, and cleared
  // again afterwards so that the flag does not leak into later checks.
  NR_ERROR = 0;
  EXPECT_TRUE(std::isnan(numeric::gammq(-1.0, 1.0)));
  EXPECT_EQ(NR_ERROR, 1);
  NR_ERROR = 0;
}

TEST(LatticeNumerics, MedianAndHeapsort) {
  // Values start at index 1; slot 0 is padding, which is why six elements go with a count of 5.
  std::vector<double> odd = {0, 5, 1, 4, 2, 3};
  EXPECT_DOUBLE_EQ(numeric::mdian1(odd.data(), 5), 3.0);
  // The median call sorts the caller's array in place.
  EXPECT_EQ(odd, (std::vector<double>{0, 1, 2, 3, 4, 5}));
  std::vector<double> even = {0, 4, 1, 3, 2};
  // An even count takes the mean of the two middle values: (2 + 3) / 2.
  EXPECT_DOUBLE_EQ(numeric::mdian1(even.data(), 4), 2.5);
  std::vector<double> one = {0, 7};
  EXPECT_DOUBLE_EQ(numeric::mdian1(one.data(), 1), 7.0);
  std::vector<double> many(201);
  for (int i = 1; i <= 200; ++i) many[static_cast<std::size_t>(i)] = std::sin(i * 1.7) * 100;
  numeric::heapsort(200, many.data());
  for (int i = 2; i <= 200; ++i) EXPECT_LE(many[static_cast<std::size_t>(i - 1)], many[static_cast<std::size_t>(i)]);
}

TEST(LatticeNumerics, RootFinder) {
  const auto f = [](double x, double* v, double* d) {
    *v = x * x - 2;
    *d = 2 * x;
  };
  // f(0) = −2 and f(3) = 7 differ in sign, so the interval brackets √2.
  const auto root = numeric::rtsafe(f, 0, 3, 1e-10);
  ASSERT_TRUE(root);
  EXPECT_NEAR(*root, std::sqrt(2.0), 1e-9);
  // Without a sign change the result is empty: f(2) = 2 and f(3) = 7 here, f(−1) = f(1) = −1 next.
  EXPECT_FALSE(numeric::rtsafe(f, 2, 3, 1e-10));
  EXPECT_FALSE(numeric::rtsafe(f, -1, 1, 1e-10));
}

TEST(LatticeNumerics, RadiusSpiral) {
  const NVSpiral three(3);
  ASSERT_EQ(three.Count(), 25);
  // Offsets go by growing distance, and within one distance by angle from +x towards +y.
  const std::vector<std::pair<int, int>> first = {{0, 0}, {1, 0}, {0, 1}, {-1, 0}, {0, -1}, {1, 1}, {-1, 1},
                                                  {-1, -1}, {1, -1}, {2, 0}, {0, 2}, {-2, 0}};
  for (std::size_t i = 0; i < first.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(three.x(static_cast<int>(i)), first[i].first);
    EXPECT_EQ(three.y(static_cast<int>(i)), first[i].second);
  }
  // The set drops duplicates, so a size of 25 proves every offset distinct.
  std::set<std::pair<int, int>> block;
  for (int i = 0; i < three.Count(); ++i) block.insert({three.x(i), three.y(i)});
  EXPECT_EQ(block.size(), 25u);
  EXPECT_EQ(*block.begin(), std::make_pair(-2, -2));
  EXPECT_EQ(*block.rbegin(), std::make_pair(2, 2));
  const NVSpiral one(1);
  ASSERT_EQ(one.Count(), 1);
  EXPECT_EQ(one.x(0), 0);
  EXPECT_EQ(one.y(0), 0);
  // Of the 81 lattice points with x² + y² ≤ 25, 12 lie on the circle itself and are left out.
  EXPECT_EQ(NVSpiral(5).Count(), 69);
  EXPECT_EQ(NVSpiral(0).Count(), 0);
  EXPECT_EQ(NVSpiral(-4).Count(), 0);
}
