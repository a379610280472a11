// The real-space filters of a 4096² image that the image menu and scripts start and wait for, on
// every core the process may use against the same filter on one thread (`all_over_one`): each
// side filters a fresh copy of the image, made untimed, and the two are timed in turns
// (AlternatingRatio.h). Aim 0.4 on four cores (run pinned with taskset); 0.7 for the mean
// subtraction and the defect removal, whose sums (the mean, the statistics) stay on one thread.

#include "AlternatingRatio.h"
#include "image/ImageTypes.h"
#include "image/SelectionGeometry.h"
#include "image/TImage.h"
#include "numeric/ParallelBlocks.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <functional>
#include <utility>
#include <vector>

namespace {

constexpr long kSide = 4096;

// A micrograph-like pattern with a hot pixel in about every thousand.
TImage Micrograph() {
  std::vector<float> pixels(static_cast<std::size_t>(kSide * kSide));
  for (long y = 0; y < kSide; ++y)
    for (long x = 0; x < kSide; ++x)
      pixels[static_cast<std::size_t>(x + y * kSide)] =
          (x * 31 + y * 17) % 997 == 0 ? 5000.0f : 100.0f + static_cast<float>((x * 7 + y * 13) % 23);
  return TImage(kSide, kSide, pixels.data());
}

SelectionGeometry Oval() {
  SelectionGeometry oval;
  oval.type = SelectionGeometry::kOvalSelection;
  oval.rect = platform::MakeRect(500, 300, 3500, 3800);
  oval.semiAxisA = 1500;
  oval.semiAxisB = 1750;
  return oval;
}

void RunFilter(benchmark::State& state, const std::function<void(TImage&)>& filter) {
  const TImage source = Micrograph();
  const auto seconds = [&](bool oneThread) {
    TImage image(source);
    const auto t0 = std::chrono::steady_clock::now();
    if (oneThread)
      numeric::RunOnOneThread([&] { filter(image); });
    else
      filter(image);
    benchmark::DoNotOptimize(image.Pixels());
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  };
  for (auto _ : state) state.SetIterationTime(seconds(false));
  state.counters["cores"] = double(numeric::UsableCores());
  state.counters["all_over_one"] =
      AlternatingRatioOfTimes([&] { return seconds(false); }, [&] { return seconds(true); }, [] {}, 3.0);
}

const bool gImageFiltersRegistered = [] {
  const SelectionGeometry oval = Oval();
  const std::vector<std::pair<const char*, std::function<void(TImage&)>>> filters = {
      {"BM_SobelAllCores", [](TImage& i) { i.Sobel(); }},
      {"BM_SmoothAllCores", [](TImage& i) { i.Smooth(); }},
      {"BM_LaplacianAllCores", [](TImage& i) { i.Laplacian(); }},
      {"BM_RemoveCCDDefectsAllCores", [](TImage& i) { i.RemoveCCDDefects(10); }},
      {"BM_ZeroMeanAllCores", [](TImage& i) { i.ZeroMean(nullptr); }},
      {"BM_HanningMaskAllCores", [](TImage& i) { i.Mask(ImageMaskType::kHanningMask, 0, 0); }},
      {"BM_ClearOutsideOvalAllCores", [oval](TImage& i) { i.ZeroOutsideSelection(oval); }},
  };
  for (const auto& [name, filter] : filters)
    benchmark::RegisterBenchmark(name, [filter](benchmark::State& state) { RunFilter(state, filter); })
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
  return true;
}();

}  // namespace
