// The peak-list built-ins on 100 000 random peaks of a shown 4096² image, run as scripts:
// getpeaklist, setpeaklist and getpeaklist again, removeclosepeaks (d = 3) and mergepeaklists of two lists of
// 50 000, each against std::sort of the 100 000 x coordinates, the yardstick of a list walk
// that is not quadratic.

#include "app/TDisplayObjectList.h"
#include "app/UserMessages.h"
#include "app/ui/TQuorvalisApp.h"
#include "image/TImage.h"
#include "image/ui/ImageWindowHooks.h"
#include "imagewindow/ImageLookups.h"
#include "imagewindow/TImageWindow.h"
#include "peaks/TPeakList.h"
#include "platform/ui/PlatformApplication.h"
#include "script/ScriptRun.h"
#include "script/ui/WindowBuiltins.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr long kPeaks = 100000;
constexpr float kSide = 4096.0f;

struct TBench {
  TBench() {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    platformApp = std::make_unique<platform::TPlatformApplication>(argc, argv);
    app = std::make_unique<TQuorvalisApp>();
    gTheApp = app.get();
    InstallImageWindowHooks();
    qrvs::script_ui::InstallWindowBuiltins();
    InstallMessageSinks({[](std::string_view) {}, {}, [](std::string_view) {}, [] {}});
    std::mt19937 random(59);
    std::uniform_real_distribution<float> at(0.0f, kSide);
    for (long k = 0; k < kPeaks; ++k) peaks.emplace_back(at(random), at(random), 1.0f);
    Run("image a = exprsize(4096, 4096, 0)\nsetname(a, \"bench\")\nshow(a)\n");
    window = dynamic_cast<TImageWindow*>(FindImageWithWindowName("bench")->GetWindow());
  }
  static void Run(const std::string& script) { qrvs::script::ExecuteScript(script); }
  // Puts the lists on the window in place of whatever lists it has.
  void Place(const std::vector<std::vector<TPeak>>& lists) const {
    TDisplayObjectList& objects = window->DisplayObjects();
    for (int i = objects.Count(); i-- > 0;)
      if (auto* list = dynamic_cast<TPeakList*>(objects.GetObject(i))) objects.RemoveObject(list);
    for (const auto& peaks : lists) {
      auto* list = new TPeakList(peaks);
      window->AddDisplayObject(list);
      list->SetWindow(window);
    }
  }
  int argc = 1;
  char name[8] = "bench";
  char* argv[2] = {name, nullptr};
  std::unique_ptr<platform::TPlatformApplication> platformApp;
  std::unique_ptr<TQuorvalisApp> app;
  TImageWindow* window = nullptr;
  std::vector<TPeak> peaks;
};

TBench& Bench() {
  static TBench* bench = new TBench;  // lives to the end of the run
  return *bench;
}

void StdSortOfX(benchmark::State& state) {
  TBench& b = Bench();
  std::vector<float> x;
  for (const TPeak& p : b.peaks) x.push_back(p.x);
  for (auto _ : state) {
    state.PauseTiming();
    std::vector<float> copy = x;
    state.ResumeTiming();
    std::sort(copy.begin(), copy.end());
    benchmark::DoNotOptimize(copy.data());
  }
}
BENCHMARK(StdSortOfX)->Unit(benchmark::kMillisecond);

// getpeaklist of the window's 100 000 peaks, setpeaklist of that 3 × 100 000 image, getpeaklist again.
void SetAndGetPeakList(benchmark::State& state) {
  TBench& b = Bench();
  for (auto _ : state) {
    state.PauseTiming();
    b.Place({b.peaks});
    state.ResumeTiming();
    TBench::Run("image a := getnamedimage(\"bench\")\nimage p = getpeaklist(a)\nsetpeaklist(a, p)\nimage q = getpeaklist(a)\n");
  }
}
BENCHMARK(SetAndGetPeakList)->Unit(benchmark::kMillisecond);

void RemoveClosePeaks(benchmark::State& state) {
  TBench& b = Bench();
  for (auto _ : state) {
    state.PauseTiming();
    b.Place({b.peaks});
    state.ResumeTiming();
    TBench::Run("image a := getnamedimage(\"bench\")\nremoveclosepeaks(a, 3)\n");
  }
}
BENCHMARK(RemoveClosePeaks)->Unit(benchmark::kMillisecond);

void MergePeakLists(benchmark::State& state) {
  TBench& b = Bench();
  const auto half = b.peaks.begin() + kPeaks / 2;
  const std::vector<TPeak> first(b.peaks.begin(), half), second(half, b.peaks.end());
  for (auto _ : state) {
    state.PauseTiming();
    b.Place({first, second});
    state.ResumeTiming();
    TBench::Run("image a := getnamedimage(\"bench\")\nmergepeaklists(a)\n");
  }
}
BENCHMARK(MergePeakLists)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
