// Cost of the array's Fourier transforms against bare FFTW 3 on the same data: a normalised
// forward and inverse round trip of a W × H complex array, for powers of two and for the other
// sizes camera frames and probes come in (500², 1000², 1536², 720 × 576). The array path
// (TArray::FFT and TArray::IFFT through the kept plans) should cost at most 1.2 times the bare
// execution at 500² and above. Each size runs through the array first, then bare, so that the two
// stand side by side in the output; the array's plans are made fresh under their planning time
// limit, the bare ones without a limit (FFTW reuses what it learnt planning the array's).

#include "numeric/TArray.h"

#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <cmath>
#include <cstddef>

namespace {

void Fill(float* data, long floats) {
  for (long i = 0; i < floats; ++i) data[i] = std::sin(0.001f * static_cast<float>(i));
}

void BM_ArrayRoundTrip(benchmark::State& state) {
  const long width = state.range(0), height = state.range(1);
  TArray a(width, height, kComplexArray);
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

// The same work on a bare block: FFTW 3 plans made with the array's flags (FFTW_MEASURE, in place)
// before the timing, with no planning time limit, executed in place, then the 1/(W·H) scaling of
// the normalised inverse.
void BM_BareFftw3RoundTrip(benchmark::State& state) {
  const long width = state.range(0), height = state.range(1);
  const auto count = static_cast<std::size_t>(width * height);
  auto* data = static_cast<fftwf_complex*>(fftwf_malloc(sizeof(fftwf_complex) * count));
  const int w = static_cast<int>(width), h = static_cast<int>(height);
  fftwf_set_timelimit(FFTW_NO_TIMELIMIT);
  fftwf_plan forward = fftwf_plan_dft_2d(h, w, data, data, FFTW_FORWARD, FFTW_MEASURE);
  fftwf_plan backward = fftwf_plan_dft_2d(h, w, data, data, FFTW_BACKWARD, FFTW_MEASURE);
  auto* floats = reinterpret_cast<float*>(data);
  Fill(floats, static_cast<long>(2 * count));
  const float scale = 1.0f / static_cast<float>(count);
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

// Registers both measurements of every size, the array's first.
const bool gRegistered = [] {
  const long sizes[][2] = {{256, 256},   {512, 512},   {1024, 1024}, {2048, 2048},
                           {500, 500},   {1000, 1000}, {1536, 1536}, {720, 576}};
  for (const auto& s : sizes) {
    benchmark::RegisterBenchmark("BM_ArrayRoundTrip", BM_ArrayRoundTrip)
        ->Args({s[0], s[1]})
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_BareFftw3RoundTrip", BM_BareFftw3RoundTrip)
        ->Args({s[0], s[1]})
        ->Unit(benchmark::kMillisecond);
  }
  return true;
}();

}  // namespace
