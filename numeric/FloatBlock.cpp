#include "numeric/FloatBlock.h"

#include "app/UserMessages.h"

#include <new>

namespace {

constexpr std::align_val_t kAlignment{64};
// Larger requests (1 TiB) fail at once: no machine this runs on has that much memory, and sizes
// computed from damaged files must not reach the allocator as absurd numbers.
constexpr long kMaxFloats = 1L << 38;

}  // namespace

float* AllocateFloats(long n) {
  if (n < 0 || n > kMaxFloats) throw TOutOfMemory();
  void* block = ::operator new(static_cast<std::size_t>(n) * sizeof(float), kAlignment, std::nothrow);
  if (block == nullptr) throw TOutOfMemory();
  return static_cast<float*>(block);
}

void FreeFloats(float* block) {
  if (block != nullptr) ::operator delete(block, kAlignment);
}

float* ComplexBlockOfReals(const float* values, long n) {
  float* block = AllocateFloats(2 * n);
  for (long i = 0; i < n; ++i) {
    block[2 * i] = values[i];
    block[2 * i + 1] = 0;
  }
  return block;
}

float* RealBlockOfComplex(const float* pairs, long n) {
  float* block = AllocateFloats(n);
  for (long i = 0; i < n; ++i) block[i] = pairs[2 * i];
  return block;
}
