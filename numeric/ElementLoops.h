#pragma once
// Element loops shared by the array's own source files (not for other code).

#include "numeric/FloatBlock.h"
#include "numeric/TArray.h"

#include <cmath>

// The modulus of (re, im): the sum of squares in single precision, the root in double.
inline double ModulusOf(float re, float im) { return std::sqrt(static_cast<double>(re * re + im * im)); }

// f(re, im) of every complex element into a new real block that replaces the data.
template <typename F>
void MapComplexToReal(TArray& a, F f) {
  float* block = AllocateFloats(a.mCount);
  for (long n = 0; n < a.mCount; ++n) block[n] = f(a.mData[2 * n], a.mData[2 * n + 1]);
  a.AdoptBlock(block, false);
}

// f(re, im) → (re', im') on every complex element in place; f returns a Cmplx.
template <typename F>
void MapComplex(TArray& a, F f) {
  for (long n = 0; n < a.mCount; ++n) {
    const Cmplx z = f(a.mData[2 * n], a.mData[2 * n + 1]);
    a.mData[2 * n] = z.re;
    a.mData[2 * n + 1] = z.im;
  }
}

// f(value) on every float of a real array in place.
template <typename F>
void MapReal(TArray& a, F f) {
  for (long n = 0; n < a.mCount; ++n) a.mData[n] = f(a.mData[n]);
}
