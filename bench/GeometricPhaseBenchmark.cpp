// Geometric phase analysis of a 4096² lattice image against one 4096² complex inverse FFTW 3
// transform of a kept plan in the same run: the phase image of one reflection should cost at most
// 2.5 transforms, unwrapping the wrapped phase at most one, and the strain maps with the default
// outputs (exx', exy', eyy', e1, e2) at most four. The pixel passes and the program's transforms
// run on all cores (numeric::ForEachBlock); the counter "threads" gives their number, the
// yardstick runs on one thread. `worst_vs_ifft` sets the slowest run against the transform timed
// once; `vs_ifft`, the figure the aims are held to, is the median of the two timed in turns
// (AlternatingRatio.h), which a busy machine moves far less.

#include <benchmark/benchmark.h>

#include "AlternatingRatio.h"
#include "KeptPlanYardstick.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <numbers>
#include "numeric/ParallelBlocks.h"
#include <vector>

#include "gpa/GeometricPhase.h"
#include "image/PhaseUnwrapping.h"

namespace {

constexpr long kSize = 4096;
constexpr float kG = 512;  // both reflections 512 spectrum pixels from the centre (period 8)

double KeptInverseFftSeconds() {
  static const double seconds = KeptPlanSeconds({kSize, kSize}, FftDirection::kInverse);
  return seconds;
}

// A lattice of period 8 along x and y under a small homogeneous strain.
const TFloatVector& Transform() {
  static const TFloatVector transform = [] {
    std::vector<float> image(static_cast<std::size_t>(kSize * kSize));
    const double twoPi = 2 * std::numbers::pi;
    for (long y = 0; y < kSize; ++y)
      for (long x = 0; x < kSize; ++x)
        image[static_cast<std::size_t>(y * kSize + x)] =
            static_cast<float>(std::cos(twoPi * x * (1 - 1e-3) / 8) + std::cos(twoPi * y * (1 + 5e-4) / 8));
    return gpa::ForwardTransform(image.data(), kSize, kSize);
  }();
  return transform;
}

TFloatVector Phase(float gx, float gy) {
  TCalculateGeometricPhaseData options;
  options.maskRadius = kG / 2;
  return gpa::CalculatePhaseImages(Transform(), kSize, kSize, kSize / 2 + gx, kSize / 2 + gy, 1, options)->phase;
}

// `prepare` runs untimed before each run of the work (a fresh copy of its input).
template <class Work, class Prepare>
void Report(benchmark::State& state, double worst, Work&& work, Prepare&& prepare) {
  state.counters["worst_vs_ifft"] = worst / KeptInverseFftSeconds();
  state.counters["threads"] = static_cast<double>(numeric::UsableCores());
  const TOneThreadTransform inverse({kSize, kSize}, FftDirection::kInverse);
  state.counters["vs_ifft"] = AlternatingRatio(work, inverse, prepare, 3.0);
}

void BM_KeptInverseFft(benchmark::State& state) {
  for (auto _ : state) state.SetIterationTime(KeptInverseFftSeconds());
  state.counters["seconds"] = KeptInverseFftSeconds();
}

void BM_PhaseImage(benchmark::State& state) {
  Phase(kG, 0);  // the inverse plan is made once, on first use, and kept
  double worst = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    TFloatVector p = Phase(kG, 0);
    const double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    benchmark::DoNotOptimize(p.data());
    state.SetIterationTime(t);
    worst = std::max(worst, t);
  }
  Report(
      state, worst, [] { benchmark::DoNotOptimize(Phase(kG, 0).data()); }, [] {});
}

void BM_Unwrapping(benchmark::State& state) {
  const TFloatVector wrapped = Phase(kG, 0);
  double worst = 0;
  for (auto _ : state) {
    TFloatVector p = wrapped;
    const auto t0 = std::chrono::steady_clock::now();
    UnwrapPhasePlane(p.data(), kSize, kSize, kSize / 2, kSize / 2, 0.4f, true);
    const double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    benchmark::DoNotOptimize(p.data());
    state.SetIterationTime(t);
    worst = std::max(worst, t);
  }
  TFloatVector p = wrapped;
  Report(
      state, worst, [&] { UnwrapPhasePlane(p.data(), kSize, kSize, kSize / 2, kSize / 2, 0.4f, true); },
      [&] { p = wrapped; });
}

void BM_Strain(benchmark::State& state) {
  const TFloatVector p1 = Phase(kG, 0), p2 = Phase(0, kG);
  const double f = kG / kSize;
  double worst = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    auto s = gpa::CalculateStrain(p1.data(), p2.data(), kSize, kSize, f, 0, 0, f, 1.0, 0.0,
                                  TCalculateGeometricPhaseStrainData{});
    const double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    benchmark::DoNotOptimize(s->e1.data());
    state.SetIterationTime(t);
    worst = std::max(worst, t);
  }
  Report(
      state, worst,
      [&] {
        auto s = gpa::CalculateStrain(p1.data(), p2.data(), kSize, kSize, f, 0, 0, f, 1.0, 0.0,
                                      TCalculateGeometricPhaseStrainData{});
        benchmark::DoNotOptimize(s->e1.data());
      },
      [] {});
}

BENCHMARK(BM_KeptInverseFft)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PhaseImage)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Unwrapping)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Strain)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
