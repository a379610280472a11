// Fourier sums of points at arbitrary positions through the spread grid and one FFT, against the
// sums taken term by term in double precision.

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <random>
#include <utility>
#include <vector>

#include "numeric/ParallelBlocks.h"
#include "numeric/TNonUniformFourier.h"

namespace {

std::complex<double> DirectSum(const std::vector<double>& x, const std::vector<double>& y,
                               const std::vector<std::complex<double>>& c, long h, long k) {
  std::complex<double> sum;
  for (std::size_t j = 0; j < x.size(); ++j) {
    const double phase = -2 * std::numbers::pi * (double(h) * x[j] + double(k) * y[j]);
    sum += c[j] * std::complex<double>(std::cos(phase), std::sin(phase));
  }
  return sum;
}

struct TCase {
  std::size_t points;
  long firstH, countH, firstK, countK;
  std::size_t checked;  // modes checked (0: every mode)
};

// Points anywhere in (and beyond) the cell, with strengths of both signs, real (a real grid, transformed
// at half width) or with complex phases; the
// largest error over the modes checked, relative to Σ |c|, the largest |S| can be.
double LargestError(const TCase& t, unsigned seed, bool real) {
  std::mt19937_64 random(seed);
  std::uniform_real_distribution<double> place(-0.5, 1.5), weight(-1, 1);
  std::vector<double> x(t.points), y(t.points);
  std::vector<std::complex<double>> c(t.points);
  double bound = 0;
  for (std::size_t j = 0; j < t.points; ++j) {
    x[j] = place(random), y[j] = place(random);
    c[j] = {weight(random), real ? 0.0 : weight(random)};
    bound += std::abs(c[j]);
  }
  TNonUniformFourier transform(t.firstH, t.countH, t.firstK, t.countK, 1e-7);
  std::vector<std::complex<double>> out;
  EXPECT_TRUE(transform.Transform(x.data(), y.data(), c.data(), t.points, out));
  EXPECT_EQ(out.size(), std::size_t(t.countH * t.countK));
  double worst = 0;
  std::uniform_int_distribution<long> pickH(0, t.countH - 1), pickK(0, t.countK - 1);
  const std::size_t modes = t.checked == 0 ? out.size() : t.checked;
  for (std::size_t m = 0; m < modes; ++m) {
    long ih = long(m) % t.countH, ik = long(m) / t.countH;
    if (t.checked != 0) ih = pickH(random), ik = pickK(random);
    if (m < 4 && t.checked != 0) ih = (m & 1) ? t.countH - 1 : 0, ik = (m & 2) ? t.countK - 1 : 0;  // corners
    const std::complex<double> expected = DirectSum(x, y, c, t.firstH + ih, t.firstK + ik);
    worst = std::max(worst, std::abs(out[std::size_t(ih + ik * t.countH)] - expected) / bound);
  }
  return worst;
}

TEST(NonUniformFourier, SumsMatchTheDirectSumWithinOnePartInAMillion) {
  const TCase cases[] = {
      {1, -32, 64, -32, 64, 0},            // one point
      {37, -31, 64, 0, 33, 0},             // half plane of a 64² grid
      {500, -32, 65, -31, 63, 0},          // odd counts
      {2000, -63, 128, -64, 129, 2000},    //
      {10000, -255, 512, 0, 257, 1500},    // a 512² grid's half plane
      {10000, -511, 1024, -511, 1023, 1000},  // 1024²
      {3000, -40, 81, -5, 11, 0},          // a long narrow range
      {2000, -20, 41, -36, 74, 0},         // a grid of 150 rows: kernels wrap through a short band
      {10000, 0, 172, -171, 343, 1500},    // h ≥ 0 only: real rows, the wanted columns alone
      {700, 3, 30, -31, 63, 0},            // h from 3 on, odd counts
      {1, 0, 1, -4, 9, 0},                 // the h = 0 column alone
  };
  unsigned seed = 1;
  for (const TCase& t : cases)
    for (const bool real : {false, true})
      EXPECT_LT(LargestError(t, seed++, real), 1e-6) << t.points << " points, " << t.countH << " x " << t.countK << (real ? ", real" : "");
}

TEST(NonUniformFourier, AtomsOnTheCellEdgesAndOriginAndOneAtomAlone) {
  // One point: |S| = 1 at every mode, wherever it sits (origin, edges, just inside the far edge,
  // a whole period away). Then all of them together against the direct sum.
  const double places[][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}, {0.5, 0}, {1 - 1e-12, 0.25}, {-1, 2}, {0.999, 1e-9}};
  std::vector<double> xs, ys;
  for (const auto& p : places) {
    // Modes on both sides of h = 0, and h ≥ 0 only (real rows), on grids as fine.
    for (const auto& [firstH, countH] : {std::pair{-33L, 67L}, std::pair{0L, 34L}}) {
      TNonUniformFourier transform(firstH, countH, -32, 64, 1e-7);
      std::vector<std::complex<double>> out;
      ASSERT_TRUE(transform.Transform(&p[0], &p[1], nullptr, 1, out));
      double worst = 0;
      for (long k = 0; k < 64; ++k)
        for (long h = 0; h < countH; ++h) {
          const auto v = out[std::size_t(h + k * countH)];
          worst = std::max(worst, std::abs(v - DirectSum({p[0]}, {p[1]}, {1.0}, h + firstH, k - 32)));
          EXPECT_NEAR(std::abs(v), 1.0, 1e-6);
        }
      EXPECT_LT(worst, 1e-6) << p[0] << ", " << p[1] << ", first h " << firstH;
    }
    xs.push_back(p[0]), ys.push_back(p[1]);
  }
  TNonUniformFourier transform(-33, 67, -32, 64, 1e-7);
  std::vector<std::complex<double>> out;
  ASSERT_TRUE(transform.Transform(xs.data(), ys.data(), nullptr, xs.size(), out));
  const std::vector<std::complex<double>> ones(xs.size(), 1.0);
  for (long k = 0; k < 64; k += 7)
    for (long h = 0; h < 67; h += 5)
      EXPECT_LT(std::abs(out[std::size_t(h + k * 67)] - DirectSum(xs, ys, ones, h - 33, k - 32)), 1e-6 * xs.size());
}

TEST(NonUniformFourier, PointsOnAFewLinesAfterPointsEverywhere) {
  // A slice's atoms sit on a few lines of y, so most bands of grid rows get no point. The same
  // transform first takes points everywhere, then points on three lines: nothing of the first
  // sums may be left in the rows the second leaves empty.
  std::mt19937_64 random(11);
  std::uniform_real_distribution<double> place(0, 1), weight(0.5, 1);
  const long kmax = 40;
  TNonUniformFourier transform(0, 41, -kmax, 2 * kmax + 1, 1e-7);
  std::vector<std::complex<double>> out;
  for (const bool onLines : {false, true}) {
    std::vector<double> x(600), y(600);
    std::vector<std::complex<double>> c(600);
    double bound = 0;
    for (std::size_t j = 0; j < x.size(); ++j) {
      x[j] = place(random);
      y[j] = onLines ? 0.1 + 0.3 * double(j % 3) + 0.002 * (place(random) - 0.5) : place(random);
      c[j] = weight(random);
      bound += std::abs(c[j]);
    }
    ASSERT_TRUE(transform.Transform(x.data(), y.data(), c.data(), x.size(), out));
    double worst = 0;
    for (long k = -kmax; k <= kmax; k += 3)
      for (long h = 0; h <= 40; h += 2)
        worst = std::max(worst, std::abs(out[std::size_t(h + (k + kmax) * 41)] - DirectSum(x, y, c, h, k)) / bound);
    EXPECT_LT(worst, 1e-6) << (onLines ? "on three lines" : "everywhere");
  }
}

TEST(NonUniformFourier, CoarserToleranceNarrowsTheKernelAndStillHoldsIt) {
  for (const double tolerance : {1e-3, 1e-5}) {
    TNonUniformFourier transform(-16, 32, -16, 32, tolerance);
    EXPECT_EQ(transform.KernelWidth(), int(std::ceil(-std::log10(tolerance))) + 1);
    EXPECT_GE(transform.GridWidth(), 64);
    EXPECT_EQ(transform.GridHeight(), transform.GridWidth());  // the same range along y
    std::mt19937_64 random(9);
    std::uniform_real_distribution<double> place(0, 1);
    std::vector<double> x(300), y(300);
    for (std::size_t j = 0; j < x.size(); ++j) x[j] = place(random), y[j] = place(random);
    std::vector<std::complex<double>> out;
    ASSERT_TRUE(transform.Transform(x.data(), y.data(), nullptr, x.size(), out));
    const std::vector<std::complex<double>> ones(x.size(), 1.0);
    double worst = 0;
    for (long k = 0; k < 32; ++k)
      for (long h = 0; h < 32; ++h)
        worst = std::max(worst, std::abs(out[std::size_t(h + 32 * k)] - DirectSum(x, y, ones, h - 16, k - 16)));
    EXPECT_LT(worst / double(x.size()), tolerance);
  }
}

TEST(NonUniformFourier, ResultsDoNotDependOnTheThreadsThatSpreadThem) {
  // The same sums on all cores, and on one thread (a call from inside a block runs its own blocks
  // on the calling thread): equal to the last bit.
  std::mt19937_64 random(5);
  std::uniform_real_distribution<double> place(0, 1);
  std::vector<double> x(20000), y(20000);
  for (std::size_t j = 0; j < x.size(); ++j) x[j] = place(random), y[j] = place(random);
  std::vector<std::complex<double>> all, one;
  {
    TNonUniformFourier transform(-127, 256, 0, 129, 1e-7);
    ASSERT_TRUE(transform.Transform(x.data(), y.data(), nullptr, x.size(), all));
  }
  numeric::ForEachBlock(2, 1, [&](long block, long, long) {
    if (block != 0) return;
    TNonUniformFourier transform(-127, 256, 0, 129, 1e-7);
    EXPECT_TRUE(transform.Transform(x.data(), y.data(), nullptr, x.size(), one));
  });
  ASSERT_EQ(all.size(), one.size());
  for (std::size_t m = 0; m < all.size(); ++m) ASSERT_EQ(all[m], one[m]) << m;
}

}  // namespace
