// Cost of the array's Fourier transforms against bare FFTW 3 on the same data: a normalised
// forward and inverse round trip of an N × N complex array. The array path (TArray::FFT and
// TArray::IFFT) should cost at most 1.2 times the bare execution of kept plans at 512² and above.
// The non-power-of-two sizes run through FFTW 2 and are listed for comparison.

#include "numeric/TArray.h"

#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <cmath>

namespace {

void Fill(float* data, long floats) {
  for (long i = 0; i < floats; ++i) data[i] = std::sin(0.001f * static_cast<float>(i));
}

void BM_ArrayRoundTrip(benchmark::State& state) {
  const long n = state.range(0);
  TArray a(n, n, kComplexArray);
  Fill(a.mData, a.FloatCount());
  a.FFT();  // plans are made on first use, outside the timing
  a.IFFT(true, true);
  for (auto _ : state) {
    a.FFT();
    a.IFFT(true, true);
    benchmark::DoNotOptimize(a.mData);
  }
  state.SetItemsProcessed(state.iterations());
}

// The same work on a bare block: kept FFTW 3 plans (made as the array's are, FFTW_MEASURE on a
// scratch block) executed in place, then the 1/N² scaling of the normalised inverse.
void BM_BareFftw3RoundTrip(benchmark::State& state) {
  const long n = state.range(0);
  const auto count = static_cast<std::size_t>(n * n);
  auto* data = static_cast<fftwf_complex*>(fftwf_malloc(sizeof(fftwf_complex) * count));
  const int size = static_cast<int>(n);
  fftwf_plan forward = fftwf_plan_dft_2d(size, size, data, data, FFTW_FORWARD, FFTW_MEASURE);
  fftwf_plan backward = fftwf_plan_dft_2d(size, size, data, data, FFTW_BACKWARD, FFTW_MEASURE);
  auto* floats = reinterpret_cast<float*>(data);
  Fill(floats, 2 * n * n);
  const float scale = 1.0f / static_cast<float>(n * n);
  for (auto _ : state) {
    fftwf_execute(forward);
    fftwf_execute(backward);
    for (std::size_t i = 0; i < 2 * count; ++i) floats[i] *= scale;
    benchmark::DoNotOptimize(floats);
  }
  state.SetItemsProcessed(state.iterations());
  fftwf_destroy_plan(forward);
  fftwf_destroy_plan(backward);
  fftwf_free(data);
}

}  // namespace

BENCHMARK(BM_ArrayRoundTrip)->Arg(256)->Arg(512)->Arg(1024)->Arg(2048)->Arg(500)->Arg(1000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareFftw3RoundTrip)->Arg(256)->Arg(512)->Arg(1024)->Arg(2048)
    ->Unit(benchmark::kMillisecond);
