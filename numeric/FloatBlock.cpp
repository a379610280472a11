#include "numeric/FloatBlock.h"

#include "app/UserMessages.h"
#include "numeric/KeptWorkspaces.h"

#include <sys/mman.h>

#include <cstdint>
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
  // Work blocks kept for later calls give way before a computation is refused for memory.
  if (block == nullptr && numeric::ReleaseKeptWorkspaces() > 0)
    block = ::operator new(static_cast<std::size_t>(n) * sizeof(float), kAlignment, std::nothrow);
  if (block == nullptr) throw TOutOfMemory();
  PreferHugePages(block, static_cast<std::size_t>(n) * sizeof(float));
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

// Large blocks (images of a few thousand pixels a side and more) ask the kernel for 2 MB pages
// before they are first touched: one fault per 2 MB instead of one per 4 KB page, which is most of
// the cost of filling new memory. Only a hint; the values are the same either way.
void PreferHugePages(void* block, std::size_t bytes) {
#ifdef MADV_HUGEPAGE
  constexpr std::uintptr_t kHuge = std::uintptr_t{1} << 21;
  if (bytes < 4 * kHuge) return;
  const auto begin = reinterpret_cast<std::uintptr_t>(block);
  const std::uintptr_t first = (begin + kHuge - 1) & ~(kHuge - 1);
  const std::uintptr_t last = (begin + bytes) & ~(kHuge - 1);
  if (last > first) (void)madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#else
  (void)block;
  (void)bytes;
#endif
}

