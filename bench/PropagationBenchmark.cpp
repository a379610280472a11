// Cost of focus propagation and of maximum-entropy deconvolution against the Fourier transforms
// they need, through kept plans: a focal series of a 512² wave to 65 focus values should cost at
// most 1.3 × (65 inverse + 1 forward) transforms of 512², one deconvolution iteration of 1024² at
// most 1.3 × 8 transforms of 1024² (four transform pairs). The CPU column is the whole process's
// CPU time, so that work spread on all cores is counted as well as the wall time it takes. Whole
// runs of the deconvolution (1024², 4096²) and of the potential reconstruction (512², 2048²) count the
// minor page faults of a warm run (no aim: the count shows what a run takes fresh from the kernel).

#include <benchmark/benchmark.h>

#include "app/UserMessages.h"
#include "image/TImage.h"
#include "image/TImage3D.h"
#include "numeric/TArray.h"
#include "numeric/TFftPlan.h"
#include "propagation/MEMRecord.h"
#include "propagation/MaximumEntropy.h"
#include "propagation/MaximumEntropyRuns.h"
#include "propagation/PotentialReconstruction.h"
#include "propagation/TMEMState.h"
#include "propagation/TPotentialReconstructionRecord.h"
#include "propagation/WaveFocus.h"

#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

long MinorFaults() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_minflt;
}

void BM_KeptPlanTransforms(benchmark::State& state) {
  const long n = state.range(0), count = state.range(1);
  std::vector<float> data(static_cast<std::size_t>(2 * n * n), 0.5f);
  TFftPlan::Transform(data.data(), FftShape{n, n, 1}, FftDirection::kForward);
  TFftPlan::Transform(data.data(), FftShape{n, n, 1}, FftDirection::kInverse);
  for (auto _ : state)
    for (long k = 0; k < count; ++k)
      TFftPlan::Transform(data.data(), FftShape{n, n, 1}, k % 2 == 0 ? FftDirection::kForward : FftDirection::kInverse);
}
BENCHMARK(BM_KeptPlanTransforms)->Args({512, 66})->Args({1024, 8})->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

void BM_PropagateExitWave512To65Foci(benchmark::State& state) {
  TImage wave(512, 512, nullptr, 90.0f, ImageDataType::kComplex32);
  for (long i = 0; i < 512 * 512; ++i) {
    wave.Pixels()[2 * i] = 1.0f + 0.1f * std::sin(0.01f * float(i));
    wave.Pixels()[2 * i + 1] = 0.1f * std::cos(0.013f * float(i));
  }
  // The plans are made (and kept) before the timing, as for the transforms alone.
  benchmark::DoNotOptimize(PropagateExitWave(wave, -320, 320, 10, 300, 0.1f, 0.1f));
  const long faults = MinorFaults();
  for (auto _ : state) benchmark::DoNotOptimize(PropagateExitWave(wave, -320, 320, 10, 300, 0.1f, 0.1f));
  // Most of these are the new volume's own pages, first touched by the sections that fill them.
  state.counters["minor_faults"] = benchmark::Counter(double(MinorFaults() - faults), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_PropagateExitWave512To65Foci)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

// What the series pays that the transforms alone do not: a new volume of 65 complex 512²
// sections, each written once (the memory's first touch, which the kernel clears page by page).
void BM_NewVolume512x65Written(benchmark::State& state) {
  for (auto _ : state) {
    TImage3D volume(512, 512, 65, kComplexArray, TImage3D::TUnfilledVoxels{});
    for (long k = 0; k < 65; ++k) std::fill_n(volume.mData->Section(k), 2 * 512 * 512, 1.0f);
    benchmark::DoNotOptimize(volume.mData->mData);
  }
}
BENCHMARK(BM_NewVolume512x65Written)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

void BM_MEMIteration1024(benchmark::State& state) {
  const long n = 1024;
  TArray data(n, n), model(n, n), blur(n, n);
  for (long i = 0; i < n * n; ++i) {
    data.mData[i] = 1.0f + 0.5f * std::sin(0.001f * float(i));
    model.mData[i] = 1.0f;
  }
  blur.mData[0] = 0.5f;
  blur.mData[1] = blur.mData[n - 1] = blur.mData[n] = blur.mData[n * (n - 1)] = 0.125f;
  blur.FFT();
  TMEMState mem(data, model, blur);
  mem.mMaximumMeanStep = 1e-3f;
  MEMSingleIteration(1, mem);
  long k = 2;
  for (auto _ : state) benchmark::DoNotOptimize(MEMSingleIteration(k++, mem));
}
BENCHMARK(BM_MEMIteration1024)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

void Quiet() { InstallMessageSinks({[](std::string_view) {}, [](std::string_view) {}, [](std::string_view) {}, [] {}}); }

// Runs `run` once to warm it (plans, kept memory), then times it, counting the minor page faults
// of the timed runs.
template <class Run>
void WarmRuns(benchmark::State& state, Run run) {
  Quiet();
  run();
  const long faults = MinorFaults();
  for (auto _ : state) run();
  state.counters["minor_faults"] = benchmark::Counter(double(MinorFaults() - faults), benchmark::Counter::kAvgIterations);
}

// A deconvolution of an n² image through the user's route: a Gaussian blur of half width 2,
// noise from 10 % of the image, three iterations. At 1024² the run's arrays (4 MB each) were
// taken back from the heap run after run; at 4096² (64 MB each) they were fresh pages every run.
void BM_MEMRun(benchmark::State& state) {
  const long n = state.range(0);
  TImage image(n, n);
  for (long i = 0; i < n * n; ++i) image.Pixels()[i] = 1.0f + 0.5f * std::sin(0.001f * float(i));
  image.mData->ResetStatistics();
  MEMRecord record;
  record.blurringSource = MEMBlurringSource::kGaussian;
  record.gaussianHalfWidth = 2;
  record.noiseSource = MEMNoiseSource::kPercentage;
  record.iterations = 3;
  record.stepSize = 1e-3f;
  WarmRuns(state, [&] { benchmark::DoNotOptimize(MaximumEntropyDeconvolution(image, record, false)); });
}
BENCHMARK(BM_MEMRun)->Arg(1024)->Arg(4096)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

// A potential reconstruction of a wave of n² pixels, 8 Å in 4 Å slices at 300 kV, three
// iterations. At 512² the run's arrays (2 MB each) were taken back from the heap run after run;
// from 2048² (32 MB each) they were fresh pages every run.
void BM_PotentialReconstruction(benchmark::State& state) {
  const long n = state.range(0);
  TImage wave(n, n, nullptr, 90.0f, ImageDataType::kComplex32);
  for (long i = 0; i < n * n; ++i) {
    const float phase = 0.3f + 0.2f * std::sin(0.01f * float(i % n)) * std::cos(0.013f * float(i / n));
    wave.Pixels()[2 * i] = std::cos(phase);
    wave.Pixels()[2 * i + 1] = std::sin(phase);
  }
  TPotentialReconstructionRecord record;
  record.minThickness = record.maxThickness = 8;
  record.sliceThickness = 4;
  record.calibration = 0.2f;
  record.maxIterations = 3;
  record.minChange = 0;
  record.showPotential = false;
  WarmRuns(state, [&] { benchmark::DoNotOptimize(RunPotentialReconstruction(wave, record, nullptr, {})); });
}
BENCHMARK(BM_PotentialReconstruction)->Arg(512)->Arg(2048)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

}  // namespace

BENCHMARK_MAIN();
