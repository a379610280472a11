// Cost of the volume's Fourier transforms and layout moves: a normalised forward and inverse
// round trip of an n³ complex volume through TArray3D::FFT and IFFT (the kept plans of TFftPlan)
// against the same kept plans executed bare, then the 1/n³ scaling, on a block allocated as the
// volume's is, which the array path should match within 1.2 times; and the move of a 256³ complex
// volume from centred to Fourier order against a plain copy of its block, within 3 times. The
// plans' making is not timed, and both sides run the one plan this process holds for the size:
// the ratio is what the volume adds around its transforms, not which of two separately measured
// plans happened to run faster. The round trip also reports the ratio of the two timed in turns
// (AlternatingRatio.h), which holds steadier on a shared machine than the ratio of the two
// benchmarks' times. From 256² × 128 on a volume is transformed in passes over the pool's cores:
// BM_VolumeRoundTripAllCores times its round trip on every core the process may use against the
// same on one thread (`all_over_one`, aim 0.5 on four cores: run pinned with taskset), and the one
// thread's against the whole volume's kept plans executed bare (`one_thread_vs_kept_plans`, aim
// 1: the passes must cost no more than the whole plan on a core).

#include "AlternatingRatio.h"
#include "KeptPlanYardstick.h"
#include "numeric/ParallelBlocks.h"
#include "numeric/TArray3D.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstddef>
#include <cstring>
#include <utility>
#include <vector>

namespace {

void FillVolume(float* data, long floats) {
  for (long i = 0; i < floats; ++i) data[i] = std::sin(0.001f * static_cast<float>(i));
}

// The bare round trip of the size, its block filled as the volume's.
TKeptPlanRoundTrip BareRoundTrip(long n) {
  TKeptPlanRoundTrip bare({n, n, n}, true);
  FillVolume(bare.Data(), bare.FloatCount());
  return bare;
}

// The normalised round trip of a volume, filled first.
auto FilledRoundTrip(TArray3D& a) {
  FillVolume(a.mData, a.FloatCount());
  return [&a] {
    a.FFT();
    a.IFFT(true, true);
    benchmark::DoNotOptimize(a.mData);
  };
}

// Also reports `vs_kept_plans`: the round trip's time over the bare one's, the two timed in turns.
void BM_VolumeRoundTrip(benchmark::State& state) {
  const long n = state.range(0);
  TArray3D a(n, n, n, kComplexArray);
  const auto roundTrip = FilledRoundTrip(a);
  roundTrip();  // plans are made on first use, outside the timing
  for (auto _ : state) roundTrip();
  const TKeptPlanRoundTrip bare = BareRoundTrip(n);
  if (bare.Made()) state.counters["vs_kept_plans"] = AlternatingRatio(roundTrip, bare);
}

void BM_VolumeRoundTripAllCores(benchmark::State& state) {
  const long n = state.range(0);
  const long depth = state.range(1);
  TArray3D a(n, n, depth, kComplexArray);
  const auto all = FilledRoundTrip(a);
  const auto one = [&] { numeric::RunOnOneThread(all); };
  all();
  for (auto _ : state) all();
  state.counters["cores"] = double(numeric::UsableCores());
  state.counters["all_over_one"] = AlternatingRatio(all, one);
  TKeptPlanRoundTrip bare({n, n, depth}, true);
  FillVolume(bare.Data(), bare.FloatCount());
  if (bare.Made()) state.counters["one_thread_vs_kept_plans"] = AlternatingRatio(one, bare);
}

void BM_BareFftw3VolumeRoundTrip(benchmark::State& state) {
  TimeKeptPlanRoundTrip(state, BareRoundTrip(state.range(0)));
}

void BM_VolumeToFourierOrder(benchmark::State& state) {
  const long n = state.range(0);
  TArray3D a(n, n, n, kComplexArray);
  FillVolume(a.mData, a.FloatCount());
  for (auto _ : state) {
    a.mStorageMode = kRealSpaceStorage;
    a.ConvertToReciprocalSpaceStorage();
    benchmark::DoNotOptimize(a.mData);
  }
}

void BM_VolumeBlockCopy(benchmark::State& state) {
  const long n = state.range(0);
  TArray3D a(n, n, n, kComplexArray);
  FillVolume(a.mData, a.FloatCount());
  std::vector<float> copy(static_cast<std::size_t>(a.FloatCount()));
  for (auto _ : state) {
    std::memcpy(copy.data(), a.mData, copy.size() * sizeof(float));
    benchmark::DoNotOptimize(copy.data());
  }
}

const bool gVolumeBenchmarksRegistered = [] {
  for (long n : {128L, 256L}) {
    benchmark::RegisterBenchmark("BM_VolumeRoundTrip", BM_VolumeRoundTrip)->Arg(n)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_BareFftw3VolumeRoundTrip", BM_BareFftw3VolumeRoundTrip)
        ->Arg(n)
        ->Unit(benchmark::kMillisecond);
  }
  // 128³ runs its whole plan on the calling thread (1 on any number of cores); the others go in
  // passes.
  for (const auto& [n, depth] : {std::pair{128L, 128L}, std::pair{256L, 128L}, std::pair{256L, 256L},
                                 std::pair{512L, 64L}, std::pair{1024L, 16L}})
    benchmark::RegisterBenchmark("BM_VolumeRoundTripAllCores", BM_VolumeRoundTripAllCores)
        ->Args({n, depth})
        ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("BM_VolumeToFourierOrder", BM_VolumeToFourierOrder)->Arg(256)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("BM_VolumeBlockCopy", BM_VolumeBlockCopy)->Arg(256)->Unit(benchmark::kMillisecond);
  return true;
}();

}  // namespace
