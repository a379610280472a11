// The plateau peak search and the Gaussian peak fits on a 4096 × 4096 image of about 10,000
// peaks. The search on all cores is measured against one single-threaded bare 3 × 3 maximum
// filter over the same image in the same run (counter "search / bare filter"); the fits of size
// 26 on one thread against all cores (counters fits/s, the parallel efficiency T1 / (N · TN)
// and the CPU time per fit on each). Both give the same peaks and rows on any number of threads.

#include "numeric/ParallelBlocks.h"
#include "image/TImage.h"
#include "numeric/TArray.h"
#include "peaks/PeakCriteraRecord.h"
#include "peaks/PeakFitDrivers.h"
#include "peaks/PlateauPeakSearch.h"
#include "peaks/TPeakArray.h"
#include "peaks/TPeakList.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <ctime>
#include <functional>
#include <memory>
#include <random>
#include <vector>

namespace {

constexpr long kSide = 4096;

// Gaussians of width 2.5 on a jittered 100 × 100 grid over a little noise.
const TImage& PeakImage() {
  static const std::unique_ptr<TImage> image = [] {
    auto im = std::make_unique<TImage>(kSide, kSide);
    float* d = im->mData->mData;
    std::mt19937 random(47);
    std::uniform_real_distribution<float> noise(0, 1), jitter(-8, 8), height(60, 120);
    for (long i = 0; i < kSide * kSide; ++i) d[i] = noise(random);
    const float step = float(kSide) / 100;
    for (int j = 0; j < 100; ++j)
      for (int i = 0; i < 100; ++i) {
        const float cx = step * (float(i) + 0.5f) + jitter(random), cy = step * (float(j) + 0.5f) + jitter(random);
        const float a = height(random);
        for (long y = long(cy) - 8; y <= long(cy) + 8; ++y)
          for (long x = long(cx) - 8; x <= long(cx) + 8; ++x) {
            const float dx = float(x) - cx, dy = float(y) - cy;
            d[y * kSide + x] += a * std::exp(-(dx * dx + dy * dy) / 6.25f);
          }
      }
    im->mData->ResetStatistics();
    return im;
  }();
  return *image;
}

// The bare reference: one thread, the 3 × 3 maximum of the interior pixels.
void BareMaximumFilter(const float* s, float* d, long w, long h) {
  for (long y = 1; y < h - 1; ++y)
    for (long x = 1; x < w - 1; ++x) {
      float m = s[(y - 1) * w + x - 1];
      for (long dy = -1; dy <= 1; ++dy)
        for (long dx = -1; dx <= 1; ++dx) m = std::max(m, s[(y + dy) * w + x + dx]);
      d[y * w + x] = m;
    }
}

double Seconds(const std::function<void()>& f) {
  const auto t0 = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void BM_FindPeaksAgainstBareFilter(benchmark::State& state) {
  const TImage& image = PeakImage();
  std::vector<float> out(static_cast<std::size_t>(kSide * kSide));
  PeakCriteraRecord criteria;
  criteria.minValue = 30;
  criteria.maxValue = 1000;
  double bare = 0, search = 0;
  long found = 0;
  for (auto _ : state) {
    bare += Seconds([&] { BareMaximumFilter(image.mData->mData, out.data(), kSide, kSide); });
    benchmark::DoNotOptimize(out.data());
    search += Seconds([&] {
      const std::unique_ptr<TPeakList> list = FindPeaks(image, criteria);
      found = list ? list->Count() : 0;
    });
  }
  state.counters["peaks"] = double(found);
  state.counters["bare filter [ms]"] = 1e3 * bare / double(state.iterations());
  state.counters["search [ms]"] = 1e3 * search / double(state.iterations());
  state.counters["search / bare filter"] = search / bare;
}
BENCHMARK(BM_FindPeaksAgainstBareFilter)->Unit(benchmark::kMillisecond)->Iterations(3);

// CPU time of the whole process [s].
double ProcessSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
}

// Besides the wall-clock rates, the CPU time per fit on one thread and on all cores: on a
// machine that others share, the wall clock of all cores says little, while a CPU time per fit
// that grows with the threads shows what they cost each other (waits, shared caches, faults).
// One untimed call first, so that neither side pays for the first call's storage.
void BM_FitPeaksOneThreadAgainstAll(benchmark::State& state) {
  const TImage& image = PeakImage();
  PeakCriteraRecord criteria;
  criteria.minValue = 30;
  criteria.maxValue = 1000;
  const std::unique_ptr<TPeakList> list = FindPeaks(image, criteria);
  const TPeakArray peaks(*list);
  const long cores = numeric::UsableCores();
  double one = 0, all = 0, oneCpu = 0, allCpu = 0;
  long rows = 0;
  const auto fit = [&](long threads) {
    rows = FitPeaks(image, &peaks, 10, 26, 100, 10, PeakShapeType::kGaussian, numeric::ThreadLimit(threads))->mHeight;
  };
  fit(0);
  for (auto _ : state) {
    double cpu = ProcessSeconds();
    one += Seconds([&] { fit(1); });
    oneCpu += ProcessSeconds() - cpu;
    cpu = ProcessSeconds();
    all += Seconds([&] { fit(0); });
    allCpu += ProcessSeconds() - cpu;
  }
  const double n = double(state.iterations()), fits = double(peaks.Count()) * n;
  state.counters["fits"] = double(rows);
  state.counters["fits/s, 1 thread"] = fits / one;
  state.counters["fits/s, all cores"] = fits / all;
  state.counters["cores"] = double(cores);
  state.counters["parallel efficiency"] = one / (double(cores) * all);
  state.counters["CPU/fit [us], 1 thread"] = 1e6 * oneCpu / fits;
  state.counters["CPU/fit [us], all cores"] = 1e6 * allCpu / fits;
}
BENCHMARK(BM_FitPeaksOneThreadAgainstAll)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
