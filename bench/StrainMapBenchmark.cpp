// The strain maps of the displacement analysis (e1 and e2, every pixel the value of its nearest
// peak) on a 4096 × 4096 image of 10,000 peaks, on all cores, against one single-threaded bare
// loop writing every pixel of the two maps in the same run (counter "maps / bare loop"). Before
// timing, the maps of a 256 × 256 image are checked against the brute scan of every peak at
// every pixel.

#include "image/TImage.h"
#include "numeric/TArray.h"
#include "numeric/TVector.h"
#include "peaks/TLatticePeakImage.h"
#include "peaks/TPeakArray.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <random>
#include <vector>

namespace {

constexpr long kSide = 4096;

// Peaks n, m = 0 … count − 1 of a lattice filling the side, jittered and strained.
TLatticePeakImage StrainedGrid(long side, int count) {
  const float step = float(side) / float(count);
  const TLattice lattice(TVector(step / 2, step / 2, 0, 0), TVector(step, 0, 0, 0), TVector(0, step, 0, 0));
  std::mt19937 random(48);
  std::uniform_real_distribution<float> jitter(-0.05f * step, 0.05f * step);
  TPeakArray peaks;
  for (int m = 0; m < count; ++m)
    for (int n = 0; n < count; ++n) {
      const float x = step / 2 + float(n) * step, y = step / 2 + float(m) * step;
      peaks.Add(x + 0.002f * x + jitter(random), y - 0.001f * y + jitter(random));
    }
  return TLatticePeakImage(peaks, lattice, side, side);
}

double Seconds(const std::function<void()>& f) {
  const auto t0 = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// The maps of the grid against the brute scan: the same value at every pixel.
void CheckAgainstBruteScan() {
  const TLatticePeakImage grid = StrainedGrid(256, 24);
  const TPrincipalStrainMaps maps = grid.PrincipalStrainMaps(256, 256);
  for (const bool first : {true, false}) {
    const TImage* map = first ? maps.e1.get() : maps.e2.get();
    std::vector<TMapSite> sites;
    for (const TLatticePeak& p : grid.peaks)
      if (p.valid) {
        const TPrincipalStrain e = p.principalStrain();
        sites.push_back({std::trunc(p.imageX), std::trunc(p.imageY), first ? e.e1 : e.e2});
      }
    const std::vector<std::int32_t> brute = BruteNearestSiteLabels(sites, 256, 256);
    for (std::size_t i = 0; i < brute.size(); ++i)
      if (map->Pixels()[i] != sites[std::size_t(brute[i])].value) {
        std::fprintf(stderr, "strain map differs from the brute scan at pixel %zu\n", i);
        std::abort();
      }
  }
}

void BM_StrainMapsAgainstBareLoop(benchmark::State& state) {
  CheckAgainstBruteScan();
  const TLatticePeakImage grid = StrainedGrid(kSide, 100);
  std::vector<float> e1(static_cast<std::size_t>(kSide * kSide)), e2(e1.size());
  double bare = 0, maps = 0;
  for (auto _ : state) {
    bare += Seconds([&] {
      for (long i = 0; i < kSide * kSide; ++i) {
        e1[std::size_t(i)] = float(i & 1023);
        e2[std::size_t(i)] = float(i >> 12);
      }
    });
    benchmark::DoNotOptimize(e1.data());
    benchmark::DoNotOptimize(e2.data());
    maps += Seconds([&] {
      const TPrincipalStrainMaps both = grid.PrincipalStrainMaps(kSide, kSide);
      benchmark::DoNotOptimize(both.e1->Pixels());
      benchmark::DoNotOptimize(both.e2->Pixels());
    });
  }
  state.counters["peaks"] = double(grid.columns * grid.rows);
  state.counters["bare loop [ms]"] = 1e3 * bare / double(state.iterations());
  state.counters["maps [ms]"] = 1e3 * maps / double(state.iterations());
  state.counters["maps / bare loop"] = maps / bare;
}
BENCHMARK(BM_StrainMapsAgainstBareLoop)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
