#pragma once
// The processor features the wide kernels may use: the processor is asked once per process, and
// every kernel takes its answer from here. A kernel's wide form and its portable form give the
// same floats (or stay within the bound its header states), so tests can force the portable
// form and compare.

namespace numeric {

struct TCpuFeatures {
  bool avx = false;
  bool avx2 = false;
  bool fma = false;
};

// The features the kernels may use now: the processor's, or none while the portable forms are
// forced. Cheap enough to ask per row.
TCpuFeatures KernelCpuFeatures();

// From now on every kernel takes its portable form (true) or what the processor offers (false);
// returns the setting before. For tests comparing the two forms; not for use while kernels run
// on other threads.
bool ForcePortableKernels(bool force);

}  // namespace numeric
