#pragma once
// Polynomial forms of the circular functions the kernels evaluate on every element, in float,
// with the same operations on every processor (no fused multiply-add) so that the wide and
// portable forms of a kernel give the same floats. Their accuracy is stated with each and held
// by tests against the double functions.

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <numbers>

namespace numeric::fastmath {

// The reduction of PolynomialCosineAndSine is exact up to this phase (m π/2 with m < 2¹³).
constexpr float kLargestPhase = 8000.0f;

// atan on [−tan(π/8), tan(π/8)]: t + t·z·P(z), z = t², a minimax polynomial of single-precision
// accuracy; wider arguments are reduced by atan(a) = π/4 + atan((a − 1)/(a + 1)).
constexpr float kAtanP0 = 8.05374449538e-2f, kAtanP1 = -1.38776856032e-1f, kAtanP2 = 1.99777106478e-1f,
                kAtanP3 = -3.33329491539e-1f;
constexpr float kTanPiOver8 = 0.4142135623730950f;
constexpr float kPiF = std::numbers::pi_v<float>, kHalfPiF = kPiF / 2, kQuarterPiF = kPiF / 4;

inline float FloatWithSignOf(float magnitude, float sign) {
  return std::bit_cast<float>((std::bit_cast<std::uint32_t>(magnitude) & 0x7fffffffu) |
                              (std::bit_cast<std::uint32_t>(sign) & 0x80000000u));
}

}  // namespace numeric::fastmath

// cos x and sin x of every lane of x (|x| ≤ kLargestPhase), for float vectors of any width with
// TInts their int vectors: the same operations in every lane whatever the width. x is reduced by
// the nearest multiple m π/2 (π/2 in three parts whose products with m are exact) and cos and sin
// of the remainder (|r| ≤ π/4) are minimax polynomials of single precision: each result within
// 1.2e-7 of the exact cosine and sine of x (about one unit of the last place of a float near 1).
// Beyond kLargestPhase, infinite or not a number, the results are meaningless: callers take the
// library's functions there.
template <class TFloats, class TInts>
__attribute__((always_inline)) inline void PolynomialCosineAndSine(const TFloats& x, TFloats& cosOut,
                                                                   TFloats& sinOut) {
  constexpr float kTwoOverPi = 0.636619772f;
  constexpr float kHalfPi1 = 1.5703125f, kHalfPi2 = 4.837512969970703125e-4f, kHalfPi3 = 7.54978995489188216e-8f;
  constexpr float kShifter = 12582912.0f;  // 1.5 × 2²³: adding it rounds to an integer
  const TFloats shifted = x * kTwoOverPi + kShifter;
  const TFloats whole = shifted - kShifter;
  TInts quadrant;
  std::memcpy(&quadrant, &shifted, sizeof quadrant);  // the integer in the low bits
  const TFloats r = ((x - whole * kHalfPi1) - whole * kHalfPi2) - whole * kHalfPi3, r2 = r * r;
  const TFloats sine = r + r * r2 * ((-1.9515295891e-4f * r2 + 8.3321608736e-3f) * r2 - 1.6666654611e-1f);
  const TFloats cosine =
      1.0f - 0.5f * r2 + r2 * r2 * ((2.443315711809948e-5f * r2 - 1.388731625493765e-3f) * r2 + 4.166664568298827e-2f);
  // Odd quadrants swap sine and cosine; quadrants 2 and 3 negate the sine, 1 and 2 the cosine.
  const TInts swap = -(quadrant & 1);
  TInts sBits, cBits;
  std::memcpy(&sBits, &sine, sizeof sBits);
  std::memcpy(&cBits, &cosine, sizeof cBits);
  TInts sinBits = (cBits & swap) | (sBits & ~swap), cosBits = (sBits & swap) | (cBits & ~swap);
  sinBits ^= (quadrant & 2) << 30;
  cosBits ^= ((quadrant + 1) & 2) << 30;
  std::memcpy(&sinOut, &sinBits, sizeof sinOut);
  std::memcpy(&cosOut, &cosBits, sizeof cosOut);
}

// The arctangent of y/x in the quadrant of (x, y), for |y|, |x| below 1e38 (their sum stays
// finite): within 3e-7 rad of the
// exact one, with atan2's conventions ((−π, π], the sign of a zero y kept, 0 at the origin with
// the signs choosing 0, ±π). A kernel's wide form does these operations in this order.
inline float PolynomialAtan2(float y, float x) {
  using namespace numeric::fastmath;
  const float ax = std::fabs(x), ay = std::fabs(y);
  // max and min as the wide instructions take them: the second operand when the first is not larger.
  const float high = ay > ax ? ay : ax, low = ay < ax ? ay : ax;
  const bool wide = low > kTanPiOver8 * high;
  float t = wide ? (low - high) / (low + high) : low / high;
  if (high == 0) t = 0;
  const float base = wide ? kQuarterPiF : 0.0f;
  const float z = t * t;
  float p = kAtanP0 * z + kAtanP1;
  p = p * z + kAtanP2;
  p = p * z + kAtanP3;
  p = p * z * t + t;
  float r = base + p;
  if (ay > ax) r = kHalfPiF - r;
  if (std::signbit(x)) r = kPiF - r;
  return FloatWithSignOf(r, y);
}
