#pragma once
// A single-precision complex number, laid out as the (real, imaginary) pairs of complex arrays.

#include <cmath>
#include <numbers>

struct Cmplx {
  float re = 0;
  float im = 0;
};

// The phase of (re, im) as arrays, images and volumes take it: atan2 in double, rounded to float;
// on the imaginary axis ±π/2 taken in single precision, and 0 for (0, 0).
inline float PhaseOf(float re, float im) {
  if (re != 0) return static_cast<float>(std::atan2(static_cast<double>(im), static_cast<double>(re)));
  if (im > 0) return std::numbers::pi_v<float> / 2;
  if (im < 0) return -std::numbers::pi_v<float> / 2;
  return 0;
}
