// Assignment, compound operators and element-wise functions of TArray.
//
// Complex elements are handled in single precision except where the modulus and phase are
// involved: |z| = sqrt(re² + im²) with the sum of squares in float and the root in double, and
// θ = atan2(im, re) in double.

#include "app/UserMessages.h"
#include "numeric/ElementLoops.h"
#include "numeric/ParallelBlocks.h"
#include "numeric/TArray.h"
#include "numeric/VectorKernels.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstring>
#include <numbers>

namespace {

// Elements of an array filled with one value by one task.
constexpr long kFillBlock = 1L << 16;

// The result lies in [−π, π], so the functions below that halve, scale or report it work on the
// principal branch. For z = −1 it is atan2(0, −1) = π.
double AngleOf(float re, float im) { return std::atan2(static_cast<double>(im), static_cast<double>(re)); }

// magnitude · (cos φ, sin φ), each part rounded to float.
Cmplx FromPolar(double magnitude, double phi) {
  return {static_cast<float>(magnitude * std::cos(phi)), static_cast<float>(magnitude * std::sin(phi))};
}

// z^p through modulus and phase: |z|^p rounded to float, the angle p·θ kept in double.
Cmplx ComplexPower(float re, float im, double p) {
  // With z = 3 + 4i and p = 2 the modulus 5 becomes 25 and the angle 0.9273 becomes 1.8546, which
  // FromPolar turns into (−7, 24), the square of z.
  const auto m = static_cast<float>(std::pow(ModulusOf(re, im), p));
  return FromPolar(m, p * AngleOf(re, im));
}

// b^z for a real base b > 0: b^re (cos(im ln b), sin(im ln b)), the angle rounded to float.
Cmplx RealBasePower(float base, float re, float im) {
  // Both arguments are float, so this power is taken in single precision; only the logarithm on
  // the next line is double. An exponent with im = 0 has angle 0 and gives (b^re, 0).
  const auto m = std::pow(base, re);
  const auto angle = static_cast<float>(im * std::log(static_cast<double>(base)));
  return {m * std::cos(angle), m * std::sin(angle)};
}

// Only the value is truncated here: callers truncate the divisor and keep out 0 and not-a-number,
// for which fmod has no usable result. The remainder takes the sign of the value: 7.9 by 3 gives
// 1, −7.9 by 3 gives −1.
float Remainder(float value, float divisor) { return std::fmod(std::trunc(value), divisor); }

// Adapts a function on std::complex<float> to the (re, im) → Cmplx form that MapComplex is given
// elsewhere in this file. The array must already be complex; the macro at the end handles real
// arrays before it calls this.
template <typename F>
void ApplyComplexFunction(TArray& a, F f) {
  MapComplex(a, [f](float re, float im) {
    const std::complex<float> z = f(std::complex<float>(re, im));
    return Cmplx{z.real(), z.imag()};
  });
}

}  // namespace

// Compares element counts only, not widths and heights. A 4×2 and a 2×4 array therefore pass and
// are then combined in storage order. On a mismatch the user gets the message, and the operators
// that call this leave the array unchanged.
bool TArray::CheckSameCount(const TArray& b, const char* message) const {
  if (mCount == b.mCount) return true;
  PutMessage(message);
  return false;
}

// ---- Assignment -----------------------------------------------------------------------------------

TArray& TArray::operator=(float x) {
  // Blocks of elements on the machine's cores: a new array's pages are first touched here, and a
  // 4096² wave took a tenth of a second to fill on one core.
  numeric::ForEachBlock(mCount, kFillBlock, [&](long, long first, long last) {
    // The array keeps its type: a complex one gets (x, 0) in each element. Block limits count
    // elements, not floats, so the complex branch writes floats 2·first to 2·last − 1, and no two
    // tasks touch the same float.
    if (mIsComplex)
      for (long n = first; n < last; ++n) {
        mData[2 * n] = x;
        mData[2 * n + 1] = 0;
      }
    else
      std::fill(mData + first, mData + last, x);
  });
  return *this;
}

TArray& TArray::operator=(const Cmplx& c) {
  // Copied first because c may refer to a pair inside this array's own block, which the next line
  // can replace and the loop overwrites.
  const Cmplx value = c;
  // The old real values are not carried into the new block, since the loop below writes both parts
  // of every element.
  if (!mIsComplex) AdoptBlock(AllocateFloats(2 * mCount), true);
  for (long n = 0; n < mCount; ++n) {
    mData[2 * n] = value.re;
    mData[2 * n + 1] = value.im;
  }
  return *this;
}

TArray& TArray::operator=(const TArray& b) {
  if (this == &b) return *this;
  // The shape is not taken over: after a successful assignment this array still has its own width
  // and height, with b's elements in storage order.
  if (!CheckSameCount(b, "Trying to equate two different size 2D Arrays")) return *this;
  // A block of the right type is reused, the equal counts making it the right size too. Otherwise
  // the new block is adopted before the copy, because FloatCount() below depends on the element
  // type.
  if (mIsComplex != b.mIsComplex || mData == nullptr)
    AdoptBlock(AllocateFloats(b.FloatCount()), b.mIsComplex);
  if (b.mData != nullptr)
    std::memcpy(mData, b.mData, static_cast<std::size_t>(FloatCount()) * sizeof(float));
  // The statistics are copied, not recomputed, so they are exactly as current as those of b.
  mMean = b.mMean;
  mMin = b.mMin;
  mMax = b.mMax;
  mStdDev = b.mStdDev;
  mStorageMode = b.mStorageMode;
  return *this;
}

// ---- With a number --------------------------------------------------------------------------------

TArray& TArray::operator+=(float x) {
  if (x == 0) return *this;
  if (mIsComplex)
    CVectorScalarAdd(mData, x, mData, mCount);
  else
    VectorScalarAdd(mData, x, mData, mCount);
  return *this;
}

TArray& TArray::operator-=(float x) {
  if (x == 0) return *this;
  return *this += -x;
}

// A real factor scales both parts of a complex element alike, so one pass over all floats serves
// either type.
TArray& TArray::operator*=(float x) {
  VectorScalarMultiply(mData, x, mData, FloatCount());
  return *this;
}

// By the reciprocal, as a division by 0 gives: infinities of the values' signs, and not-a-number
// for 0.
TArray& TArray::operator/=(float x) { return *this *= 1.0f / x; }

TArray& TArray::operator%=(float x) {
  // The divisor is cut to a whole number first: 3.7 acts as 3, while 0.5 becomes 0 and leaves the
  // array as it is, without even truncating its values.
  const float n = std::trunc(x);
  if (n == 0 || std::isnan(n)) return *this;
  // Running to FloatCount() reduces the real and imaginary parts of a complex element
  // independently.
  for (long i = 0; i < FloatCount(); ++i) mData[i] = Remainder(mData[i], n);
  return *this;
}

// ---- With a complex number ------------------------------------------------------------------------

TArray& TArray::operator+=(const Cmplx& c) {
  // Must come before mData is read for the kernel call: a real array has only mCount floats, and
  // the kernel works on mCount pairs.
  MakeComplex();
  CVectorCScalarAdd(mData, c, mData, mCount);
  return *this;
}

TArray& TArray::operator-=(const Cmplx& c) {
  MakeComplex();
  CVectorCScalarSubtract(mData, c, mData, mCount);
  return *this;
}

TArray& TArray::operator*=(const Cmplx& c) {
  // For a real element the product is just (s.re·x, s.im·x), so it is written straight into
  // complex form: 3 times (2, −1) gives (6, −3). This saves widening the array first and then
  // doing a full complex multiplication.
  if (!mIsComplex) {
    const Cmplx s = c;
    float* block = AllocateFloats(2 * mCount);
    for (long n = 0; n < mCount; ++n) {
      block[2 * n] = s.re * mData[n];
      block[2 * n + 1] = s.im * mData[n];
    }
    // Adopted only after the loop, which still reads the old real values through mData.
    AdoptBlock(block, true);
    return *this;
  }
  CVectorCScalarMultiply(mData, c, mData, mCount);
  return *this;
}

TArray& TArray::operator/=(const Cmplx& c) {
  MakeComplex();
  CVectorCScalarDivide(mData, c, mData, mCount);
  return *this;
}

// ---- With an array --------------------------------------------------------------------------------

namespace {

// Kernels of one array operation for the four mixes of real and complex operands. realComplex
// writes the complex result of a real this and a complex b into a fresh block of 2·n floats.
struct ArrayKernels {
  // All four take the left operand, the right operand, the output and the number of elements, not
  // floats. The first three are called with the output equal to the left operand, so a kernel put
  // here must work in place.
  void (*realReal)(const float*, const float*, float*, long);
  void (*complexComplex)(const float*, const float*, float*, long);
  void (*complexReal)(const float*, const float*, float*, long);
  void (*realComplex)(const float* x, const float* z, float* out, long n);
};

// The caller must have compared the counts. Only a real a with a complex b needs new memory, as
// its result has twice the floats; the other mixes overwrite a. When a and b are the same array
// their types agree, and the kernel receives one pointer for both operands and the output.
void CombineArrays(TArray& a, const TArray& b, const ArrayKernels& k) {
  if (a.mIsComplex && b.mIsComplex) {
    k.complexComplex(a.mData, b.mData, a.mData, a.mCount);
  } else if (a.mIsComplex) {
    k.complexReal(a.mData, b.mData, a.mData, a.mCount);
  } else if (b.mIsComplex) {
    // The block object owns the memory until release() hands it to the array, which happens after
    // the kernel has finished reading a.mData.
    TFloatBlock block = MakeFloatBlock(2 * a.mCount);
    k.realComplex(a.mData, b.mData, block.get(), a.mCount);
    a.AdoptBlock(block.release(), true);
  } else {
    k.realReal(a.mData, b.mData, a.mData, a.mCount);
  }
}

// (x, 0) op z for a real x and a complex z.
template <typename F>
void RealWithComplex(const float* x, const float* z, float* out, long n, F f) {
  for (long i = 0; i < n; ++i) {
    const Cmplx r = f(x[i], z[2 * i], z[2 * i + 1]);
    out[2 * i] = r.re;
    out[2 * i + 1] = r.im;
  }
}

const ArrayKernels kAdd{
    VectorVectorAdd, CVectorCVectorAdd, CVectorRVectorAdd, [](const float* x, const float* z, float* out, long n) {
      RealWithComplex(x, z, out, n, [](float v, float re, float im) { return Cmplx{v + re, im}; });
    }};
// Subtraction does not commute, so the real-minus-complex case needs its own formula, which also
// negates the imaginary part: 5 − (2 + 3i) = 3 − 3i.
const ArrayKernels kSubtract{
    VectorVectorSubtract, CVectorCVectorSubtract, CVectorRVectorSubtract,
    [](const float* x, const float* z, float* out, long n) {
      RealWithComplex(x, z, out, n, [](float v, float re, float im) { return Cmplx{v - re, -im}; });
    }};
// Multiplication commutes, so the real-times-complex case reuses the complex-times-real kernel
// with its operands exchanged.
const ArrayKernels kMultiply{
    VectorVectorMultiply, CVectorCVectorMultiply, CVectorRVectorMultiply,
    [](const float* x, const float* z, float* out, long n) { CVectorRVectorMultiply(z, x, out, n); }};
// x / z is computed as x·conj(z) / |z|². For 10 / (3 + 4i), d = 25 and the result is (30/25,
// −40/25) = (1.2, −1.6). A zero z makes d = 0 and both parts not-a-number.
const ArrayKernels kDivide{
    VectorVectorDivide, CVectorCVectorDivide, CVectorRVectorDivide,
    [](const float* x, const float* z, float* out, long n) {
      RealWithComplex(x, z, out, n, [](float v, float re, float im) {
        const float d = re * re + im * im;
        return Cmplx{v * re / d, -v * im / d};
      });
    }};

}  // namespace

TArray& TArray::operator+=(const TArray& b) {
  if (CheckSameCount(b, "Trying to add two arrays of unequal size")) CombineArrays(*this, b, kAdd);
  return *this;
}

TArray& TArray::operator-=(const TArray& b) {
  if (CheckSameCount(b, "Trying to subtract two arrays of unequal size")) CombineArrays(*this, b, kSubtract);
  return *this;
}

TArray& TArray::operator*=(const TArray& b) {
  if (CheckSameCount(b, "Trying to multiply two arrays of unequal size")) CombineArrays(*this, b, kMultiply);
  return *this;
}

TArray& TArray::operator/=(const TArray& b) {
  if (CheckSameCount(b, "Trying to divide two arrays of unequal size")) CombineArrays(*this, b, kDivide);
  return *this;
}

TArray& TArray::operator%=(const TArray& b) {
  if (!CheckSameCount(b, "Trying to perform a modulus of two arrays of unequal size")) return *this;
  const long parts = mIsComplex ? 2 : 1;
  // Only the real part of a complex b acts as divisor; the stride of 2 steps over the imaginary
  // parts.
  const long divisorStride = b.mIsComplex ? 2 : 1;
  for (long n = 0; n < mCount; ++n) {
    const float d = std::trunc(b.mData[n * divisorStride]);
    // Such an element is skipped whole and keeps its fraction: 7.9 stays 7.9 against a divisor of
    // 0.5, but becomes 1 against 3.
    if (d == 0 || std::isnan(d)) continue;
    for (long p = 0; p < parts; ++p) mData[n * parts + p] = Remainder(mData[n * parts + p], d);
  }
  return *this;
}

TArray& TArray::operator^=(const TArray& b) {
  if (!CheckSameCount(b, "Trying to raise an array to the power of an array of unequal size"))
    return *this;
  // A zero base gives 0 whatever the exponent (its logarithm would make the angle undefined).
  if (!mIsComplex && !b.mIsComplex) {
    // A negative base with a fractional exponent has no real power and becomes not-a-number; the
    // array is not made complex for it.
    for (long n = 0; n < mCount; ++n)
      if (mData[n] != 0)
        mData[n] = static_cast<float>(std::pow(static_cast<double>(mData[n]), static_cast<double>(b.mData[n])));
    return *this;
  }
  // A real array gets here only when b is complex, so b cannot be this array in that case and its
  // layout does not change under the loop.
  MakeComplex();
  for (long n = 0; n < mCount; ++n) {
    const float re = mData[2 * n], im = mData[2 * n + 1];
    if (re == 0 && im == 0) continue;
    // Both parts of the exponent are read before the element is written, so z ^= z on one complex
    // array sees the old values.
    const float a = b.mIsComplex ? b.mData[2 * n] : b.mData[n];
    const float c = b.mIsComplex ? b.mData[2 * n + 1] : 0.0f;
    Cmplx z;
    // With a real exponent the factor e^(−θc) and the term c ln|z| drop out, leaving the plain
    // power.
    if (c == 0) {
      z = ComplexPower(re, im, a);
    } else {
      // z^w = exp(w ln z): |z|^a e^(−θc) (cos φ, sin φ), φ = c ln|z| + a θ.
      const auto r = static_cast<float>(ModulusOf(re, im));
      const double theta = AngleOf(re, im);
      // For i^i, r = 1, θ = π/2, a = 0 and c = 1: the magnitude is e^(−π/2) ≈ 0.2079 and the angle
      // ln 1 + 0 = 0, giving the real number 0.2079.
      const auto magnitude = static_cast<float>(std::pow(static_cast<double>(r), a) * std::exp(-theta * c));
      z = FromPolar(magnitude, std::log(static_cast<double>(r)) * c + theta * a);
    }
    mData[2 * n] = z.re;
    mData[2 * n + 1] = z.im;
  }
  return *this;
}

TArray& TArray::operator^=(float p) {
  if (mIsComplex)
    MapComplex(*this, [p](float re, float im) { return ComplexPower(re, im, p); });
  else
    MapReal(*this, [p](float v) {
      // A zero element stays 0 even for p = 0 or a negative p, where std::pow would give 1 or
      // infinity. The member pow() has no such exception.
      return v == 0 ? 0.0f : static_cast<float>(std::pow(static_cast<double>(v), static_cast<double>(p)));
    });
  return *this;
}

// ---- Element-wise functions -------------------------------------------------------------------------

void TArray::ceiling(float c) {
  // Limits values from above and does no rounding: ceiling(5) turns 7 into 5 and leaves 3.2.
  // Not-a-number fails the comparison and passes through. Complex elements have no order, so such
  // arrays are left alone, as in floor() and clip().
  if (!mIsComplex) MapReal(*this, [c](float v) { return v > c ? c : v; });
}

void TArray::floor(float f) {
  if (!mIsComplex) MapReal(*this, [f](float v) { return v < f ? f : v; });
}

void TArray::clip(float lo, float hi) {
  if (mIsComplex) return;
  MapReal(*this, [lo, hi](float v) {
    // The upper limit is applied first, so lo wins if the limits are crossed: with lo = 5 and hi =
    // 3 every number ends as 5.
    v = v > hi ? hi : v;
    return v < lo ? lo : v;
  });
}

// The kernel is given all floats, so the two parts of a complex element are treated separately; no
// modulus is formed and the array stays complex.
void TArray::abs() { AV_vabs(mData, FloatCount(), mData); }

void TArray::sq() {
  if (!mIsComplex) return AV_vsq(mData, mCount, mData);
  MapComplex(*this, [](float re, float im) {
    const float m = re * re + im * im;
    // Squaring the modulus and doubling the angle: for 1 + i, m = 2 and a = π/2, which gives (0,
    // 2) up to rounding.
    const auto a = static_cast<float>(2 * AngleOf(re, im));
    return Cmplx{m * std::cos(a), m * std::sin(a)};
  });
}

void TArray::sqrt() {
  if (!mIsComplex) return AV_vsqrt(mData, mCount, mData);
  MapComplex(*this, [](float re, float im) {
    const auto r = static_cast<float>(std::sqrt(ModulusOf(re, im)));
    // Half of an angle in [−π, π] lies in [−π/2, π/2], so the root found is the one with a
    // non-negative real part: −4 gives r = 2, h = π/2 and thus about 2i.
    const auto h = static_cast<float>(AngleOf(re, im) / 2);
    return Cmplx{r * std::cos(h), r * std::sin(h)};
  });
}

void TArray::pow(float p) {
  if (!mIsComplex) {
    MapReal(*this, [p](float v) {
      return static_cast<float>(std::pow(static_cast<double>(v), static_cast<double>(p)));
    });
    return;
  }
  MapComplex(*this, [p](float re, float im) {
    const auto m = static_cast<float>(std::pow(ModulusOf(re, im), static_cast<double>(p)));
    // The angle is rounded to float before the cosine and sine, whereas ComplexPower keeps it in
    // double. Results of pow() and ^= can therefore differ in the last digits.
    const auto phi = static_cast<float>(p * AngleOf(re, im));
    return Cmplx{m * std::cos(phi), m * std::sin(phi)};
  });
}

void TArray::pow2() {
  if (!mIsComplex) return MapReal(*this, [](float v) { return std::pow(2.0f, v); });
  MapComplex(*this, [](float re, float im) { return RealBasePower(2.0f, re, im); });
}

void TArray::pow10() {
  if (!mIsComplex) return MapReal(*this, [](float v) { return std::pow(10.0f, v); });
  MapComplex(*this, [](float re, float im) { return RealBasePower(10.0f, re, im); });
}

void TArray::exp() {
  if (!mIsComplex) return AV_vexp(mData, mCount, mData);
  MapComplex(*this, [](float re, float im) {
    const float m = std::exp(re);
    return Cmplx{m * std::cos(im), m * std::sin(im)};
  });
}

// The complex logarithms: log_b z = (ln|z| + iθ) / ln b, so the phase is divided by ln b too.
void TArray::log() {
  if (!mIsComplex) return AV_vlog(mData, mCount, mData);
  MapComplex(*this, [](float re, float im) {
    return Cmplx{static_cast<float>(std::log(ModulusOf(re, im))), static_cast<float>(AngleOf(re, im))};
  });
}

void TArray::log10() {
  if (!mIsComplex) return AV_vlog10(mData, mCount, mData);
  MapComplex(*this, [](float re, float im) {
    // For z = −10 this gives (1, π / 2.3026) = (1, 1.3644). A zero element gets a real part of
    // minus infinity.
    return Cmplx{static_cast<float>(std::log10(ModulusOf(re, im))),
                 static_cast<float>(AngleOf(re, im) / std::numbers::ln10)};
  });
}

void TArray::log2() {
  if (!mIsComplex) return AV_vlog2(mData, mCount, mData);
  MapComplex(*this, [](float re, float im) {
    return Cmplx{static_cast<float>(std::log(ModulusOf(re, im)) / std::numbers::ln2),
                 static_cast<float>(AngleOf(re, im) / std::numbers::ln2)};
  });
}

// A complex array becomes a real one holding the phases in radians. A real array is left as it is,
// not set to 0 or π.
void TArray::atan2() {
  if (!mIsComplex) return;
  MapComplexToReal(*this, [](float re, float im) { return static_cast<float>(AngleOf(re, im)); });
}

// The name serves both as the member and as the std function, so the two must be spelled alike.
// The std:: prefix is required: inside the member the bare name would find the member itself.
#define QRVS_ELEMENT_FUNCTION(name, kernel)                                             \
  void TArray::name() {                                                                 \
    if (!mIsComplex) return kernel(mData, mCount, mData);                               \
    ApplyComplexFunction(*this, [](std::complex<float> z) { return std::name(z); });    \
  }

// A real array stays real in all of these, even where the true result would be complex, as for
// asin of 2.
QRVS_ELEMENT_FUNCTION(sin, AV_vsin)
QRVS_ELEMENT_FUNCTION(cos, AV_vcos)
QRVS_ELEMENT_FUNCTION(tan, AV_vtan)
QRVS_ELEMENT_FUNCTION(asin, AV_vasin)
QRVS_ELEMENT_FUNCTION(acos, AV_vacos)
QRVS_ELEMENT_FUNCTION(atan, AV_vatan)
QRVS_ELEMENT_FUNCTION(sinh, AV_vsinh)
QRVS_ELEMENT_FUNCTION(cosh, AV_vcosh)
QRVS_ELEMENT_FUNCTION(tanh, AV_vtanh)
QRVS_ELEMENT_FUNCTION(asinh, AV_vasinh)
QRVS_ELEMENT_FUNCTION(acosh, AV_vacosh)
QRVS_ELEMENT_FUNCTION(atanh, AV_vatanh)

#undef QRVS_ELEMENT_FUNCTION
