// Aligning a series of 20 images of 1024² (each compared over its centred 512² square) against
// the bare FFTW transforms the alignment cannot avoid: 3 × 19 transforms of 512² (two forward,
// one inverse per neighbouring pair), one after the other with plans made once, in the same run:
// the program's kept complex plans, and for comparison real-to-complex plans of the same size.
// Target: at most 1.3 times the bare transforms. The first call, which makes the kept plans, is
// not timed. The alignment itself makes its 3 × 19 transforms as real-to-half-spectrum and
// half-spectrum-to-real ones (the squares are real), which the second baseline times. The CPU
// column counts the process's time on all threads.

#include "app/UserMessages.h"
#include "image/TImage.h"
#include "numeric/FloatBlock.h"
#include "numeric/TFftPlan.h"
#include "numeric/ParallelBlocks.h"
#include "reconstruction/ImageAlignment.h"

#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace {

constexpr long kSide = 1024;
constexpr int kImages = 20;

std::vector<std::unique_ptr<TImage>> Series() {
  std::vector<std::unique_ptr<TImage>> images;
  for (int k = 0; k < kImages; ++k) {
    auto image = std::make_unique<TImage>(kSide, kSide);
    float* p = image->Pixels();
    for (long i = 0; i < kSide * kSide; ++i) {
      std::uint32_t h = static_cast<std::uint32_t>(i + 7 * k) * 0x9E3779B1u;
      h ^= h >> 15;
      p[i] = static_cast<float>(h >> 20);
    }
    images.push_back(std::move(image));
  }
  return images;
}

void BM_AlignImages(benchmark::State& state) {
  InstallMessageSinks({[](std::string_view) {}, [](std::string_view) {}, [](std::string_view) {}, [] {}});
  {
    std::vector<std::unique_ptr<TImage>> images = Series();
    AlignImages({images[0].get(), images[1].get()}, AlignmentMethod::kPhaseCorrelation, 2.0f / 3.0f, 0, 0, nullptr);
  }
  // The series of one iteration is freed while the next one is made, with the timer paused.
  std::vector<std::unique_ptr<TImage>> images;
  for (auto _ : state) {
    state.PauseTiming();
    images = Series();
    std::vector<TImage*> pointers;
    for (auto& image : images) pointers.push_back(image.get());
    state.ResumeTiming();
    benchmark::DoNotOptimize(AlignImages(pointers, AlignmentMethod::kPhaseCorrelation, 2.0f / 3.0f, 0, 0, nullptr));
  }
}
BENCHMARK(BM_AlignImages)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();

// The same on one thread: inside a block of an outer parallel loop every inner loop runs on the
// calling thread.
void BM_AlignImagesOneThread(benchmark::State& state) {
  InstallMessageSinks({[](std::string_view) {}, [](std::string_view) {}, [](std::string_view) {}, [] {}});
  std::vector<std::unique_ptr<TImage>> images;
  for (auto _ : state) {
    state.PauseTiming();
    images = Series();
    std::vector<TImage*> pointers;
    for (auto& image : images) pointers.push_back(image.get());
    state.ResumeTiming();
    numeric::ForEachBlock(2, 1, [&](long block, long, long) {
      if (block == 0)
        benchmark::DoNotOptimize(AlignImages(pointers, AlignmentMethod::kPhaseCorrelation, 2.0f / 3.0f, 0, 0, nullptr));
    });
  }
}
BENCHMARK(BM_AlignImagesOneThread)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();

void BM_AlignKeptPlanTransforms(benchmark::State& state) {
  constexpr long n = 512;
  TFloatBlock data = MakeFloatBlock(2 * n * n);
  for (long i = 0; i < 2 * n * n; ++i) data[i] = static_cast<float>(i % 97);
  TFftPlan::Transform(data.get(), {n, n}, FftDirection::kForward);
  TFftPlan::Transform(data.get(), {n, n}, FftDirection::kInverse);
  for (auto _ : state) {
    for (int pair = 0; pair < kImages - 1; ++pair) {
      TFftPlan::Transform(data.get(), {n, n}, FftDirection::kForward);
      TFftPlan::Transform(data.get(), {n, n}, FftDirection::kForward);
      TFftPlan::Transform(data.get(), {n, n}, FftDirection::kInverse);
    }
    benchmark::DoNotOptimize(data[0]);
  }
}
BENCHMARK(BM_AlignKeptPlanTransforms)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();

void BM_AlignRealTransforms(benchmark::State& state) {
  constexpr int n = 512;
  float* real = fftwf_alloc_real(n * n);
  fftwf_complex* spectrum = fftwf_alloc_complex(n * (n / 2 + 1));
  for (int i = 0; i < n * n; ++i) real[i] = static_cast<float>(i % 97);
  fftwf_plan forward = fftwf_plan_dft_r2c_2d(n, n, real, spectrum, FFTW_MEASURE);
  fftwf_plan inverse = fftwf_plan_dft_c2r_2d(n, n, spectrum, real, FFTW_MEASURE);
  for (int i = 0; i < n * n; ++i) real[i] = static_cast<float>(i % 97);
  for (auto _ : state) {
    for (int pair = 0; pair < kImages - 1; ++pair) {
      fftwf_execute(forward);
      fftwf_execute(forward);
      fftwf_execute(inverse);
    }
    benchmark::DoNotOptimize(real[0]);
  }
  fftwf_destroy_plan(forward);
  fftwf_destroy_plan(inverse);
  fftwf_free(real);
  fftwf_free(spectrum);
}
BENCHMARK(BM_AlignRealTransforms)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();

}  // namespace
