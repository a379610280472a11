#pragma once
// Storage for the element blocks of arrays: 64-byte aligned (the transforms' SIMD code needs 16;
// 64 keeps every block on a cache line and lets one kept FFTW plan serve every array of a size).
// A failed allocation throws TOutOfMemory.

#include <cstddef>
#include <memory>

// Blocks of 8 MB and more are asked to be backed by huge pages (see PreferHugePages).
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

// Asks the kernel to back the whole 2 MB pages inside a large block (8 MB and more) that is about
// to be filled with huge pages: one fault per 2 MB instead of one per 4 KB page, which is most of
// the cost of filling new memory. Only a hint; the values are the same either way.
void PreferHugePages(void* block, std::size_t bytes);
