// Cost of defocus determination and of the transfer-function maps against the Fourier transform
// of the same size through a kept plan: the ring fit of a 2048² spectrum (moduli, ring medians,
// peaks and the defocus fit) should cost at most 3 transforms of 2048², a 512² two-dimensional CTF
// map at most 4 transforms of 512². Find Focus of a 512² image is reported end to end (background
// subtraction, transform, fit and the 480² picture). BM_CTFMapsAllCores times the CTF window's
// geometry and map of 512² and the live controls' map of 128² on every core the process may use
// against one thread (`all_over_one`, timed in turns; aim 0.4 on four cores: run pinned with
// taskset). The geometry's zeroed vectors and its list of rings are made on the calling thread.

#include "AlternatingRatio.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "ctf/CPeakList.h"
#include "ctf/DefocusFromRings.h"
#include "ctf/FocusFromImage.h"
#include "ctf/FocusSettings.h"
#include "ctf/TransferFunction.h"
#include "image/TImage.h"
#include "numeric/ElectronConstants.h"
#include "numeric/ParallelBlocks.h"
#include "numeric/TFftPlan.h"

namespace {

// The transform of a weak-phase image at −1200 Å: sin χ times a pseudo-random amplitude.
std::vector<float> ThonSpectrum(long n, float sampling) {
  std::vector<float> s(static_cast<std::size_t>(2 * n * n));
  const float lambda = static_cast<float>(ElectronWavelength(300)), cs = 6e6f, df = -1200;
  unsigned state = 12345;
  for (long y = 0; y < n; ++y)
    for (long x = 0; x < n; ++x) {
      const float fx = static_cast<float>(x <= n / 2 ? x : x - n) / (n * sampling);
      const float fy = static_cast<float>(y <= n / 2 ? y : y - n) / (n * sampling);
      const float q2 = fx * fx + fy * fy;
      const float chi = std::numbers::pi_v<float> * lambda * q2 * (df + 0.5f * cs * lambda * lambda * q2);
      state = state * 1664525u + 1013904223u;
      const float noise = 0.5f + static_cast<float>(state >> 8) / 16777216.0f;
      const auto i = static_cast<std::size_t>(2 * (x + y * n));
      s[i] = 1000.0f * noise * std::sin(chi) + 1.0f;
      s[i + 1] = 0.5f * noise;
    }
  s[0] = 1e6f;
  return s;
}

void BM_RingFit2048(benchmark::State& state) {
  ResetFocusSettings();
  const long n = 2048;
  RememberedFocusSettings().inverseAngstromPerPixel = 1.0f / (n * 0.1f);
  const std::vector<float> spectrum = ThonSpectrum(n, 0.1f);
  std::vector<float> work(spectrum.size()), profile(static_cast<std::size_t>(n / 2));
  for (auto _ : state) {
    state.PauseTiming();
    work = spectrum;
    state.ResumeTiming();
    long last = 0;
    float scale = 0;
    FindAverageNoiseSpectrum(work.data(), n, n, profile.data(), last, scale);
    CPeakList peaks;
    FindPeakPositions(profile.data(), last, peaks);
    float focus = 0, spread = 0;
    bool positive = false;
    FindDefocus(peaks, RememberedFocusSettings().inverseAngstromPerPixel, focus, spread, positive);
    benchmark::DoNotOptimize(focus);
  }
}

void BM_KeptPlanFft(benchmark::State& state) {
  const long n = state.range(0);
  std::vector<float> data = ThonSpectrum(n, 0.1f);
  TFftPlan::Transform(data.data(), FftShape{n, n, 1}, FftDirection::kForward);
  for (auto _ : state) {
    TFftPlan::Transform(data.data(), FftShape{n, n, 1}, FftDirection::kForward);
    benchmark::DoNotOptimize(data.data());
  }
}

void BM_CTFMap512(benchmark::State& state) {
  TLensValues lens;
  lens.aberrations.a1A = 50;
  const TransferFunction tf(lens, EnvelopeConvention::kHalfWidth);
  TCTFMapGeometry geometry;
  geometry.Build(512, 1.25f);
  std::vector<float> map, profile;
  for (auto _ : state) {
    ComputeCTFMap(geometry, tf, TCTFMapOptions{}, map, profile);
    benchmark::DoNotOptimize(map.data());
  }
}

// Arg 0: the window's geometry and map of 512² (its Max g changed); 1: the live controls' map of
// 128² (a control moved).
void BM_CTFMapsAllCores(benchmark::State& state) {
  TLensValues lens;
  lens.aberrations.a1A = 50;
  const TransferFunction tf(lens, EnvelopeConvention::kHalfWidth);
  const bool live = state.range(0) == 1;
  TCTFMapGeometry geometry;
  geometry.Build(live ? 128 : 512, 1.25f);
  std::vector<float> map, profile;
  const auto all = [&] {
    if (live) {
      ComputeLiveCTFMap(geometry, tf, map, profile);
    } else {
      geometry.Build(512, 1.25f);
      ComputeCTFMap(geometry, tf, TCTFMapOptions{}, map, profile);
    }
    benchmark::DoNotOptimize(map.data());
  };
  for (auto _ : state) all();
  state.counters["cores"] = double(numeric::UsableCores());
  state.counters["all_over_one"] = AlternatingRatio(all, [&] { numeric::RunOnOneThread(all); });
}

void BM_FindFocusEndToEnd512(benchmark::State& state) {
  ResetFocusSettings();
  const long n = 512;
  std::vector<float> spectrum = ThonSpectrum(n, 0.2f);
  TFftPlan::Transform(spectrum.data(), FftShape{n, n, 1}, FftDirection::kInverse);
  std::vector<float> pixels(static_cast<std::size_t>(n * n));
  for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = spectrum[2 * i];
  for (auto _ : state) {
    TImage image(n, n, pixels.data());
    image.mCalibrationUnit = CalibrationUnit::kAngstrom;
    image.mXScale = image.mYScale = 0.2f;
    TakeFocusCalibrationFromImage(image);
    std::unique_ptr<TImage> transform = FocusSpectrum(image);
    if (!transform) break;
    const TFocusResult result = FocusFromSpectrum(*transform, true);
    benchmark::DoNotOptimize(result.focus);
  }
}

}  // namespace

BENCHMARK(BM_RingFit2048)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KeptPlanFft)->Arg(2048)->Arg(512)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CTFMap512)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CTFMapsAllCores)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindFocusEndToEnd512)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
