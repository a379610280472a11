/*
 * Detection runs once, on the first query, and an atomic switch read at every query can replace
 * its answer with no features at all.
 */
#include "numeric/CpuFeatures.h"

#include <atomic>

namespace numeric {
namespace {

TCpuFeatures Detected() {
  // Where the guard below fails, all three flags keep their false defaults and kernels take their
  // portable forms.
  TCpuFeatures features;
#if defined(__GNUC__) && defined(__x86_64__)
  __builtin_cpu_init();
  features.avx = __builtin_cpu_supports("avx");
  features.avx2 = __builtin_cpu_supports("avx2");
  features.fma = __builtin_cpu_supports("fma");
#endif
  return features;
}

std::atomic<bool> gPortableForced{false};

}  // namespace

TCpuFeatures KernelCpuFeatures() {
  static const TCpuFeatures detected = Detected();
  if (gPortableForced.load(std::memory_order_relaxed)) return {};
  return detected;
}

bool ForcePortableKernels(bool force) { return gPortableForced.exchange(force); }

}  // namespace numeric
