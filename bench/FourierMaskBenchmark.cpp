// The factor arrays of the five Fourier masks on a 4096² transform (FFT order, the order the
// image window filters in) against one 4096² complex FFTW 3 transform of a kept plan on the same
// machine in the same run: each mask should cost at most half the transform. The masks run on
// all cores (numeric::ForEachBlock); the transform runs on one thread. `worst_vs_fft` sets the
// slowest mask against the transform timed once; `vs_fft`, the figure the aim is held to, is the
// median of the two timed in turns (AlternatingRatio.h), which a busy machine moves far less.

#include <benchmark/benchmark.h>

#include "AlternatingRatio.h"
#include "KeptPlanYardstick.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "image/FourierMaskArrays.h"

namespace {

constexpr long kSize = 4096;

// The median time [s] of one kept-plan transform of kSize², measured once.
double KeptFftSeconds() {
  static const double seconds = KeptPlanSeconds({kSize, kSize}, FftDirection::kForward);
  return seconds;
}

void BM_KeptFft(benchmark::State& state) {
  for (auto _ : state) state.SetIterationTime(KeptFftSeconds());
  state.counters["seconds"] = KeptFftSeconds();
}

void RunMask(benchmark::State& state, const std::function<TArray(const MaskGrid&)>& make) {
  const MaskGrid grid{kSize, kSize, true};
  const double fft = KeptFftSeconds();
  double worst = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    TArray mask = make(grid);
    const double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    benchmark::DoNotOptimize(mask.mData);
    state.SetIterationTime(t);
    worst = std::max(worst, t);
  }
  state.counters["worst_vs_fft"] = worst / fft;
  const TOneThreadTransform transform({kSize, kSize}, FftDirection::kForward);
  const double inTurns = AlternatingRatio(
      [&] {
        TArray mask = make(grid);
        benchmark::DoNotOptimize(mask.mData);
      },
      transform, 3.0);
  state.counters["vs_fft"] = inTurns;
  if (inTurns > 0.5)
    state.SkipWithError(("the mask took " + std::to_string(inTurns) + " of a transform, more than half").c_str());
}

const bool gFourierMaskRegistered = [] {
  benchmark::RegisterBenchmark("BM_KeptFft4096", BM_KeptFft)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
  const std::vector<std::pair<std::string, std::function<TArray(const MaskGrid&)>>> masks = {
      {"spot", [](const MaskGrid& g) { return SpotMaskArray(g, kPassMask, 5, {160, -220}, 40, false); }},
      {"circle", [](const MaskGrid& g) { return CircleMaskArray(g, kPassMask, 5, 512, 1024); }},
      {"lattice", [](const MaskGrid& g) { return LatticeMaskArray(g, kPassMask, 5, {100, 12}, {-9, 90}, 12); }},
      {"line", [](const MaskGrid& g) { return LineMaskArray(g, kPassMask, {1024, -512}, {-91.6f, -183.2f}, 4, 3); }},
      {"wedge", [](const MaskGrid& g) { return WedgeMaskArray(g, kPassMask, {1024, -512}, {512, -1024}); }},
  };
  for (const auto& [name, make] : masks)
    benchmark::RegisterBenchmark(("BM_Mask/" + name).c_str(), [make](benchmark::State& s) { RunMask(s, make); })
        ->UseManualTime()
        ->Iterations(5)
        ->Unit(benchmark::kMillisecond);
  return true;
}();

}  // namespace

BENCHMARK_MAIN();
