#pragma once
// Storage for the element blocks of arrays: 64-byte aligned (the transforms' SIMD code needs 16;
// 64 keeps every block on a cache line and lets one kept FFTW plan serve every array of a size).
// A failed allocation throws TOutOfMemory.

#include <memory>

float* AllocateFloats(long n);
void FreeFloats(float* block);

struct TFloatBlockDeleter {
  void operator()(float* block) const { FreeFloats(block); }
};
using TFloatBlock = std::unique_ptr<float[], TFloatBlockDeleter>;

// An owned block of n floats, uninitialised.
inline TFloatBlock MakeFloatBlock(long n) { return TFloatBlock(AllocateFloats(n)); }

// A new block of n complex elements (v, 0) made from n real values.
float* ComplexBlockOfReals(const float* values, long n);
// A new block of the real parts of n complex elements.
float* RealBlockOfComplex(const float* pairs, long n);
