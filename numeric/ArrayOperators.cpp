/*
 * These operators and functions return a new array and leave their arguments unchanged. Nearly all
 * copy the array operand, run TArray's own in-place operation on the copy and return it: Combine
 * does this for two arrays, Apply for one array with a number or a function. A number minus an
 * array and a number divided by an array are computed element by element instead. MakeCosISin goes
 * its own way and builds a complex array from scratch.
 */
#include "numeric/ArrayOperators.h"

#include "numeric/ElementLoops.h"
#include "numeric/VectorKernels.h"

#include <cmath>

namespace {

// A copy of a with no computed statistics and storage mode 0, for results made from it.
TArray FreshCopy(const TArray& a) {
  TArray r(a);
  // Statistics copied from a would describe a's values, not those of the result.
  r.ResetStatistics();
  r.mStorageMode = kRealSpaceStorage;
  return r;
}

template <typename Op>
TArray Combine(const TArray& a, const TArray& b, Op op) {
  // Only the element counts are compared, not the shapes: 4 x 6 and 6 x 4 both hold 24 and go on
  // to op. On a mismatch the caller gets a's values, still with a's statistics and storage mode,
  // since nothing was computed.
  if (a.mCount != b.mCount) {
    TArray copy(a);
    op(copy, b);  // reports the mismatch and leaves the copy as it is
    return copy;
  }
  TArray r = FreshCopy(a);
  op(r, b);
  return r;
}

template <typename Op>
TArray Apply(const TArray& a, Op op) {
  TArray r = FreshCopy(a);
  op(r);
  return r;
}

}  // namespace

TArray operator+(const TArray& a, const TArray& b) {
  return Combine(a, b, [](TArray& r, const TArray& s) { r += s; });
}
TArray operator-(const TArray& a, const TArray& b) {
  return Combine(a, b, [](TArray& r, const TArray& s) { r -= s; });
}
TArray operator*(const TArray& a, const TArray& b) {
  return Combine(a, b, [](TArray& r, const TArray& s) { r *= s; });
}
TArray operator/(const TArray& a, const TArray& b) {
  return Combine(a, b, [](TArray& r, const TArray& s) { r /= s; });
}

TArray operator*(const TArray& a, float x) { return Apply(a, [x](TArray& r) { r *= x; }); }
TArray operator*(float x, const TArray& a) { return a * x; }
// Multiplies by the reciprocal, so the last digit may differ from a true division of each element,
// for example with x = 3, whose reciprocal is rounded.
TArray operator/(const TArray& a, float x) { return a * (1.0f / x); }
TArray operator+(const TArray& a, float x) { return Apply(a, [x](TArray& r) { r += x; }); }
TArray operator+(float x, const TArray& a) { return a + x; }
TArray operator-(const TArray& a, float x) { return Apply(a, [x](TArray& r) { r -= x; }); }

// The order matters here, so this can't be passed on to a - x. The imaginary part changes sign
// too: 5 - (2 + 3i) gives 3 - 3i.
TArray operator-(float x, const TArray& a) {
  return Apply(a, [x](TArray& r) {
    if (r.mIsComplex)
      MapComplex(r, [x](float re, float im) { return Cmplx{x - re, -im}; });
    else
      MapReal(r, [x](float v) { return x - v; });
  });
}

TArray operator/(float x, const TArray& a) {
  return Apply(a, [x](TArray& r) {
    if (r.mIsComplex)
      MapComplex(r, [x](float re, float im) {
        // Division by a complex number through its conjugate: for x = 10 and the element 3 + 4i, d
        // is 25 and the result 1.2 - 1.6i. Zero elements are not singled out: for a nonzero x the
        // real branch gives an infinity, this one NaN.
        const float d = re * re + im * im;
        return Cmplx{x * re / d, -x * im / d};
      });
    else
      MapReal(r, [x](float v) { return x / v; });
  });
}

// In C++ ^ binds more loosely than + and *, so a * b ^ 2.0f means (a * b) ^ 2.0f; write
// parentheses around the power.
TArray operator^(const TArray& a, float p) { return Apply(a, [p](TArray& r) { r ^= p; }); }

// Capturing c by reference is enough, because Apply runs the operation before it returns.
TArray operator*(const TArray& a, const Cmplx& c) { return Apply(a, [&c](TArray& r) { r *= c; }); }
TArray operator*(const Cmplx& c, const TArray& a) { return a * c; }
TArray operator/(const TArray& a, const Cmplx& c) { return Apply(a, [&c](TArray& r) { r /= c; }); }
TArray operator+(const TArray& a, const Cmplx& c) { return Apply(a, [&c](TArray& r) { r += c; }); }
TArray operator+(const Cmplx& c, const TArray& a) { return a + c; }
TArray operator-(const TArray& a, const Cmplx& c) { return Apply(a, [&c](TArray& r) { r -= c; }); }

TArray operator-(const Cmplx& c, const TArray& a) {
  return Apply(a, [&c](TArray& r) {
    // Must come first: a real array has no room for the imaginary part that c brings in. For c = 5
    // + 1i the element 2 + 3i becomes 3 - 2i.
    r.MakeComplex();
    const Cmplx s = c;
    MapComplex(r, [s](float re, float im) { return Cmplx{s.re - re, s.im - im}; });
  });
}

// Computes exp(i z) for each element z. A real z gives a pure phase factor of modulus 1; for a
// complex z the imaginary part y damps it by exp(-y), so z = 0 + 0.693i gives about 0.5. Unlike
// the results of the helpers above, this one keeps a's storage mode.
TArray MakeCosISin(const TArray& a) {
  TArray r(a.mWidth, a.mHeight, kComplexArray);
  r.mStorageMode = a.mStorageMode;
  // n counts elements, not floats: complex data lie as pairs, real part at 2n and imaginary part
  // at 2n + 1, while real data take one float each.
  for (long n = 0; n < a.mCount; ++n) {
    const float x = a.mIsComplex ? a.mData[2 * n] : a.mData[n];
    const float damping = a.mIsComplex ? std::exp(-a.mData[2 * n + 1]) : 1.0f;
    r.mData[2 * n] = std::cos(x) * damping;
    r.mData[2 * n + 1] = std::sin(x) * damping;
  }
  return r;
}

namespace numeric {

// Each function calls the TArray member of the same name on a fresh copy. The namespace keeps them
// apart from the <cmath> functions with these names.
TArray log(const TArray& a) { return Apply(a, [](TArray& r) { r.log(); }); }
TArray log10(const TArray& a) { return Apply(a, [](TArray& r) { r.log10(); }); }
TArray sqrt(const TArray& a) { return Apply(a, [](TArray& r) { r.sqrt(); }); }
TArray sq(const TArray& a) { return Apply(a, [](TArray& r) { r.sq(); }); }
TArray exp(const TArray& a) { return Apply(a, [](TArray& r) { r.exp(); }); }
TArray pow(const TArray& a, float p) { return Apply(a, [p](TArray& r) { r.pow(p); }); }
TArray sin(const TArray& a) { return Apply(a, [](TArray& r) { r.sin(); }); }
TArray cos(const TArray& a) { return Apply(a, [](TArray& r) { r.cos(); }); }
TArray tan(const TArray& a) { return Apply(a, [](TArray& r) { r.tan(); }); }
TArray asin(const TArray& a) { return Apply(a, [](TArray& r) { r.asin(); }); }
TArray acos(const TArray& a) { return Apply(a, [](TArray& r) { r.acos(); }); }
TArray atan(const TArray& a) { return Apply(a, [](TArray& r) { r.atan(); }); }
TArray sinh(const TArray& a) { return Apply(a, [](TArray& r) { r.sinh(); }); }
TArray cosh(const TArray& a) { return Apply(a, [](TArray& r) { r.cosh(); }); }
TArray tanh(const TArray& a) { return Apply(a, [](TArray& r) { r.tanh(); }); }
TArray asinh(const TArray& a) { return Apply(a, [](TArray& r) { r.asinh(); }); }
TArray acosh(const TArray& a) { return Apply(a, [](TArray& r) { r.acosh(); }); }
TArray atanh(const TArray& a) { return Apply(a, [](TArray& r) { r.atanh(); }); }

}  // namespace numeric
