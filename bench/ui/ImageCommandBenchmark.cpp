// Image-menu commands against the bare transform they are built on (offscreen platform):
// 'fft ' chosen for a 4096 × 4096 image (copy, transform, bookkeeping, rendering of the result and
// its new window) against TArray::FFT of the same array, and one step of a live spectrum that
// follows a 512 × 512 selection (copy of the selection, transform, the follower's new pixels and
// redraw) against TArray::FFT of a 512 × 512 array.
//
// Run with QT_QPA_PLATFORM=offscreen; the targets are 'fft ' ≤ 1.5× the 4096² FFT and a live
// spectrum step ≤ 3× the 512² FFT. The live step also reports `vs_fft`: the step over the transform
// alone (TArray::FFT of a complex 512² array of the selection's pixels, refilled untimed), the two
// timed in turns (AlternatingRatio.h): timed as separate benchmarks seconds apart, the 512²
// transform alone moved between 1.2 and 2.9 ms from run to run on an otherwise idle virtual machine.

#include "../AlternatingRatio.h"
#include "app/ui/TCursorWindow.h"
#include "app/ui/TSelection.h"
#include "image/TImage.h"
#include "image/ui/ImageWindowHooks.h"
#include "imagewindow/ObjectPixels.h"
#include "imagewindow/TImageWindow.h"
#include "numeric/ParallelBlocks.h"
#include "numeric/TArray.h"
#include "platform/ui/PlatformApplication.h"
#include "platform/ui/SyntheticEvents.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <algorithm>

namespace {

struct TCommandBench {
  TCommandBench() {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    application = std::make_unique<platform::TPlatformApplication>(argc, argv);
    InstallImageWindowHooks();
    info = new TCursorWindow;
    gCursorWindow = info;
  }
  int argc = 1;
  char name[8] = "bench";
  char* argv[2] = {name, nullptr};
  std::unique_ptr<platform::TPlatformApplication> application;
  TCursorWindow* info = nullptr;
};

// Lives to the end of the program: the windows and the toolkit are not taken down at exit.
TCommandBench& CommandBench() {
  static auto* bench = new TCommandBench;
  return *bench;
}

TImage* PatternImage(long side) {
  auto* image = new TImage(side, side);
  float* pixels = image->Pixels();
  for (long y = 0; y < side; ++y)
    for (long x = 0; x < side; ++x) pixels[x + y * side] = static_cast<float>((x * 7 + y * 13) % 251);
  image->SetName("bench");
  return image;
}

void ArrayFFT(benchmark::State& state) {
  const long side = state.range(0);
  std::unique_ptr<TImage> source(PatternImage(side));
  TArray(*source->mData).FFT();  // the plan is made once per shape, before timing
  for (auto _ : state) {
    state.PauseTiming();
    TArray a(*source->mData);
    state.ResumeTiming();
    a.FFT();
    benchmark::DoNotOptimize(a.mData);
  }
}
BENCHMARK(ArrayFFT)->Arg(512)->Arg(4096)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void MenuFFT4096(benchmark::State& state) {
  CommandBench();
  auto* window = new TImageWindow(PatternImage(4096));
  platform::DeliverPostedEvents();
  TImageWindow::mProcessInPlace = false;
  TArray(*window->Image()->mData).FFT();  // the plan, before timing
  for (auto _ : state) {
    window->HandleCommand(platform::FourChar("fft "));
    state.PauseTiming();
    if (gCurrentFrontImageWindow != window) DeleteWindow(gCurrentFrontImageWindow);
    state.ResumeTiming();
  }
  DeleteWindow(window);
}
BENCHMARK(MenuFFT4096)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Fourier ▸ FFT of the 4096² image on every core the process may use against the same command on
// one thread, timed in turns: `all_over_one`, whose aim is 0.4 on four cores (run pinned with
// taskset), and `efficiency`, one over that ratio and the cores.
void MenuFFT4096AllCores(benchmark::State& state) {
  CommandBench();
  auto* window = new TImageWindow(PatternImage(4096));
  platform::DeliverPostedEvents();
  TImageWindow::mProcessInPlace = false;
  const auto fft = [&] {
    window->HandleCommand(platform::FourChar("fft "));
    if (gCurrentFrontImageWindow != window) DeleteWindow(gCurrentFrontImageWindow);
  };
  fft();
  for (auto _ : state) fft();
  const double cores = double(numeric::UsableCores());
  const double ratio = AlternatingRatio(
      fft, [&] { numeric::RunOnOneThread(fft); }, 0.0);
  state.counters["cores"] = cores;
  state.counters["all_over_one"] = ratio;
  state.counters["efficiency"] = 1.0 / (ratio * cores);
  DeleteWindow(window);
}
BENCHMARK(MenuFFT4096AllCores)->Unit(benchmark::kMillisecond)->Iterations(3);

void LiveSpectrumStep512(benchmark::State& state) {
  CommandBench();
  auto* window = new TImageWindow(PatternImage(1024));
  window->SetSelection(std::make_unique<TSelection>(platform::MakeRect(100, 100, 612, 612), window));
  window->HandleCommand(platform::FourChar("Lfft"));
  TImageWindow* spectrum = gCurrentFrontImageWindow;
  platform::DeliverPostedEvents();
  if (spectrum == window || window->GetListenerToMessage(kLiveSpectrum) == nullptr) {
    state.SkipWithError("no live spectrum follows the window");
    DeleteWindow(window);
    return;
  }
  window->FeedLiveSpectrum();
  int step = 1;
  const auto liveStep = [&] {
    window->Selection()->Shift(step, 0);
    step = -step;
    window->FeedLiveSpectrum();
  };
  for (auto _ : state) liveStep();
  // The yardstick: the transform alone, in place on a complex 512² array refilled (untimed) with
  // the selection's pixels before each run.
  std::unique_ptr<TImage> source(PatternImage(512));
  const TArray pixels = TArray::ComplexCopy(*source->mData);
  TArray transformed = pixels;
  state.counters["vs_fft"] = AlternatingRatio(
      liveStep, [&] { transformed.FFT(); },
      [&] { std::copy_n(pixels.mData, pixels.FloatCount(), transformed.mData); });
  DeleteWindow(spectrum);
  DeleteWindow(window);
}
BENCHMARK(LiveSpectrumStep512)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
