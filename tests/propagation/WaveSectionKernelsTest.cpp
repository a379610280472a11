// The passes around each back-propagated section's transform, against double-precision
// computations of the same quantities.

#include "propagation/WaveSectionKernels.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdint>
#include <limits>
#include <numbers>
#include <vector>

namespace {

// A float in [−1, 1) from a small linear congruential generator.
float Uniform(std::uint32_t& state) {
  state = state * 1664525u + 1013904223u;
  return float(state >> 8) / float(1u << 23) - 1.0f;
}

}  // namespace

TEST(WaveSectionKernels, ArctangentIsWithinFloatRoundingOfTheExactOne) {
  const float tiny = std::numeric_limits<float>::denorm_min(), tan8 = 0.41421356f;
  // Axes, signed zeros, both sides of the branch at π, diagonals, the reduction boundary at
  // tan(π/8), and extreme ratios.
  const float cases[][2] = {{0, 1},     {0, -1},      {-0.0f, -1},  {-0.0f, 1},   {1, 0},      {-1, 0},
                            {1, 1},     {-1, -1},     {1, -1},      {-1, 1},      {tan8, 1},   {1, tan8},
                            {-tan8, -1}, {1e-30f, 1}, {1, 1e-30f},  {tiny, -1},   {-tiny, -1}, {3e30f, -2e-30f},
                            {0.25f, -0.5f}, {-0.7f, 0.3f}};
  for (const auto& c : cases) {
    const double exact = std::atan2(double(c[0]), double(c[1]));
    const float got = PolynomialAtan2(c[0], c[1]);
    EXPECT_NEAR(got, exact, 3e-7) << c[0] << ", " << c[1];
    EXPECT_EQ(std::signbit(got), std::signbit(exact)) << c[0] << ", " << c[1];
  }
  EXPECT_EQ(PolynomialAtan2(0, 0), 0.0f);
  EXPECT_EQ(PolynomialAtan2(-0.0f, -0.0f), -float(std::numbers::pi));
  std::uint32_t state = 7;
  double worst = 0;
  for (int k = 0; k < 200000; ++k) {
    const float y = Uniform(state), x = Uniform(state);
    worst = std::max(worst, std::fabs(double(PolynomialAtan2(y, x)) - std::atan2(double(y), double(x))));
  }
  EXPECT_LT(worst, 3e-7);
}

TEST(WaveSectionKernels, ModulusAndPhaseAreTheSameFloatsOnEveryElement) {
  // 37 elements: the wide loop's blocks of eight and a tail of five, which takes the
  // one-element path; each element must come out as the one-element formula gives it.
  for (const bool mask : {false, true}) {
    std::uint32_t state = 99;
    const long n = 37;
    std::vector<float> psi(2 * n);
    for (float& v : psi) v = 1.0f + Uniform(state);
    psi[2 * 3 + 1] = -0.000005f;  // above the mask's limit
    psi[2 * 4 + 1] = -0.00002f;   // below it
    psi[2 * 5] = 1.0f;            // ψ − 1 purely imaginary
    std::vector<float> modulus(n), phase(n);
    float low = 100000.0f, high = -100000.0f;
    ModulusAndPhaseOfWaveMinusOne(psi.data(), n, mask, modulus.data(), phase.data(), low, high);
    float lowest = 1e9f, highest = -1e9f;
    for (long i = 0; i < n; ++i) {
      float re = psi[2 * i] - 1.0f, im = psi[2 * i + 1];
      if (mask && im < -0.00001f) re = im = 0;
      EXPECT_EQ(modulus[i], std::sqrt(re * re + im * im)) << i;
      EXPECT_EQ(phase[i], PolynomialAtan2(im, re)) << i;
      EXPECT_NEAR(phase[i], std::arg(std::complex<double>(re, im)), 3e-7) << i;
      lowest = std::min(lowest, modulus[i]);
      highest = std::max(highest, modulus[i]);
    }
    EXPECT_EQ(modulus[4] == 0.0f, mask);
    EXPECT_NE(modulus[3], 0.0f);
    EXPECT_EQ(low, lowest);
    EXPECT_EQ(high, highest);
    // Without a phase volume only the moduli are written.
    std::vector<float> alone(n);
    ModulusAndPhaseOfWaveMinusOne(psi.data(), n, mask, alone.data(), nullptr, low, high);
    EXPECT_EQ(alone, modulus);
  }
}

TEST(WaveSectionKernels, SeparableKernelProductMatchesTheDoubleProduct) {
  // 6 × 3 elements: one wide block of four and a tail of two on each row.
  const long nx = 6, ny = 3;
  std::uint32_t state = 3;
  std::vector<float> spectrum(2 * nx * ny), columns(2 * nx), rows(2 * ny), out(2 * nx * ny);
  for (float& v : spectrum) v = Uniform(state);
  for (long c = 0; c < nx; ++c) columns[2 * c] = std::cos(0.3f * c), columns[2 * c + 1] = std::sin(0.3f * c);
  for (long r = 0; r < ny; ++r) rows[2 * r] = std::cos(1.1f * r), rows[2 * r + 1] = std::sin(1.1f * r);
  MultiplySeparableKernel(spectrum.data(), columns.data(), rows.data(), nx, ny, out.data());
  for (long r = 0; r < ny; ++r)
    for (long c = 0; c < nx; ++c) {
      const long i = c + nx * r;
      const std::complex<double> expected = std::complex<double>(spectrum[2 * i], spectrum[2 * i + 1]) *
                                            std::complex<double>(columns[2 * c], columns[2 * c + 1]) *
                                            std::complex<double>(rows[2 * r], rows[2 * r + 1]);
      EXPECT_NEAR(out[2 * i], expected.real(), 1e-6) << c << ", " << r;
      EXPECT_NEAR(out[2 * i + 1], expected.imag(), 1e-6) << c << ", " << r;
    }
}

TEST(WaveSectionKernels, WideAndPortableFormsGiveTheSameFloats) {
  // Counts below one wide block, exactly blocks, and blocks with tails; odd row widths.
  struct TCase {
    long nx, ny;
  };
  for (const TCase c : {TCase{1, 1}, TCase{3, 2}, TCase{8, 1}, TCase{9, 3}, TCase{17, 5}, TCase{64, 4}}) {
    SCOPED_TRACE(testing::Message() << c.nx << " x " << c.ny);
    const long n = c.nx * c.ny;
    std::uint32_t state = 5;
    std::vector<float> psi(2 * n), columns(2 * c.nx), rows(2 * c.ny);
    for (float& v : psi) v = 1.0f + Uniform(state);
    for (float& v : columns) v = Uniform(state);
    for (float& v : rows) v = Uniform(state);
    psi[1] = -0.00002f;  // masked where the mask is on
    for (const bool mask : {false, true})
      qrvs::test_support::ExpectSameFloatsInBothKernelForms([&] {
        std::vector<float> modulus(n), phase(n);
        float low = 1e9f, high = -1e9f;
        ModulusAndPhaseOfWaveMinusOne(psi.data(), n, mask, modulus.data(), phase.data(), low, high);
        modulus.insert(modulus.end(), phase.begin(), phase.end());
        modulus.push_back(low);
        modulus.push_back(high);
        return modulus;
      });
    qrvs::test_support::ExpectSameFloatsInBothKernelForms([&] {
      std::vector<float> out(2 * n);
      MultiplySeparableKernel(psi.data(), columns.data(), rows.data(), c.nx, c.ny, out.data());
      return out;
    });
  }
}
