// Cost of one multislice slice step (grating ×, forward transform, propagator ×, inverse
// transform through the kept plans) against its two transforms executed bare, at 512² and 1024²,
// on one thread (and at 2048² on all cores): the step should cost at most 1.3 times the two transforms. The yardstick runs the
// program's own kept plans of the size (the very plans the step runs in this process, their making
// not timed) on a block allocated as the wave's is, so the ratio is what the step adds around its
// transforms, not which of two separately measured plans happened to run faster; the step also
// reports the ratio of the two timed in turns (AlternatingRatio.h), which holds steadier on a
// shared machine than the ratio of the two benchmarks' times. Then one whole run of silicon [110]: a 8 × 11 supercell sampled 512², 100 slices,
// 3 thicknesses × 5 foci, imaged with the linear and with the non-linear lens.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <vector>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <utility>
#include <unistd.h>

#include "AlternatingRatio.h"
#include "KeptPlanYardstick.h"
#include "SiliconSupercell.h"
#include "numeric/ParallelBlocks.h"
#include "numeric/TArray.h"
#include "multislice/MultisliceStep.h"
#include "multislice/TSimulation.h"

namespace {

void FillWave(float* data, long floats) {
  for (long i = 0; i < floats; ++i) data[i] = 1.0f + 0.01f * std::sin(0.001f * static_cast<float>(i));
}

// The step's two transforms executed bare, on a block filled as the wave is.
TKeptPlanRoundTrip BareTransforms(long n) {
  TKeptPlanRoundTrip bare({n, n}, false);
  FillWave(bare.Data(), bare.FloatCount());
  return bare;
}

// A slice step of an n² wave, as a run steps its slices: the propagator made ready once.
struct TSliceStepCase {
  TArray wave, grating, propagator;
  std::optional<TFilterKernel> prepared;

  explicit TSliceStepCase(long n)
      : wave(n, n, kComplexArray), grating(n, n, kComplexArray), propagator(n, n, kComplexArray) {
    FillWave(wave.mData, wave.FloatCount());
    FillWave(grating.mData, grating.FloatCount());
    FillPhaseGrating(grating, {}, 0.001);
    TPropagatorRequest request;
    request.gMax = 10, request.wavelength = 0.025, request.sliceThickness = 2;
    FillPropagator(propagator, {0.05, 0.05, 0}, request);
    prepared = PreparedPropagator(propagator);
  }
  void Step() {
    MultisliceStep(wave, grating, propagator, {}, prepared ? &*prepared : nullptr);
    benchmark::DoNotOptimize(wave.mData);
  }
  // `count` steps, each but the last joined to the next when `joined`, as a run's slices whose
  // waves are not written.
  void Steps(int count, bool joined) {
    const TFilterKernel* kernel = prepared ? &*prepared : nullptr;
    bool begun = false;
    for (int k = 0; k < count; ++k) {
      const TArray* next = joined && k + 1 < count ? &grating : nullptr;
      MultisliceStep(wave, grating, propagator, {}, kernel, {begun, next});
      begun = next != nullptr;
    }
    benchmark::DoNotOptimize(wave.mData);
  }
};

// The step on one thread, or (allCores) on every core the process may use, against its two
// transforms run bare on one thread: `vs_kept_plans` is the step's time over the bare transforms',
// the two timed in turns; on all cores `vs_kept_plans_per_core`, that over the cores.
void RunSliceStep(benchmark::State& state, bool allCores) {
  const long n = state.range(0);
  TSliceStepCase slice(n);
  const auto step = [&] {
    const auto once = [&] { slice.Step(); };
    allCores ? once() : numeric::RunOnOneThread(once);
  };
  step();  // plans are made on first use, outside the timing
  for (auto _ : state) step();
  const TKeptPlanRoundTrip bare = BareTransforms(n);
  if (!bare.Made()) return;
  const double cores = double(numeric::UsableCores());
  if (allCores) {
    state.counters["cores"] = cores;
    state.counters["vs_kept_plans_per_core"] = AlternatingRatio(step, bare) * cores;
  } else {
    state.counters["vs_kept_plans"] = AlternatingRatio(step, bare);
  }
}

void BM_SliceStep(benchmark::State& state) { RunSliceStep(state, false); }

// Run pinned to four cores (taskset) for the aim of 1.6 at 2048².
void BM_SliceStepAllCores(benchmark::State& state) { RunSliceStep(state, true); }

// One slice step on every core the process may use against the same step on one thread, timed in
// turns (`all_over_one`); `one_thread_ms` one step on one thread.
void BM_SliceStepAllOverOne(benchmark::State& state) {
  TSliceStepCase slice(state.range(0));
  const auto all = [&] { slice.Step(); };
  const auto one = [&] { numeric::RunOnOneThread(all); };
  all();
  for (auto _ : state) all();
  state.counters["all_over_one"] = AlternatingRatio(all, one);
  state.counters["one_thread_ms"] = 1000 * alternating::Seconds(one);
}

// Eight slice steps joined (each ending with the next one's grating product and row transforms)
// against the same eight apart, timed in turns on every core the process may use
// (`joined_over_apart`) and on one thread (`joined_over_apart_one_thread`); `all_over_one` the
// joined steps on every core over the same on one thread.
void BM_JoinedSliceSteps(benchmark::State& state) {
  TSliceStepCase slice(state.range(0));
  if (!SlicesJoin(slice.wave, slice.prepared ? &*slice.prepared : nullptr)) {
    state.SkipWithError("the slices of this size are not joined");
    return;
  }
  constexpr int kSteps = 8;
  const auto joined = [&] { slice.Steps(kSteps, true); };
  const auto apart = [&] { slice.Steps(kSteps, false); };
  const auto joinedOne = [&] { numeric::RunOnOneThread(joined); };
  const auto apartOne = [&] { numeric::RunOnOneThread(apart); };
  joined();
  for (auto _ : state) joined();
  state.counters["joined_over_apart"] = AlternatingRatio(joined, apart);
  state.counters["joined_over_apart_one_thread"] = AlternatingRatio(joinedOne, apartOne);
  state.counters["all_over_one"] = AlternatingRatio(joined, joinedOne);
}

void BM_TwoKeptFftw3Transforms(benchmark::State& state) {
  TimeKeptPlanRoundTrip(state, BareTransforms(state.range(0)));
}

// The processor time of all the process's threads [s].
double ProcessSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
}

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

void BM_Silicon110Run(benchmark::State& state) {
  const auto folder = std::filesystem::temp_directory_path() / ("qrvs-multislice-bench-" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  TSimulationMicroscope m;
  m.SetVoltage(200);
  m.aberrations.csA = 1.2e7f;
  m.focusSpread = 30;
  m.convergenceRad = 0.0003f;
  m.outerAperture = 0.6f;
  m.focusStart = -800, m.focusEnd = 0, m.focusStep = 200;
  for (auto _ : state) {
    TSimulation sim(SiliconSupercell(8, 11, 3.0f, 100), m, folder / "si110.at");
    auto t0 = std::chrono::steady_clock::now();
    const bool potential = sim.CalculatePotential(false);
    const double tPotential = Seconds(t0);
    t0 = std::chrono::steady_clock::now();
    const bool waves = sim.CalculateExitWaveFunctions(false);
    const double tWaves = Seconds(t0);
    sim.mLinearImaging = true;
    t0 = std::chrono::steady_clock::now();
    const bool linear = sim.CalculateImages(false);
    const double tLinear = Seconds(t0);
    sim.mLinearImaging = false;
    t0 = std::chrono::steady_clock::now();
    const bool nonLinear = sim.CalculateImages(false);
    const double tNonLinear = Seconds(t0);
    state.counters["nx"] = double(sim.mNx);
    state.counters["ny"] = double(sim.mNy);
    state.counters["slices"] = sim.mNumSlices;
    state.counters["images"] = double(sim.mNumThickness * sim.mNumFocus);
    state.counters["potential_s"] = tPotential;
    state.counters["exit_waves_s"] = tWaves;
    state.counters["linear_images_s"] = tLinear;
    state.counters["nonlinear_images_s"] = tNonLinear;
    if (!(potential && waves && linear && nonLinear)) state.SkipWithError("a step of the run failed");
  }
  std::filesystem::remove_all(folder);
}

// The exit waves of a silicon [110] supercell of n² (the potential made first, untimed), on every
// core the process may use against the same run on one thread: `all_over_one` is the first time
// over the second, timed in turns, and `efficiency` one over that ratio and the cores. Run pinned
// to four cores (taskset): the aims are 0.35 from 1024² on, 1.05 at 256² and 512². The second
// argument is the number of slices: 2048² and 4096² run both a short cell, whose three records and
// the work file's durable close weigh a fifth of the run on four cores, and a thick cell of 100
// slices, the shape of a microscopist's run.
void BM_ExitWavesAllCores(benchmark::State& state) {
  struct TCase {
    long n;
    int na, nb;
    float gMax;
    int slices;
  };
  static constexpr TCase kCases[] = {{256, 4, 6, 3.0f, 100},
                                     {512, 8, 11, 3.0f, 100},
                                     {1024, 16, 22, 3.0f, 100},
                                     {2048, 32, 44, 3.0f, 20},
                                     {2048, 32, 44, 3.0f, 100},
                                     {4096, 64, 88, 3.0f, 10},
                                     {4096, 64, 88, 3.0f, 100}};
  const TCase* c = nullptr;
  for (const TCase& k : kCases)
    if (k.n == state.range(0) && k.slices == state.range(1)) c = &k;
  const auto folder = std::filesystem::temp_directory_path() / ("qrvs-exitwave-bench-" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  TSimulationMicroscope m;
  m.SetVoltage(200);
  TSimulation sim(SiliconSupercell(c->na, c->nb, c->gMax, c->slices), m, folder / "si110.at");
  bool ok = sim.CalculatePotential(false);
  const auto all = [&] { ok = sim.CalculateExitWaveFunctions(false) && ok; };
  const auto one = [&] { numeric::RunOnOneThread(all); };
  all();
  for (auto _ : state) all();
  const double cores = double(numeric::UsableCores());
  const double ratio = AlternatingRatio(all, one, 0.0);
  // Then the processor time of all the process's threads, in three more rounds: on a machine whose
  // other work takes the cores from ours, it shows the work the shared-out run adds (1 when it
  // adds none), where the wall time shows only what the machine let it gain.
  std::vector<double> cpuRatios;
  for (int round = 0; round < 3; ++round) {
    double c0 = ProcessSeconds();
    all();
    const double cpuAll = ProcessSeconds() - c0;
    c0 = ProcessSeconds();
    one();
    cpuRatios.push_back(cpuAll / (ProcessSeconds() - c0));
  }
  std::sort(cpuRatios.begin(), cpuRatios.end());
  state.counters["cpu_all_over_one"] = cpuRatios[1];
  state.counters["nx"] = double(sim.mNx);
  state.counters["ny"] = double(sim.mNy);
  state.counters["slices"] = sim.mNumSlices;
  state.counters["cores"] = cores;
  state.counters["all_over_one"] = ratio;
  state.counters["efficiency"] = 1.0 / (ratio * cores);
  if (!ok) state.SkipWithError("a step of the run failed");
  std::filesystem::remove_all(folder);
}

const bool gMultisliceRegistered = [] {
  for (long n : {512L, 1024L}) {
    benchmark::RegisterBenchmark("BM_SliceStep", BM_SliceStep)->Arg(n)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_TwoKeptFftw3Transforms", BM_TwoKeptFftw3Transforms)->Arg(n)->Unit(benchmark::kMillisecond);
  }
  benchmark::RegisterBenchmark("BM_Silicon110Run", BM_Silicon110Run)->Iterations(1)->Unit(benchmark::kSecond);
  benchmark::RegisterBenchmark("BM_SliceStepAllCores", BM_SliceStepAllCores)->Arg(2048)->Unit(benchmark::kMillisecond);
  for (long n : {1024L, 2048L, 4096L})
    benchmark::RegisterBenchmark("BM_SliceStepAllOverOne", BM_SliceStepAllOverOne)
        ->Arg(n)
        ->Unit(benchmark::kMillisecond);
  for (long n : {1024L, 2048L, 4096L})
    benchmark::RegisterBenchmark("BM_JoinedSliceSteps", BM_JoinedSliceSteps)
        ->Arg(n)
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
  for (const auto& [n, slices] : {std::pair{256L, 100L}, {512L, 100L}, {1024L, 100L}, {2048L, 20L},
                                   {2048L, 100L}, {4096L, 10L}, {4096L, 100L}})
    benchmark::RegisterBenchmark("BM_ExitWavesAllCores", BM_ExitWavesAllCores)
        ->Args({n, slices})
        ->Iterations(1)
        ->Unit(benchmark::kSecond);
  return true;
}();

}  // namespace
