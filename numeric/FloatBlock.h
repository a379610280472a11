#pragma once
// Storage for the element blocks of arrays: 64-byte aligned (the transforms' SIMD code needs 16;
// 64 keeps every block on a cache line and lets one kept FFTW plan serve every array of a size).
// A failed allocation throws TOutOfMemory.

#include <cstddef>
#include <memory>
#include <new>
#include <utility>
#include <vector>

// Blocks of 8 MB and more are asked to be backed by huge pages (see PreferHugePages).
float* AllocateFloats(long n);
void FreeFloats(float* block);

struct TFloatBlockDeleter {
  void operator()(float* block) const { FreeFloats(block); }
};
using TFloatBlock = std::unique_ptr<float[], TFloatBlockDeleter>;

// An owned block of n floats, uninitialised.
inline TFloatBlock MakeFloatBlock(long n) { return TFloatBlock(AllocateFloats(n)); }

// An allocator for float vectors that large results are written into by parallel passes: their
// storage comes from AllocateFloats (huge pages for large blocks), and resize leaves new elements
// uninitialised, so that each page is first touched by the thread that fills it rather than
// zeroed on the calling thread first.
template <class T>
struct TFloatBlockAllocator {
  static_assert(sizeof(T) % sizeof(float) == 0);
  using value_type = T;
  TFloatBlockAllocator() = default;
  template <class U>
  TFloatBlockAllocator(const TFloatBlockAllocator<U>&) {}
  T* allocate(std::size_t n) {
    // T may be float itself, which the sizeof check takes for a pointer division.
    constexpr std::size_t kFloatsPerElement = sizeof(T) / sizeof(float);  // NOLINT(bugprone-sizeof-expression)
    return reinterpret_cast<T*>(AllocateFloats(static_cast<long>(n * kFloatsPerElement)));
  }
  void deallocate(T* block, std::size_t) { FreeFloats(reinterpret_cast<float*>(block)); }
  template <class U>
  void construct(U* element) {
    ::new (static_cast<void*>(element)) U;
  }
  template <class U, class... Args>
  void construct(U* element, Args&&... args) {
    ::new (static_cast<void*>(element)) U(std::forward<Args>(args)...);
  }
  template <class U>
  bool operator==(const TFloatBlockAllocator<U>&) const {
    return true;
  }
};
using TFloatVector = std::vector<float, TFloatBlockAllocator<float>>;

// A new block of n complex elements (v, 0) made from n real values.
float* ComplexBlockOfReals(const float* values, long n);
// Writes n complex elements (v, 0) of n real values into pairs (2n floats), the values' bits
// as they are.
void CopyRealsAsComplex(const float* values, long n, float* pairs);
// A new block of the real parts of n complex elements.
float* RealBlockOfComplex(const float* pairs, long n);

// Asks the kernel to back the whole 2 MB pages inside a large block (8 MB and more) that is about
// to be filled with huge pages: one fault per 2 MB instead of one per 4 KB page, which is most of
// the cost of filling new memory. Only a hint; the values are the same either way.
void PreferHugePages(void* block, std::size_t bytes);
