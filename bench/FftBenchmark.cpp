// Cost of the array's Fourier transforms against the bare transforms they run: a normalised
// forward and inverse round trip of a W × H complex array, for powers of two and for the other
// sizes camera frames and probes come in (500², 1000², 1536², 720 × 576). The array path
// (TArray::FFT and TArray::IFFT through the kept plans) should cost at most 1.2 times the bare
// execution at 500² and above. The yardstick executes the program's own kept plans of the size
// (the very plans the array's transforms run in this process, their making not timed) on a block
// allocated as the array's is, then scales by 1/(W·H): the ratio is what the array adds around the
// transforms, not which of two separately measured plans happened to run faster. Each size runs
// through the array first, then bare, so that the two stand side by side in the output; the array's
// also reports the ratio of the two timed in turns (AlternatingRatio.h), which holds steadier on a
// shared machine than the ratio of the two benchmarks' times.

#include "AlternatingRatio.h"
#include "KeptPlanYardstick.h"
#include "numeric/TArray.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

void Fill(float* data, long floats) {
  for (long i = 0; i < floats; ++i) data[i] = std::sin(0.001f * static_cast<float>(i));
}

// The bare round trip of the size, its block filled as the array's.
TKeptPlanRoundTrip BareRoundTrip(long width, long height) {
  TKeptPlanRoundTrip bare({width, height}, true);
  Fill(bare.Data(), bare.FloatCount());
  return bare;
}

// Also reports `vs_kept_plans`: the round trip's time over the bare one's, the two timed in turns.
void BM_ArrayRoundTrip(benchmark::State& state) {
  const long width = state.range(0), height = state.range(1);
  TArray a(width, height, kComplexArray);
  Fill(a.mData, a.FloatCount());
  const auto roundTrip = [&a] {
    a.FFT();
    a.IFFT(true, true);
    benchmark::DoNotOptimize(a.mData);
  };
  roundTrip();  // plans are made on first use, outside the timing
  for (auto _ : state) roundTrip();
  state.SetItemsProcessed(state.iterations());
  const TKeptPlanRoundTrip bare = BareRoundTrip(width, height);
  if (bare.Made()) state.counters["vs_kept_plans"] = AlternatingRatio(roundTrip, bare);
}

void BM_BareFftw3RoundTrip(benchmark::State& state) {
  TimeKeptPlanRoundTrip(state, BareRoundTrip(state.range(0), state.range(1)));
  state.SetItemsProcessed(state.iterations());
}

// Registers both measurements of every size, the array's first.
const bool gRegistered = [] {
  const long sizes[][2] = {{256, 256},   {512, 512},   {1024, 1024}, {2048, 2048},
                           {500, 500},   {1000, 1000}, {1536, 1536}, {720, 576}};
  for (const auto& s : sizes) {
    benchmark::RegisterBenchmark("BM_ArrayRoundTrip", BM_ArrayRoundTrip)
        ->Args({s[0], s[1]})
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_BareFftw3RoundTrip", BM_BareFftw3RoundTrip)
        ->Args({s[0], s[1]})
        ->Unit(benchmark::kMillisecond);
  }
  return true;
}();

}  // namespace
