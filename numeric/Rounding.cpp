/*
 * Rounds floats, tests them for closeness to integers, and converts angles. The tests and snaps
 * share one pattern: add a half, truncate, and compare with a small tolerance.
 */
#include "numeric/Rounding.h"

#include <cmath>
#include <numbers>

namespace numeric {

long near(float x) {
  return x >= 0 ? static_cast<long>(x + 0.5f) : static_cast<long>(x - 0.5f);
}

float one(float x) {
  // Adding 1 brings negative fractions above zero: −0.25 becomes 0.75, while 1.25 becomes 1.25 and
  // then 0.25.
  float a = x - std::trunc(x) + 1.0f;
  a = a - std::trunc(a);
  if (static_cast<double>(a) < 1e-5 || 1.0 - static_cast<double>(a) < 1e-5) return 0;
  return a;
}

}  // namespace numeric

bool IsInteger(float x) {
  // For 2.9995, a = 3.4995; its fraction is 0.0005 short of a half, so it passes.
  const float a = std::fabs(x) + 0.5f;
  return std::fabs(a - std::trunc(a) - 0.5f) < 0.001f;
}

bool IsInteger(float* x) {
  if (!IsInteger(*x)) return false;
  const float n = std::trunc(std::fabs(*x) + 0.5f);
  *x = *x < 0 ? -n : n;
  return true;
}

float CheckZeroOne(float x) {
  IsInteger(&x);
  return std::fabs(x) < 1e-5f ? 0.0f : x;
}

bool IsPower2(long n) {
  const float e = std::log2(static_cast<float>(n));
  // n = 0 gives −∞ minus −∞, a NaN, and the comparison is then false.
  return std::fabs(static_cast<double>(e) - std::trunc(static_cast<double>(e) + 0.5)) <= 0.001;
}

long NearestPowerOf2(long n) {
  if (n < 1) return 1;
  // n = 6 has logarithm 2.585, rounds to 3 and gives 8; n = 5 (2.32) gives 4.
  const auto p = static_cast<float>(std::log(static_cast<double>(n)) / std::log(2.0));
  return static_cast<long>(std::pow(2.0, static_cast<double>(numeric::near(p))));
}

void DegreeToRad(float* x) { *x = DegreeToRad(*x); }
void DegreeToRad(double* x) { *x = DegreeToRad(*x); }
float DegreeToRad(float x) { return x * (std::numbers::pi_v<float> / 2) / 90.0f; }
double DegreeToRad(double x) { return x * (std::numbers::pi / 2) / 90.0; }
void RadToDegree(float* x) { *x = RadToDegree(*x); }
void RadToDegree(double* x) { *x = RadToDegree(*x); }
float RadToDegree(float x) {
  return static_cast<float>(static_cast<double>(x) * 90.0 / static_cast<double>(std::numbers::pi_v<float> / 2));
}
double RadToDegree(double x) { return x * 180.0 / std::numbers::pi; }

float numeric::RoundHalfAway(float v) {
  constexpr float kLimit = 2147483648.0f;
  // Written negated so that a NaN is returned too, instead of being cast to an integer.
  if (!(std::fabs(v) < kLimit)) return v;
  return static_cast<float>(numeric::near(v));
}

double numeric::Factorial(double n) {
  if (n < 0) return 0;
  double product = 1;
  for (double k = 2; k <= n; ++k) {
    product *= k;
    // Once infinite the product cannot change, so a huge n ends early.
    if (std::isinf(product)) break;
  }
  return product;
}
