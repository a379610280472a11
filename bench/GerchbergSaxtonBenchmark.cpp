// One linear iteration of the focal-series reconstruction (back-propagation, forward step,
// chi-square, replacement) over 20 images of 1024², against the 2 × 20 bare FFTW transforms of
// kept plans it needs, in the same run. Target: at most 1.5 times the bare transforms. Also the
// non-linear image of a wave with about 1000 beams.

#include "app/UserMessages.h"
#include "numeric/ParallelBlocks.h"
#include "numeric/TArray.h"
#include "reconstruction/GerchbergSaxtonSolver.h"
#include "reconstruction/ImagingModel.h"
#include "specimen/TMicroscope.h"

#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <cstdint>
#include <vector>

namespace {

constexpr long kSide = 1024;
constexpr int kImages = 20;

float Noise(long i, int k) {
  std::uint32_t h = static_cast<std::uint32_t>(i + 7 * k) * 0x9E3779B1u;
  h ^= h >> 15;
  return 1.0f + static_cast<float>(h >> 20) / 8192.0f;
}

// The series of the iteration benchmarks.
TGerchbergSaxtonSolver MakeSolver() {
  InstallMessageSinks({[](std::string_view) {}, [](std::string_view) {}, [](std::string_view) {}, [] {}});
  std::vector<TArray> amplitudes;
  std::vector<float> focus;
  for (int k = 0; k < kImages; ++k) {
    TArray a(kSide, kSide);
    for (long i = 0; i < kSide * kSide; ++i) a.mData[i] = Noise(i, k);
    amplitudes.push_back(std::move(a));
    focus.push_back(-500.0f + 50.0f * float(k));
  }
  TGSImaging imaging;
  imaging.sampling = 0.1f;
  imaging.outerAperture = 4.0f;
  return TGerchbergSaxtonSolver(std::move(amplitudes), focus, imaging);
}

void BM_LinearIteration(benchmark::State& state) {
  TGerchbergSaxtonSolver solver = MakeSolver();
  for (auto _ : state) {
    solver.BackPropagate();
    benchmark::DoNotOptimize(solver.ForwardStep());
  }
}
BENCHMARK(BM_LinearIteration)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same on one thread: run inside a block of an outer parallel loop, whose helpers are then
// busy, every inner loop of the iteration runs on the calling thread.
void BM_LinearIterationOneThread(benchmark::State& state) {
  TGerchbergSaxtonSolver solver = MakeSolver();
  for (auto _ : state) {
    numeric::ForEachBlock(2, 1, [&](long block, long, long) {
      if (block != 0) return;
      solver.BackPropagate();
      benchmark::DoNotOptimize(solver.ForwardStep());
    });
  }
}
BENCHMARK(BM_LinearIterationOneThread)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

void BM_BareTransforms(benchmark::State& state) {
  fftwf_complex* data = fftwf_alloc_complex(kSide * kSide);
  for (long i = 0; i < kSide * kSide; ++i) data[i][0] = Noise(i, 0), data[i][1] = 0;
  fftwf_plan forward = fftwf_plan_dft_2d(kSide, kSide, data, data, FFTW_FORWARD, FFTW_ESTIMATE);
  fftwf_plan inverse = fftwf_plan_dft_2d(kSide, kSide, data, data, FFTW_BACKWARD, FFTW_ESTIMATE);
  for (auto _ : state) {
    for (int k = 0; k < kImages; ++k) {
      fftwf_execute(forward);
      fftwf_execute(inverse);
    }
    benchmark::DoNotOptimize(data[0][0]);
  }
  fftwf_destroy_plan(forward);
  fftwf_destroy_plan(inverse);
  fftwf_free(data);
}
BENCHMARK(BM_BareTransforms)->Unit(benchmark::kMillisecond)->UseRealTime();

// 128² at 0.25 Å with an aperture of 0.56/Å: about 1000 beams.
void BM_NonLinearImage(benchmark::State& state) {
  constexpr long n = 128;
  TArray wave(n, n, kComplexArray);
  for (long i = 0; i < n * n; ++i) wave.mData[2 * i] = Noise(i, 3);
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
