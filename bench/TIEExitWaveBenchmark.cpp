// The refinement of the transport-of-intensity exit wave over 10 images of 512² (a sweep visits
// 18 waves), on all cores and on one thread, against the two bare FFTW transforms per visited
// wave; the Schiske filter of 20 images of 1024², against its 21 bare
// transforms. Targets: 1.5 and 1.3 times the bare transforms, which run through the program's own
// kept (measured) plans. The filter is also set against its 21 complex transforms on all cores
// and on one thread, and against the real-to-half-spectrum transforms it runs. A whole warm call
// of the refinement, and of the filter with its alignment check, counts its minor page faults.

#include "app/UserMessages.h"
#include "numeric/FloatBlock.h"
#include "numeric/ParallelBlocks.h"
#include "numeric/TArray.h"
#include "numeric/TFftPlan.h"
#include "reconstruction/ShiskeFilter.h"
#include "reconstruction/TIEExitWave.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <vector>

namespace {

float Noise(long i, int k) {
  std::uint32_t h = static_cast<std::uint32_t>(i + 7 * k) * 0x9E3779B1u;
  h ^= h >> 15;
  return 1.0f + static_cast<float>(h >> 20) / 8192.0f;
}

// The processor time of the whole process so far [s].
double ProcessorSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
}

long MinorFaults() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_minflt;
}

void Quiet() { InstallMessageSinks({[](std::string_view) {}, [](std::string_view) {}, [](std::string_view) {}, [] {}}); }

std::vector<TArray> Series(long side, int n, bool complex) {
  std::vector<TArray> images;
  for (int k = 0; k < n; ++k) {
    TArray a(side, side);
    for (long i = 0; i < side * side; ++i) a.mData[i] = Noise(i, k);
    images.push_back(complex ? TArray::ComplexCopy(a) : std::move(a));
  }
  return images;
}

// `transforms` forward transforms of side² through the program's kept plan (made before the
// timing), on one thread.
void BareTransforms(benchmark::State& state, long side, int transforms) {
  TFloatBlock data = MakeFloatBlock(2 * side * side);
  for (long i = 0; i < side * side; ++i) data[2 * i] = Noise(i, 0), data[2 * i + 1] = 0;
  const FftShape shape{side, side};
  TFftPlan::Transform(data.get(), shape, FftDirection::kForward);
  for (auto _ : state) {
    for (int k = 0; k < transforms; ++k) TFftPlan::Transform(data.get(), shape, FftDirection::kForward);
    benchmark::DoNotOptimize(data[0]);
  }
}

constexpr long kSweepSide = 512;
constexpr int kSweepImages = 10;

// The refinement's series: 10 images of 512² at foci from −200 Å in steps of 40 Å, 0.2 Å pixels,
// an aperture of 2 Å⁻¹. Made with one call of the refinement, which measures the transform
// plans of this size (kept) and leaves its work arrays kept.
struct TSweepCase {
  std::vector<TArray> intensities = Series(kSweepSide, kSweepImages, false);
  std::vector<float> focus;
  TTIEImaging imaging;
  TSweepCase() {
    Quiet();
    for (int k = 0; k < kSweepImages; ++k) focus.push_back(-200.0f + 40.0f * float(k));
    imaging.sampling = 0.2f;
    imaging.aperture = 2.0f;
    std::vector<TArray> waves = Series(kSweepSide, kSweepImages, true);
    ComputeOptimumImageWaves(intensities, waves, focus, imaging, 1);
  }
};

// Each iteration refines fresh starting waves with four sweeps and times the second and third
// (from the end of the first to the end of the third, so that the set-up is left out), then
// times the bare transforms of one sweep right after, so that both meet the same load: two per
// visited wave (18), forward and inverse, through the program's kept plans on one thread.
// Counters: the mean sweep and its bare transforms [ms] and their ratio, in wall time and in the
// process's processor time (which a loaded machine's waits for a core leave out).
void RefinementSweep(benchmark::State& state, bool oneThread) {
  const TSweepCase sweep;
  const std::vector<TArray>& intensities = sweep.intensities;
  const std::vector<float>& focus = sweep.focus;
  const TTIEImaging& imaging = sweep.imaging;
  const FftShape shape{kSweepSide, kSweepSide};
  TFloatBlock data = MakeFloatBlock(2 * kSweepSide * kSweepSide);
  for (long i = 0; i < kSweepSide * kSweepSide; ++i) data[2 * i] = Noise(i, 0), data[2 * i + 1] = 0;
  using Clock = std::chrono::steady_clock;
  double sweeps = 0, transforms = 0, sweepsCpu = 0, transformsCpu = 0;
  long count = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::vector<TArray> waves = Series(kSweepSide, kSweepImages, true);
    state.ResumeTiming();
    Clock::time_point first, third;
    double firstCpu = 0, thirdCpu = 0;
    const auto refine = [&] {
      ComputeOptimumImageWaves(intensities, waves, focus, imaging, 4, {}, [&](int sweep, const std::vector<TArray>&) {
        if (sweep == 1) first = Clock::now(), firstCpu = ProcessorSeconds();
        if (sweep == 3) third = Clock::now(), thirdCpu = ProcessorSeconds();
      });
    };
    if (oneThread)
      numeric::RunOnOneThread(refine);
    else
      refine();
    const Clock::time_point start = Clock::now();
    const double startCpu = ProcessorSeconds();
    for (int k = 0; k < kSweepImages - 1; ++k)
      for (const FftDirection direction : {FftDirection::kInverse, FftDirection::kForward, FftDirection::kInverse,
                                           FftDirection::kForward})
        TFftPlan::Transform(data.get(), shape, direction);
    transforms += std::chrono::duration<double>(Clock::now() - start).count();
    transformsCpu += ProcessorSeconds() - startCpu;
    sweeps += std::chrono::duration<double>(third - first).count() / 2;
    sweepsCpu += (thirdCpu - firstCpu) / 2;
    ++count;
    benchmark::DoNotOptimize(data[0]);
  }
  state.counters["sweep_ms"] = 1e3 * sweeps / double(count);
  state.counters["transforms_ms"] = 1e3 * transforms / double(count);
  state.counters["ratio"] = sweeps / transforms;
  state.counters["cpu_ratio"] = sweepsCpu / transformsCpu;
}

// One whole warm call of one sweep, set-up included, with the minor page faults it takes (no aim:
// the count shows what a call takes fresh from the kernel beyond the waves it is given).
void BM_RefinementCall(benchmark::State& state) {
  const TSweepCase sweep;
  long faults = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::vector<TArray> waves = Series(kSweepSide, kSweepImages, true);
    state.ResumeTiming();
    const long before = MinorFaults();
    ComputeOptimumImageWaves(sweep.intensities, waves, sweep.focus, sweep.imaging, 1);
    faults += MinorFaults() - before;
  }
  state.counters["minor_faults"] = benchmark::Counter(double(faults), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_RefinementCall)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();

void BM_RefinementSweep(benchmark::State& state) { RefinementSweep(state, false); }
BENCHMARK(BM_RefinementSweep)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
void BM_RefinementSweepOneThread(benchmark::State& state) { RefinementSweep(state, true); }
BENCHMARK(BM_RefinementSweepOneThread)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

constexpr long kShiskeSide = 1024;
constexpr int kShiskeImages = 20;

// The benchmark's series: 20 images of 1024² at foci from −500 Å in steps of 50 Å, Cs 1 mm,
// 0.1 Å pixels, an aperture of 4 Å⁻¹.
struct TShiskeCase {
  std::vector<TArray> contrasts = Series(kShiskeSide, kShiskeImages, false);
  std::vector<float> focus;
  TShiskeImaging imaging;
  TShiskeCase() {
    Quiet();
    for (int k = 0; k < kShiskeImages; ++k) focus.push_back(-500.0f + 50.0f * float(k));
    imaging.aberrations.csA = 1.0e7;
    imaging.sampling = 0.1f;
    imaging.aperture = 4.0f;
  }
  // Measures and keeps the transform plans.
  void Warm() const { ShiskeFilterSum(contrasts, focus, imaging, {}); }
  void Run() const { benchmark::DoNotOptimize(ShiskeFilterSum(contrasts, focus, imaging, {})); }
};

void BM_ShiskeFilter(benchmark::State& state) {
  const TShiskeCase shiske;
  shiske.Warm();
  for (auto _ : state) shiske.Run();
}
BENCHMARK(BM_ShiskeFilter)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime()->MinTime(2.0);

// The same with a convergence of 0.15 mrad, whose envelope depends on the focus.
void BM_ShiskeFilterConvergence(benchmark::State& state) {
  TShiskeCase shiske;
  shiske.imaging.convergenceRad = 1.5e-4f;
  shiske.Warm();
  for (auto _ : state) shiske.Run();
}
BENCHMARK(BM_ShiskeFilterConvergence)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();

void BM_ShiskeBareTransforms(benchmark::State& state) { BareTransforms(state, kShiskeSide, kShiskeImages + 1); }
BENCHMARK(BM_ShiskeBareTransforms)->Unit(benchmark::kMillisecond)->UseRealTime();

// The filter with the check of the contributions (cross-correlation), warm calls, with their
// minor page faults (no aim: the count shows what a call takes fresh from the kernel).
void BM_ShiskeFilterChecked(benchmark::State& state) {
  const TShiskeCase shiske;
  const TShiskeAlignmentCheck check{true, AlignmentMethod::kCrossCorrelation, 2.0f / 3.0f};
  const auto run = [&] { benchmark::DoNotOptimize(ShiskeFilterSum(shiske.contrasts, shiske.focus, shiske.imaging, check)); };
  run();
  const long faults = MinorFaults();
  for (auto _ : state) run();
  state.counters["minor_faults"] = benchmark::Counter(double(MinorFaults() - faults), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_ShiskeFilterChecked)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();

// The same filter with every parallel loop kept on the calling thread.
void BM_ShiskeFilterOneThread(benchmark::State& state) {
  const TShiskeCase shiske;
  shiske.Warm();
  for (auto _ : state) numeric::RunOnOneThread([&] { shiske.Run(); });
}
BENCHMARK(BM_ShiskeFilterOneThread)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The filter's 21 complex transforms of 1024² through the program's kept (measured) plans, one
// image to a block on all cores, and on one thread.
void KeptPlanTransforms(benchmark::State& state, bool allCores) {
  std::vector<TFloatBlock> arrays;
  for (int k = 0; k <= kShiskeImages; ++k) {
    arrays.push_back(MakeFloatBlock(2 * kShiskeSide * kShiskeSide));
    for (long i = 0; i < kShiskeSide * kShiskeSide; ++i)
      arrays.back()[2 * i] = Noise(i, k), arrays.back()[2 * i + 1] = 0;
  }
  const FftShape shape{kShiskeSide, kShiskeSide};
  TFftPlan::Transform(arrays[0].get(), shape, FftDirection::kForward);
  const auto transform = [&](long k) {
    TFftPlan::Transform(arrays[std::size_t(k)].get(), shape, FftDirection::kForward);
  };
  for (auto _ : state) {
    if (allCores)
      numeric::ForEachBlock(kShiskeImages + 1, 1, [&](long k, long, long) { transform(k); });
    else
      for (long k = 0; k <= kShiskeImages; ++k) transform(k);
    benchmark::DoNotOptimize(arrays[0][0]);
  }
}
// The transforms the filter runs, through the same kept plans: 20 forward transforms of real
// images into half spectra and one inverse of a half spectrum, on one thread.
void BM_ShiskeKeptPlanHalfTransformsOneThread(benchmark::State& state) {
  const long half = (kShiskeSide / 2 + 1) * kShiskeSide;
  std::vector<TFloatBlock> real, spectra;
  for (int k = 0; k < kShiskeImages; ++k) {
    real.push_back(MakeFloatBlock(kShiskeSide * kShiskeSide));
    spectra.push_back(MakeFloatBlock(2 * half));
    std::fill(spectra.back().get(), spectra.back().get() + 2 * half, 0.0f);
    for (long i = 0; i < kShiskeSide * kShiskeSide; ++i) real.back()[i] = Noise(i, k);
  }
  const FftShape shape{kShiskeSide, kShiskeSide};
  TFftPlan::RealToHalfSpectrum(real[0].get(), spectra[0].get(), shape);
  TFftPlan::HalfSpectrumToReal(spectra[0].get(), real[0].get(), shape);
  for (auto _ : state) {
    for (int k = 0; k < kShiskeImages; ++k)
      TFftPlan::RealToHalfSpectrum(real[std::size_t(k)].get(), spectra[std::size_t(k)].get(), shape);
    TFftPlan::HalfSpectrumToReal(spectra[0].get(), real[0].get(), shape);
    benchmark::DoNotOptimize(real[0][0]);
  }
}
BENCHMARK(BM_ShiskeKeptPlanHalfTransformsOneThread)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_ShiskeKeptPlanTransforms(benchmark::State& state) { KeptPlanTransforms(state, true); }
BENCHMARK(BM_ShiskeKeptPlanTransforms)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();
void BM_ShiskeKeptPlanTransformsOneThread(benchmark::State& state) { KeptPlanTransforms(state, false); }
BENCHMARK(BM_ShiskeKeptPlanTransformsOneThread)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
