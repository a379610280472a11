#pragma once
// Shared helpers of the numeric tests: capturing messages, building arrays from values, comparing
// arrays, and a direct discrete Fourier transform in double precision as the reference.

#include "app/UserMessages.h"
#include "numeric/TArray.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <string>
#include <vector>

namespace numeric_test {

inline constexpr float kPi = std::numbers::pi_v<float>;

// Collects what PutMessage shows while it is alive.
class MessageCapture {
public:
  const std::vector<std::string>& Messages() const { return mCaptured.messages; }

private:
  qrvs::test_support::CapturedMessages mCaptured;
};

inline std::vector<float> Floats(const TArray& a) {
  return std::vector<float>(a.mData, a.mData + a.FloatCount());
}

inline TArray RealArray(long width, long height, const std::vector<float>& values) {
  return TArray(width, height, kRealArray, values.data());
}

inline TArray ComplexArray(long width, long height, const std::vector<std::complex<float>>& values) {
  return TArray(width, height, kComplexArray, reinterpret_cast<const float*>(values.data()));
}

// Every float of a against expected, within tolerance.
inline void ExpectFloatsNear(const TArray& a, const std::vector<float>& expected, double tolerance) {
  qrvs::test_support::ExpectArraysNear(a, std::span<const float>(expected), tolerance, 0);
}

// F(u, v) = Σ f(x, y) exp(sign·2πi(ux/W + vy/H)), row-major, in double.
inline std::vector<std::complex<double>> DirectDft(const std::vector<std::complex<double>>& f,
                                                   long width, long height, int sign) {
  std::vector<std::complex<double>> out(f.size());
  for (long v = 0; v < height; ++v)
    for (long u = 0; u < width; ++u) {
      std::complex<double> s = 0;
      for (long y = 0; y < height; ++y)
        for (long x = 0; x < width; ++x) {
          const double phase = sign * 2 * std::numbers::pi *
                               (static_cast<double>(u * x) / width + static_cast<double>(v * y) / height);
          s += f[x + y * width] * std::polar(1.0, phase);
        }
      out[u + v * width] = s;
    }
  return out;
}

// A reproducible test pattern with values in [−1, 1].
inline std::vector<std::complex<float>> Pattern(long count, unsigned seed) {
  std::vector<std::complex<float>> values(count);
  unsigned state = seed;
  const auto next = [&state] {
    state = state * 1664525u + 1013904223u;
    return static_cast<float>(state >> 8) / static_cast<float>(1u << 24) * 2.0f - 1.0f;
  };
  for (auto& v : values) v = {next(), next()};
  return values;
}

}  // namespace numeric_test
