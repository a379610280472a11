// One linear iteration of the focal-series reconstruction (back-propagation, forward step,
// chi-square, replacement) over 20 images of 1024², against the 2 × 20 bare FFTW transforms of
// kept plans it needs (one forward and one inverse per image), in the same run, both on all cores
// and on one thread. Target: at most 1.5 times the bare transforms. The first iteration, which
// makes the kept plans, is not timed. Besides the wall time, the iteration and transform figures
// give the processor time of the whole process (all threads), which a busy machine disturbs less,
// and `BM_LinearIterationVsTransforms` times the two in turns (AlternatingRatio.h; timed apart,
// the one-thread ratio moved from 1.31 to 1.55 from run to run on a virtual machine).
// Also the non-linear image of a wave with about 1000 beams, the minor page faults of whole warm
// runs (linear iterations; a start from a given wave with a non-linear step), and the whole-cell
// check of a run's initial alignment against the same run without it.

#include "AlternatingRatio.h"
#include "FocalSeriesCase.h"
#include "app/UserMessages.h"
#include "numeric/FloatBlock.h"
#include "numeric/ParallelBlocks.h"
#include "numeric/TArray.h"
#include "numeric/TFftPlan.h"
#include "platform/FormatText.h"
#include "reconstruction/GerchbergSaxtonRun.h"
#include "reconstruction/GerchbergSaxtonSolver.h"
#include "reconstruction/ImagingModel.h"
#include "reconstruction/SeriesSelection.h"
#include "reconstruction/TIERecord.h"
#include "specimen/TMicroscope.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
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

namespace {

// A lattice focal series of 11 images of 256² written by the project's tool (numpy, tifffile):
// the square 3.905 Å cell of two columns, 0.2 Å pixels, 300 kV, 40 Å steps from −200 Å, 1 %
// noise; drift-free, or drifting within ±8 pixels. Empty when the series could not be written.
std::filesystem::path LatticeSeries(bool drift) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("gs_bench_" + std::to_string(::getpid()) + (drift ? "_drift" : ""));
  std::string option;
  if (drift) {
    // Drifts drawn at random (seeded) within ±8 pixels along each axis, to a hundredth of a pixel.
    std::uint32_t seed = 3;
    const auto next = [&seed] {
      seed = seed * 1664525u + 1013904223u;
      return std::round(800 * (2 * float(seed >> 8) / float(1 << 24) - 1)) / 100;
    };
    option = " --drift \"0,0 ";
    for (int k = 1; k < 11; ++k) {
      const float x = next();
      option += platform::FormatText("%g,%g ", x, next());
    }
    option += "\"";
  }
  const std::string command = "/usr/bin/python3 " QRVS_TOOLS_DIR "/make_lattice_focal_series.py " + dir.string() +
                              " --size 256 --noise 0.01 --first-focus -200 --seed 23" + option + " > /dev/null";
  return std::system(command.c_str()) == 0 ? dir : std::filesystem::path();
}

// The record as Reconstruction ▸ Gerchberg-Saxton… leaves it with its defaults, the series chosen
// and the conditions typed.
TIERecord LatticeRecord(const std::filesystem::path& dir) {
  TIERecord r;
  r.numberOfImages = 11;
  SelectFirstImage(r, dir / "lattice_001.tif", SeriesDialogKind::kTIE);
  r.firstImagePath = (dir / "lattice_001.tif").string();
  r.baseName = "lattice_";
  r.numberIncrement = 1;
  CheckNumberedSeries(r, 11);
  r.microscope.SetVoltage(300);
  r.microscope.mCsA = 0;
  r.microscope.mCs5A = 0;
  r.microscope.mFocusSpread = 0;
  r.microscope.mConvergenceRad = 0;
  r.microscope.mFocus = -200;
  r.microscope.mFocusStep = 40;
  r.sampling = 0.2f;
  r.allocateArrays(11);
  return r;
}

double RunSeconds(const std::filesystem::path& dir, bool check) {
  TIERecord r = LatticeRecord(dir);
  TGerchbergSaxtonRun run(r);
  if (!check) run.LeaveLatticePlacesUnchecked();
  const auto start = std::chrono::steady_clock::now();
  run.Run();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

// The whole Gerchberg-Saxton run of the lattice series with the dialog's defaults, drift-free (0)
// and drifting ±8 pixels (1), with its whole-cell check of the initial alignment against the same
// run without it, in turns. Counters: "checked_s" and "unchecked_s", the median seconds of each,
// and "vs_unchecked", their ratio. Aim: at most 1.5.
void BM_WholeCellCheck(benchmark::State& state) {
  InstallMessageSinks({[](std::string_view) {}, [](std::string_view) {}, [](std::string_view) {}, [] {}});
  const std::filesystem::path dir = LatticeSeries(state.range(0) != 0);
  if (dir.empty()) {
    state.SkipWithError("the lattice series could not be written (numpy and tifffile are needed)");
    return;
  }
  RunSeconds(dir, false);  // the transforms' plans are made
  std::vector<double> checked, unchecked;
  for (auto _ : state)
    for (int round = 0; round < 3; ++round) {
      checked.push_back(RunSeconds(dir, true));
      unchecked.push_back(RunSeconds(dir, false));
    }
  const auto median = [](std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
  };
  state.counters["checked_s"] = median(checked);
  state.counters["unchecked_s"] = median(unchecked);
  state.counters["vs_unchecked"] = median(checked) / median(unchecked);
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_WholeCellCheck)->Arg(0)->Arg(1)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
