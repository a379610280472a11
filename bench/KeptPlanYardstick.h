#pragma once
// The honest yardstick of the benchmarks that set work against transforms: a transform through
// the program's own kept plan for the shape (measured when first made, as every transform of that
// shape in the program is), the making of the plan not timed. Both sides of a ratio then run the
// one plan the process holds for the shape, whatever its measuring happened to find, so the ratio
// shows what the program adds around the transforms and not which of two plans measured faster.

#include "numeric/FloatBlock.h"
#include "numeric/ParallelBlocks.h"
#include "numeric/TFftPlan.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

// The program's kept plan of the shape and direction for blocks aligned as its arrays are (every
// block of MakeFloatBlock), made now if the program has not made it yet; null when none can be
// made. Executing it on a block is the bare transform that the program's own transforms of that
// shape run: for every volume, and for planes the program transforms whole (up to 2048²).
inline const TFftPlan* KeptPlan(const FftShape& shape, FftDirection direction) {
  return TFftPlan::Get(shape, direction, true);
}

// The bare round trip the program's transforms of a shape run: its kept forward and inverse plans
// executed in place on a block of its own, allocated as the program's arrays are, then, for a
// normalised inverse, the 1/(element count) scaling as a plain loop.
class TKeptPlanRoundTrip {
public:
  TKeptPlanRoundTrip(const FftShape& shape, bool normalise)
      : mForward(KeptPlan(shape, FftDirection::kForward)), mInverse(KeptPlan(shape, FftDirection::kInverse)),
        mFloats(2 * shape.width * shape.height * shape.depth), mBlock(MakeFloatBlock(mFloats)),
        mScale(normalise ? 1.0f / static_cast<float>(mFloats / 2) : 1.0f) {}

  // False when a plan could not be made.
  bool Made() const { return mForward != nullptr && mInverse != nullptr; }
  float* Data() const { return mBlock.get(); }
  long FloatCount() const { return mFloats; }

  void operator()() const {
    float* const data = mBlock.get();
    const long floats = mFloats;
    const float scale = mScale;
    mForward->Execute(data);
    mInverse->Execute(data);
    if (scale != 1.0f)
      for (long i = 0; i < floats; ++i) data[i] *= scale;
  }

private:
  const TFftPlan* mForward;
  const TFftPlan* mInverse;
  long mFloats;
  TFloatBlock mBlock;
  float mScale;
};

// A benchmark's loop of the bare round trip; an error when no plan could be made.
inline void TimeKeptPlanRoundTrip(benchmark::State& state, const TKeptPlanRoundTrip& bare) {
  if (!bare.Made()) {
    state.SkipWithError("no plan of this size");
    return;
  }
  for (auto _ : state) {
    bare();
    benchmark::DoNotOptimize(bare.Data());
  }
}

// One transform of the shape in place on a block of its own through the program's kept plans, on
// one thread (the program shares a large plane's transform out over the cores; the yardstick is
// one core's transform). Its making and the plan's are not timed by the callers.
class TOneThreadTransform {
public:
  TOneThreadTransform(const FftShape& shape, FftDirection direction)
      : mShape(shape), mDirection(direction), mBlock(MakeFloatBlock(2 * shape.width * shape.height * shape.depth)) {
    const long count = shape.width * shape.height * shape.depth;
    for (long i = 0; i < count; ++i) mBlock[2 * i] = std::sin(0.001f * static_cast<float>(i)), mBlock[2 * i + 1] = 0;
    (*this)();  // makes the plan
  }
  void operator()() const {
    numeric::RunOnOneThread([&] { TFftPlan::Transform(mBlock.get(), mShape, mDirection); });
  }

private:
  FftShape mShape;
  FftDirection mDirection;
  TFloatBlock mBlock;
};

// The median time [s] of `runs` transforms of the shape in place on one block (one thread).
inline double KeptPlanSeconds(const FftShape& shape, FftDirection direction, int runs = 5) {
  const TOneThreadTransform transform(shape, direction);
  std::vector<double> times;
  for (int k = 0; k < runs; ++k) {
    const auto t0 = std::chrono::steady_clock::now();
    transform();
    times.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}
