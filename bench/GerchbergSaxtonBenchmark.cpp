// One linear iteration of the focal-series reconstruction (back-propagation, forward step,
// chi-square, replacement) over 20 images of 1024², against the 2 × 20 bare FFTW transforms of
// kept plans it needs (one forward and one inverse per image), in the same run, both on all cores
// and on one thread. Target: at most 1.5 times the bare transforms. The first iteration, which
// makes the kept plans, is not timed. Besides the wall time, the iteration and transform figures
// give the processor time of the whole process (all threads), which a busy machine disturbs less,
// and `BM_LinearIterationVsTransforms` times the two in turns (AlternatingRatio.h; timed apart,
// the one-thread ratio moved from 1.31 to 1.55 from run to run on a virtual machine).
// Also the non-linear image of a wave with about 1000 beams, and the minor page faults of whole
// warm runs (linear iterations; a start from a given wave with a non-linear step).

#include "AlternatingRatio.h"
#include "FocalSeriesCase.h"
#include "app/UserMessages.h"
#include "numeric/FloatBlock.h"
#include "numeric/ParallelBlocks.h"
#include "numeric/TArray.h"
#include "numeric/TFftPlan.h"
#include "reconstruction/GerchbergSaxtonSolver.h"
#include "reconstruction/ImagingModel.h"
#include "specimen/TMicroscope.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <cstdint>
#include <vector>

namespace {

constexpr long kSide = TFocalSeriesCase::kSide;
constexpr int kImages = TFocalSeriesCase::kImages;

long MinorFaults() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_minflt;
}

// The series of the iteration benchmarks.
TGerchbergSaxtonSolver MakeSolver() {
  InstallMessageSinks({[](std::string_view) {}, [](std::string_view) {}, [](std::string_view) {}, [] {}});
  TFocalSeriesCase series;
  return TGerchbergSaxtonSolver(std::move(series.amplitudes), series.focus, series.imaging);
}

void BM_LinearIteration(benchmark::State& state) {
  TGerchbergSaxtonSolver solver = MakeSolver();
  solver.BackPropagate();
  solver.ForwardStep();
  for (auto _ : state) {
    solver.BackPropagate();
    benchmark::DoNotOptimize(solver.ForwardStep());
  }
}
BENCHMARK(BM_LinearIteration)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();

// The same on one thread: run inside a block of an outer parallel loop, whose helpers are then
// busy, every inner loop of the iteration runs on the calling thread.
void BM_LinearIterationOneThread(benchmark::State& state) {
  TGerchbergSaxtonSolver solver = MakeSolver();
  solver.BackPropagate();
  solver.ForwardStep();
  for (auto _ : state) {
    numeric::ForEachBlock(2, 1, [&](long block, long, long) {
      if (block != 0) return;
      solver.BackPropagate();
      benchmark::DoNotOptimize(solver.ForwardStep());
    });
  }
}
BENCHMARK(BM_LinearIterationOneThread)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime()->Iterations(2);

// Times run (given a copy of the series' amplitudes) after one run that is not timed, with the
// minor page faults it takes beyond the amplitudes it is given.
template <class Run>
void TimeWarmRuns(benchmark::State& state, const TFocalSeriesCase& series, const Run& run) {
  run(series.amplitudes);
  long faults = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::vector<TArray> amplitudes = series.amplitudes;
    state.ResumeTiming();
    const long before = MinorFaults();
    run(std::move(amplitudes));
    faults += MinorFaults() - before;
  }
  state.counters["minor_faults"] = benchmark::Counter(double(faults), benchmark::Counter::kAvgIterations);
}

// A whole warm run on the series: the solver built (transfer functions, power sum, start waves)
// and two linear iterations, with the minor page faults it takes beyond the amplitudes it is
// given (no aim: the count shows what a run takes fresh from the kernel).
void BM_GSWarmRun(benchmark::State& state) {
  InstallMessageSinks({[](std::string_view) {}, [](std::string_view) {}, [](std::string_view) {}, [] {}});
  const TFocalSeriesCase series;
  const auto run = [&](std::vector<TArray> amplitudes) {
    TGerchbergSaxtonSolver solver(std::move(amplitudes), series.focus, series.imaging);
    for (int i = 0; i < 2; ++i) {
      solver.BackPropagate();
      benchmark::DoNotOptimize(solver.ForwardStep());
    }
  };
  TimeWarmRuns(state, series, run);
}
BENCHMARK(BM_GSWarmRun)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime()->Iterations(3);

// A whole warm run from a given exit wave with a non-linear step: the solver built, the image
// waves propagated from the wave, a back-propagation, a non-linear step that first rescales the
// measured intensities (its model images stand-ins: each image's measured intensity, 5 % up) and
// a second back-propagation; the minor page faults as above (no aim).
void BM_GSWarmRunFromWave(benchmark::State& state) {
  InstallMessageSinks({[](std::string_view) {}, [](std::string_view) {}, [](std::string_view) {}, [] {}});
  const TFocalSeriesCase series;
  TArray wave(kSide, kSide, kComplexArray);
  for (long i = 0; i < kSide * kSide; ++i) wave.mData[2 * i] = TFocalSeriesCase::Noise(i, 40);
  const auto run = [&](std::vector<TArray> amplitudes) {
    TGerchbergSaxtonSolver solver(std::move(amplitudes), series.focus, series.imaging);
    solver.StartFromWave(wave);
    solver.BackPropagate();
    const auto model = [&](long k, TArray& image) {
      const TArray& a = series.amplitudes[std::size_t(k)];
      for (long i = 0; i < image.mCount; ++i) image.mData[i] = 1.05f * a.mData[i] * a.mData[i];
      return true;
    };
    benchmark::DoNotOptimize(solver.NonLinearForwardStep(model, false, 0.5f, true));
    solver.BackPropagate();
  };
  TimeWarmRuns(state, series, run);
}
BENCHMARK(BM_GSWarmRunFromWave)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime()->Iterations(3);

// One forward and one inverse transform of each image's array through the kept plans.
void TransformEach(std::vector<TFloatBlock>& arrays, long image) {
  float* data = arrays[static_cast<std::size_t>(image)].get();
  TFftPlan::Transform(data, {kSide, kSide}, FftDirection::kForward);
  TFftPlan::Transform(data, {kSide, kSide}, FftDirection::kInverse);
}

std::vector<TFloatBlock> TransformArrays() {
  std::vector<TFloatBlock> arrays;
  for (int k = 0; k < kImages; ++k) {
    arrays.push_back(MakeFloatBlock(2 * kSide * kSide));
    for (long i = 0; i < kSide * kSide; ++i) arrays.back()[2 * i] = TFocalSeriesCase::Noise(i, k), arrays.back()[2 * i + 1] = 0;
  }
  TransformEach(arrays, 0);
  return arrays;
}

void BM_GSKeptPlanTransforms(benchmark::State& state) {
  std::vector<TFloatBlock> arrays = TransformArrays();
  for (auto _ : state) {
    numeric::ForEachBlock(kImages, 1, [&](long k, long, long) { TransformEach(arrays, k); });
    benchmark::DoNotOptimize(arrays[0][0]);
  }
}
BENCHMARK(BM_GSKeptPlanTransforms)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();

void BM_GSKeptPlanTransformsOneThread(benchmark::State& state) {
  std::vector<TFloatBlock> arrays = TransformArrays();
  for (auto _ : state) {
    for (long k = 0; k < kImages; ++k) TransformEach(arrays, k);
    benchmark::DoNotOptimize(arrays[0][0]);
  }
}
BENCHMARK(BM_GSKeptPlanTransformsOneThread)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime()->Iterations(2);

// The iteration against its transforms timed in turns, on all cores (argument 0) and on one
// thread (1, both sides inside a block of an outer loop). Counter "vs_transforms": the median
// round's ratio.
void BM_LinearIterationVsTransforms(benchmark::State& state) {
  TGerchbergSaxtonSolver solver = MakeSolver();
  std::vector<TFloatBlock> arrays = TransformArrays();
  const bool oneThread = state.range(0) == 1;
  // f on the calling thread alone when asked, or as it comes.
  const auto run = [&](const auto& f) {
    if (!oneThread) return f();
    numeric::ForEachBlock(2, 1, [&](long block, long, long) {
      if (block == 0) f();
    });
  };
  double ratio = 0;
  for (auto _ : state)
    ratio = AlternatingRatio(
        [&] {
          run([&] {
            solver.BackPropagate();
            benchmark::DoNotOptimize(solver.ForwardStep());
          });
        },
        [&] {
          run([&] {
            numeric::ForEachBlock(kImages, 1, [&](long k, long, long) { TransformEach(arrays, k); });
            benchmark::DoNotOptimize(arrays[0][0]);
          });
        },
        3.0);
  state.counters["vs_transforms"] = ratio;
}
BENCHMARK(BM_LinearIterationVsTransforms)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// 128² at 0.25 Å with an aperture of 0.56/Å: about 1000 beams.
void BM_NonLinearImage(benchmark::State& state) {
  constexpr long n = 128;
  TArray wave(n, n, kComplexArray);
  for (long i = 0; i < n * n; ++i) wave.mData[2 * i] = TFocalSeriesCase::Noise(i, 3);
  TMicroscope microscope;
  microscope.mAperture = 0.56f;
  microscope.mLensIntensity = 16;
  TArray image(1, 1);
  for (auto _ : state) {
    CalculateImageFromWaveFunction(wave, microscope, 0.25f, image, false);
    benchmark::DoNotOptimize(image.mData[0]);
  }
}
BENCHMARK(BM_NonLinearImage)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
