#include "numeric/FloatBlock.h"
#include "numeric/FloatBlockAccounting.h"

#include "app/UserMessages.h"
#include "numeric/KeptWorkspaces.h"

#include <immintrin.h>
#include <sys/mman.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <new>

namespace {

constexpr std::align_val_t kAlignment{64};
// Larger requests (1 TiB) fail at once: no machine this runs on has that much memory, and sizes
// computed from damaged files must not reach the allocator as absurd numbers.
constexpr long kMaxFloats = 1L << 38;
// Each block is preceded by a header whose last bytes hold its size, so that its release can count
// it off. Large blocks (128 KB and more, where the allocator begins to map pages of their own) get
// a whole page of header, so that their data keep the offset within a page that the allocator
// gives: at 64 bytes further on, fileformats_bench's BM_ReadFloatTiff, a copy out of a mapped file,
// ran 5-8 % slower.
constexpr std::size_t kSmallHeader = static_cast<std::size_t>(kAlignment);
constexpr std::size_t kPageHeader = 4096;
constexpr std::size_t kPageHeaderFrom = std::size_t{128} << 10;

std::size_t HeaderBytes(std::size_t bytes) { return bytes >= kPageHeaderFrom ? kPageHeader : kSmallHeader; }

std::atomic<std::uint64_t> gBytesHeld{0};
std::atomic<std::uint64_t> gBytesCeiling{0};

}  // namespace

float* AllocateFloats(long n) {
  if (n < 0 || n > kMaxFloats) throw TOutOfMemory();
  const std::size_t bytes = static_cast<std::size_t>(n) * sizeof(float);
  for (int attempt = 0;; ++attempt) {
    // Counted before it is made, so that a block past the ceiling is never made at all.
    const std::uint64_t held = gBytesHeld.fetch_add(bytes) + bytes;
    const std::uint64_t ceiling = gBytesCeiling.load();
    if (ceiling == 0 || held <= ceiling) {
      const std::size_t header = HeaderBytes(bytes);
      if (auto* base = static_cast<std::uint8_t*>(::operator new(bytes + header, kAlignment, std::nothrow))) {
        std::memcpy(base + header - sizeof bytes, &bytes, sizeof bytes);
        PreferHugePages(base + header, bytes);
        return reinterpret_cast<float*>(base + header);
      }
    }
    gBytesHeld.fetch_sub(bytes);
    // Work blocks kept for later calls give way before a computation is refused for memory.
    if (attempt > 0 || numeric::ReleaseKeptWorkspaces() == 0) throw TOutOfMemory();
  }
}

void FreeFloats(float* block) {
  if (block == nullptr) return;
  auto* start = reinterpret_cast<std::uint8_t*>(block);
  std::size_t bytes = 0;
  std::memcpy(&bytes, start - sizeof bytes, sizeof bytes);
  gBytesHeld.fetch_sub(bytes);
  ::operator delete(start - HeaderBytes(bytes), kAlignment);
}

std::uint64_t FloatBytesHeld() { return gBytesHeld.load(); }

std::uint64_t SetFloatBytesCeiling(std::uint64_t ceiling) { return gBytesCeiling.exchange(ceiling); }

void CopyRealsAsComplex(const float* values, long n, float* pairs) {
  // Four values at a time: two stores of whole pairs where single floats took eight.
  const __m128 zero = _mm_setzero_ps();
  long i = 0;
  for (; i + 4 <= n; i += 4) {
    const __m128 v = _mm_loadu_ps(values + i);
    _mm_storeu_ps(pairs + 2 * i, _mm_unpacklo_ps(v, zero));
    _mm_storeu_ps(pairs + 2 * i + 4, _mm_unpackhi_ps(v, zero));
  }
  for (; i < n; ++i) {
    pairs[2 * i] = values[i];
    pairs[2 * i + 1] = 0;
  }
}

float* ComplexBlockOfReals(const float* values, long n) {
  float* block = AllocateFloats(2 * n);
  CopyRealsAsComplex(values, n, block);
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
  // NOLINTNEXTLINE(performance-no-int-to-ptr): the page-aligned start inside the block, as madvise takes it
  if (last > first) (void)madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#else
  (void)block;
  (void)bytes;
#endif
}

