#pragma once
// The honest yardstick of the benchmarks that set work against transforms: a transform through
// the program's own kept plan for the shape (measured when first made, as every transform of that
// shape in the program is), the making of the plan not timed.

#include "numeric/FloatBlock.h"
#include "numeric/TFftPlan.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

// The median time [s] of `runs` transforms of the shape in place on one block (one thread).
inline double KeptPlanSeconds(const FftShape& shape, FftDirection direction, int runs = 5) {
  const long count = shape.width * shape.height * shape.depth;
  TFloatBlock data = MakeFloatBlock(2 * count);
  for (long i = 0; i < count; ++i) data[2 * i] = std::sin(0.001f * static_cast<float>(i)), data[2 * i + 1] = 0;
  TFftPlan::Transform(data.get(), shape, direction);  // makes the plan
  std::vector<double> times;
  for (int k = 0; k < runs; ++k) {
    const auto t0 = std::chrono::steady_clock::now();
    TFftPlan::Transform(data.get(), shape, direction);
    times.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}
