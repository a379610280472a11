// Cost of the back-propagation of a 256² wave into 256 sections (two 256³ volumes) against the
// 256 inverse 256² transforms it needs through kept plans, and of the 3-D maxima search of the
// resulting modulus volume.

#include <benchmark/benchmark.h>

#include "AlternatingRatio.h"
#include "image/TImage.h"
#include "image/TImage3D.h"
#include "numeric/ParallelBlocks.h"
#include "numeric/TArray.h"
#include "numeric/TFftPlan.h"
#include "propagation/TBackPropagatedVolumes.h"
#include "propagation/ThreeDMaxima.h"

#include <sys/resource.h>

#include <cmath>
#include <thread>
#include <vector>

namespace {

constexpr long kSize = 256;

long MinorFaults() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_minflt;
}

std::unique_ptr<TImage> Wave(long size) {
  auto wave = std::make_unique<TImage>(size, size, nullptr, 90.0f, ImageDataType::kComplex32);
  for (long y = 0; y < size; ++y)
    for (long x = 0; x < size; ++x) {
      const double phi = 0.6 * std::exp(-(std::pow(double(x % 32) - 16, 2) + std::pow(double(y % 32) - 16, 2)) / 4.0);
      wave->Pixels()[2 * (x + size * y)] = float(std::cos(phi));
      wave->Pixels()[2 * (x + size * y) + 1] = float(std::sin(phi));
    }
  return wave;
}

// The volumes of a wave of size² over `sections` Å of focus in that many sections (256 of 256²
// unless told).
void Configure(TBackPropagatedVolumes& v, long size = kSize, long sections = kSize) {
  v.mExitWave = Wave(size);
  v.mSections = sections;
  v.mF0 = 0;
  v.mF1 = -float(sections);
  v.mDx = v.mDy = 0.2f;
  v.mVoltage = 300;
}

void BM_InverseTransforms256(benchmark::State& state) {
  std::vector<float> data(static_cast<std::size_t>(2 * kSize * kSize), 0.5f);
  TFftPlan::Transform(data.data(), FftShape{kSize, kSize, 1}, FftDirection::kInverse);
  for (auto _ : state)
    for (long k = 0; k < kSize; ++k) TFftPlan::Transform(data.data(), FftShape{kSize, kSize, 1}, FftDirection::kInverse);
}
// CPU columns are the whole process's: run pinned to a core or two (taskset) they compare the
// work of the sections with that of their transforms.
BENCHMARK(BM_InverseTransforms256)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

// A propagation over the volumes of the one before, as when the user propagates again; the first,
// which also has the volumes' fresh pages cleared, is not timed. minor_faults counts the page
// faults of one such call (the default allocator's fresh memory). Arguments: wave size, sections.
void BM_PropagateWave(benchmark::State& state) {
  TBackPropagatedVolumes v;
  Configure(v, state.range(0), state.range(1));
  v.PropagateWave(false);
  const long faults = MinorFaults();
  for (auto _ : state) benchmark::DoNotOptimize(v.PropagateWave(false));
  state.counters["minor_faults"] = benchmark::Counter(double(MinorFaults() - faults), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_PropagateWave)
    ->Args({kSize, kSize})
    ->Args({1024, 32})
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

// The search's settings for the propagated volumes, on all cores.
TPlaneMaximaSettings SearchSettings(const TBackPropagatedVolumes& v) {
  TPlaneMaximaSettings s;
  s.minValue = v.mLowerThreshold;
  s.maxValue = v.mUpperThreshold;
  s.sx = s.sy = 0.2f;
  s.sz = v.mDz;
  s.xyBorder = 2;
  return s;
}

// The window's search on all cores (argument 0), on one thread (1, every step on the calling
// thread) and on two (2): the efficiency is t(1) / (cores · t(all)); the CPU column is the whole
// process's.
void BM_MaximaSearch256Cubed(benchmark::State& state) {
  TBackPropagatedVolumes v;
  Configure(v);
  v.PropagateWave(false);
  TPlaneMaximaSettings s = SearchSettings(v);
  s.threads = int(state.range(0));
  const long faults = MinorFaults();
  for (auto _ : state) benchmark::DoNotOptimize(PlaneMaximaSearch(*v.mModulus, s));
  state.counters["minor_faults"] = benchmark::Counter(double(MinorFaults() - faults), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_MaximaSearch256Cubed)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

// The same efficiency with the two searches timed in turns (AlternatingRatio.h): the time of one
// thread moved by half from run to run on a virtual machine, where the search on all cores
// moved by a tenth. Counter "efficiency": t(1) / (cores · t(all)), the median round's.
//
// The cores of a virtual machine slow down when all of them are busy (shared caches, memory and
// the host's own threads): one-thread searches run side by side, one on each core with nothing
// shared between them, each took 1.2 to 1.8 times as long as one alone. That is the most any
// parallel search could give on the machine, and counter "machine_efficiency" sets the search on
// all cores against it: t(side by side) / (cores · t(all)), timed in turns likewise (aim 0.9), and
// "side_by_side_slowdown" gives t(side by side) / t(1) from the two medians.
void BM_MaximaSearchEfficiency(benchmark::State& state) {
  TBackPropagatedVolumes v;
  Configure(v);
  v.PropagateWave(false);
  TPlaneMaximaSettings s = SearchSettings(v);
  TPlaneMaximaSettings one = s;
  one.threads = 1;
  const long cores = numeric::UsableCores();
  const auto all = [&] { benchmark::DoNotOptimize(PlaneMaximaSearch(*v.mModulus, s)); };
  const auto sideBySide = [&] {
    std::vector<std::thread> threads;
    for (long k = 0; k < cores; ++k)
      threads.emplace_back([&] { benchmark::DoNotOptimize(PlaneMaximaSearch(*v.mModulus, one)); });
    for (std::thread& thread : threads) thread.join();
  };
  double allOverOne = 0, allOverSideBySide = 0;
  for (auto _ : state) {
    allOverOne = AlternatingRatio(
        all, [&] { benchmark::DoNotOptimize(PlaneMaximaSearch(*v.mModulus, one)); }, 3.0);
    allOverSideBySide = AlternatingRatio(all, sideBySide, 3.0);
  }
  state.counters["cores"] = double(cores);
  state.counters["efficiency"] = 1.0 / (double(cores) * allOverOne);
  state.counters["machine_efficiency"] = 1.0 / (double(cores) * allOverSideBySide);
  state.counters["side_by_side_slowdown"] = allOverOne / allOverSideBySide;
}
BENCHMARK(BM_MaximaSearchEfficiency)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
