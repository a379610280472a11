// The canvas hit test on silicon cross-sections along [0 0 1] (a = 5.431 Å, one cell deep) of
// 112² and 354² cells: 100,352 and 1,002,528 atoms on a 1024 × 768 canvas, scaled as the view
// scales them and sorted far to near. Timed: the grid made anew and 1,000 hit tests at random
// canvas points, against one bare pass over the atoms (the scan from the last atom to the first
// with the same tests: element shown, not deleted, inside the disc). Alternately in one run, the
// fastest of 7 each. Counters: "vs_bare" the grid's time over the bare pass (aim ≤ 1.5); "grid_ms"
// at 10⁶ over 10⁵ aims at ≤ 12.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <vector>

#include "BuilderSectionCase.h"
#include "builder/ScreenAtoms.h"
#include "builder/TBuilderState.h"

namespace {

using qrvs::builder::ScreenAtomRec;
using qrvs::builder::TBuilderState;

using qrvs::builder::bench::Seconds;
using qrvs::builder::bench::SiliconSection;

// The hit test as a plain scan, once.
long BarePass(const TBuilderState& state, std::int64_t h, std::int64_t v) {
  long hits = 0;
  const auto& atoms = state.screenAtoms;
  for (std::int64_t i = static_cast<std::int64_t>(atoms.size()) - 1; i >= 0; --i) {
    const ScreenAtomRec& a = atoms[static_cast<std::size_t>(i)];
    const int z = a.atomicNumber;
    if (z < 1 || z > qrvs::builder::kNumRadii || !state.drawElement[static_cast<std::size_t>(z - 1)] || a.occupancy < 0)
      continue;
    const std::int64_t dh = h - a.sx, dv = v - a.sy, r = std::int64_t{a.radius} - 2;
    hits += dh * dh + dv * dv < r * r;
  }
  return hits;
}

void BM_HitTest(benchmark::State& bench) {
  TBuilderState state;
  SiliconSection(state, static_cast<int>(bench.range(0)));
  std::mt19937 random(5);
  std::uniform_int_distribution<int> h(0, 1023), v(0, 767);
  std::vector<platform::Point> points(1000);
  for (auto& p : points) p = {h(random), v(random)};
  double grid = 1e9, bare = 1e9;
  long found = 0, bareHits = 0;
  for (auto _ : bench) {
    for (int k = 0; k < 7; ++k) {
      bare = std::min(bare, Seconds([&] { bareHits = BarePass(state, 512, 384); }));
      benchmark::DoNotOptimize(bareHits);
      state.ScreenAtomsChanged();  // the grid is made again
      grid = std::min(grid, Seconds([&] {
                        found = 0;
                        for (const platform::Point& p : points)
                          found += static_cast<long>(qrvs::builder::HitScreenAtoms(state, p).sites.size());
                      }));
    }
    bench.SetIterationTime(grid);
  }
  // Apart: the grid made, then the 1,000 points tested with it.
  double build = 1e9, points1000 = 1e9;
  for (int k = 0; k < 7; ++k) {
    state.ScreenAtomsChanged();
    build = std::min(build, Seconds([&] { qrvs::builder::HitScreenAtoms(state, points.front()); }));
    points1000 = std::min(points1000, Seconds([&] {
                            for (const platform::Point& p : points) qrvs::builder::HitScreenAtoms(state, p);
                          }));
  }
  bench.counters["build_ms"] = build * 1e3;
  bench.counters["points_ms"] = points1000 * 1e3;
  bench.counters["atoms"] = static_cast<double>(state.screenAtoms.size());
  bench.counters["radius_px"] = state.screenAtoms.front().radius;
  bench.counters["hits"] = static_cast<double>(found);
  bench.counters["grid_ms"] = grid * 1e3;
  bench.counters["bare_ms"] = bare * 1e3;
  bench.counters["vs_bare"] = grid / bare;
}

}  // namespace

BENCHMARK(BM_HitTest)->Arg(112)->Arg(354)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
