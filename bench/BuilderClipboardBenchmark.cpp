// The atom clipboard on a silicon cross-section of 354² cells (1,002,528 atoms on a 1024 × 768
// canvas) with a marquee of 218 × 218 pixels in its middle (about 10⁵ atoms inside). Timed: the copy
// of the atoms in the marquee, their cut, and the commit of their paste dragged by (3, 2) pixels
// (the landing test against every shown atom, then the append), each on all cores; against one
// yardstick: a bare pass over the atoms testing their centre against the marquee's rectangle,
// plus the canvas's own hit grid made of them. Alternately in one run, the fastest of 7 each.
// Counters "copy", "cut", "paste": each time over the yardstick (aim ≤ 2); "*_ms" the times.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "BuilderSectionCase.h"
#include "builder/AtomClipboard.h"
#include "builder/ScreenAtomGrid.h"
#include "builder/Selection.h"
#include "builder/TBuilderState.h"

namespace {

using qrvs::builder::ScreenAtomRec;
using qrvs::builder::TBuilderState;
using qrvs::builder::TSelectionArea;
using qrvs::builder::bench::Seconds;

// The centres inside the rectangle, counted by a plain scan.
long BarePass(const TBuilderState& state, const platform::Rect& r) {
  long inside = 0;
  const std::int32_t rows = state.geometry.yRes;
  for (const ScreenAtomRec& a : state.screenAtoms)
    inside += a.occupancy > 0 && r.Contains(platform::Point{a.sx, rows - a.sy - 1}) ? 1 : 0;
  return inside;
}

void BM_Clipboard(benchmark::State& bench) {
  TBuilderState state;
  qrvs::builder::bench::SiliconSection(state, static_cast<int>(bench.range(0)));
  state.maxAtoms = 1 << 21;
  const platform::Rect box = platform::MakeRect(403, 275, 621, 493);
  const TSelectionArea area({box});
  TSelectionArea moved = area;
  moved.Translate(3, 2);
  const std::size_t atoms = state.screenAtoms.size();
  qrvs::builder::TScreenAtomGrid grid;
  double bare = 1e9, copy = 1e9, cut = 1e9, paste = 1e9;
  long found = 0;
  std::int32_t copied = 0, added = 0;
  for (auto _ : bench) {
    for (int k = 0; k < 7; ++k) {
      bare = std::min(bare, Seconds([&] {
                        found = BarePass(state, box);
                        grid.Build(state.screenAtoms);
                      }));
      benchmark::DoNotOptimize(found);
      copy = std::min(copy, Seconds([&] { copied = qrvs::builder::CopyAtomsInRegion(state, area); }));
      state.clipboard.origArea = area;
      paste = std::min(paste, Seconds([&] { added = qrvs::builder::PasteAtomsInRegion(state, moved).added; }));
      state.screenAtoms.resize(atoms);
      cut = std::min(cut, Seconds([&] { qrvs::builder::ClearAtomsInRegion(state, area); }));
      for (ScreenAtomRec& a : state.screenAtoms)
        if (a.occupancy < 0) a.occupancy = -999.0f - a.occupancy;
    }
    bench.SetIterationTime(paste);
  }
  bench.counters["atoms"] = static_cast<double>(atoms);
  bench.counters["in_marquee"] = static_cast<double>(found);
  bench.counters["copied"] = copied;
  bench.counters["pasted"] = added;
  bench.counters["bare_ms"] = bare * 1e3;
  bench.counters["copy_ms"] = copy * 1e3;
  bench.counters["cut_ms"] = cut * 1e3;
  bench.counters["paste_ms"] = paste * 1e3;
  bench.counters["copy"] = copy / bare;
  bench.counters["cut"] = cut / bare;
  bench.counters["paste"] = paste / bare;
}

}  // namespace

BENCHMARK(BM_Clipboard)->Arg(354)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
