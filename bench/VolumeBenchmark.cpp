// Cost of the volume's Fourier transforms and layout moves: a normalised forward and inverse
// round trip of an n³ complex volume through TArray3D::FFT and IFFT (the kept plans of TFftPlan)
// against bare FFTW 3 plans (fftwf_plan_dft_3d, made once with the array's flags and kept) on
// the same data, which the array path should match within 1.2 times; and the move of a 256³
// complex volume from centred to Fourier order against a plain copy of its block, within 3 times.

#include "numeric/TArray3D.h"

#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <cmath>
#include <cstddef>
#include <cstring>
#include <vector>

namespace {

void FillVolume(float* data, long floats) {
  for (long i = 0; i < floats; ++i) data[i] = std::sin(0.001f * static_cast<float>(i));
}

void BM_VolumeRoundTrip(benchmark::State& state) {
  const long n = state.range(0);
  TArray3D a(n, n, n, kComplexArray);
  FillVolume(a.mData, a.FloatCount());
  a.FFT();  // plans are made on first use, outside the timing
  a.IFFT(true, true);
  for (auto _ : state) {
    a.FFT();
    a.IFFT(true, true);
    benchmark::DoNotOptimize(a.mData);
  }
}

void BM_BareFftw3VolumeRoundTrip(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const auto count = static_cast<std::size_t>(n) * n * n;
  auto* data = static_cast<fftwf_complex*>(fftwf_malloc(sizeof(fftwf_complex) * count));
  fftwf_set_timelimit(FFTW_NO_TIMELIMIT);
  fftwf_plan forward = fftwf_plan_dft_3d(n, n, n, data, data, FFTW_FORWARD, FFTW_MEASURE);
  fftwf_plan backward = fftwf_plan_dft_3d(n, n, n, data, data, FFTW_BACKWARD, FFTW_MEASURE);
  auto* floats = reinterpret_cast<float*>(data);
  FillVolume(floats, static_cast<long>(2 * count));
  const float scale = 1.0f / static_cast<float>(count);
  for (auto _ : state) {
    fftwf_execute(forward);
    fftwf_execute(backward);
    for (std::size_t i = 0; i < 2 * count; ++i) floats[i] *= scale;
    benchmark::DoNotOptimize(floats);
  }
  fftwf_destroy_plan(forward);
  fftwf_destroy_plan(backward);
  fftwf_free(data);
}

void BM_VolumeToFourierOrder(benchmark::State& state) {
  const long n = state.range(0);
  TArray3D a(n, n, n, kComplexArray);
  FillVolume(a.mData, a.FloatCount());
  for (auto _ : state) {
    a.mStorageMode = kRealSpaceStorage;
    a.ConvertToReciprocalSpaceStorage();
    benchmark::DoNotOptimize(a.mData);
  }
}

void BM_VolumeBlockCopy(benchmark::State& state) {
  const long n = state.range(0);
  TArray3D a(n, n, n, kComplexArray);
  FillVolume(a.mData, a.FloatCount());
  std::vector<float> copy(static_cast<std::size_t>(a.FloatCount()));
  for (auto _ : state) {
    std::memcpy(copy.data(), a.mData, copy.size() * sizeof(float));
    benchmark::DoNotOptimize(copy.data());
  }
}

const bool gVolumeBenchmarksRegistered = [] {
  for (long n : {128L, 256L}) {
    benchmark::RegisterBenchmark("BM_VolumeRoundTrip", BM_VolumeRoundTrip)->Arg(n)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_BareFftw3VolumeRoundTrip", BM_BareFftw3VolumeRoundTrip)
        ->Arg(n)
        ->Unit(benchmark::kMillisecond);
  }
  benchmark::RegisterBenchmark("BM_VolumeToFourierOrder", BM_VolumeToFourierOrder)->Arg(256)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("BM_VolumeBlockCopy", BM_VolumeBlockCopy)->Arg(256)->Unit(benchmark::kMillisecond);
  return true;
}();

}  // namespace
