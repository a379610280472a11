// The section views of PrismolithX at about 10⁵ and 10⁶ atoms: silicon down [1 1 0] in fields of
// 510 and 1 615 Å built on all cores against a bare one-thread loop over the same candidates (one
// 3 × 3 product and box test each); a silicon/silicon interface with B turned (and its test of B
// against A) against that loop plus a bare cell-list search; the random displacement (0.3 Å, 1.5
// Å apart) against a bare cell-list query per atom, also as the ratio of the two timed in turns;
// and a grain-rotation step (the interface rebuilt, sorted and painted on the offscreen canvas).

#include <benchmark/benchmark.h>

#include "../AlternatingRatio.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <numbers>
#include <vector>

#include "builder/CellGeometry.h"
#include "builder/CrossSections.h"
#include "builder/OrientationRelation.h"
#include "builder/RandomDisplacement.h"
#include "crystal/ZoneVectors.h"
#include "builder/TBuilderState.h"
#include "builder/ViewBoxes.h"
#include "builder/ui/ScreenRedraw.h"
#include "builder/ui/ViewWindowPainter.h"
#include "crystal/ElementData.h"
#include "platform/ui/OffscreenWorld.h"
#include "platform/ui/PlatformApplication.h"

namespace {

using namespace qrvs::builder;

constexpr float kSmallField = 510.0f, kLargeField = 1615.0f;  // [Å]

Xtal Silicon() {
  Xtal x;
  x.a = x.b = x.c = 5.431f;
  x.alpha = x.beta = x.gamma = std::numbers::pi_v<float> / 2;
  x.defined = 1;
  const float p[8][3] = {{0, 0, 0},          {0, .5f, .5f},      {.5f, 0, .5f},      {.5f, .5f, 0},
                         {.25f, .25f, .25f}, {.25f, .75f, .75f}, {.75f, .25f, .75f}, {.75f, .75f, .25f}};
  for (const auto& q : p) {
    AtomRec a;
    a.type = 1;
    a.atomicNumber = 14;
    a.symbol = ElementSymbol(14);
    a.x = q[0], a.y = q[1], a.z = q[2];
    x.atoms.push_back(a);
  }
  AtomRec type = x.atoms[0];
  x.typeList = {type};
  return x;
}

std::unique_ptr<TBuilderState> SlabState(float field) {
  auto state = std::make_unique<TBuilderState>();
  state->maxAtoms = 2000000;
  state->geometry.xRes = 1024;
  state->geometry.yRes = 1024;
  state->Slot(TCrystalId::A).xtal = Silicon();
  state->view.fieldOfViewX = state->view.fieldOfViewY = field;
  return state;
}

// Silicon A over silicon B turned 17° about the viewing axis, the interface (0 0 1) seen down
// [1 −1 0].
std::unique_ptr<TBuilderState> InterfaceState(float field) {
  auto state = SlabState(field);
  state->Slot(TCrystalId::B).xtal = Silicon();
  state->SetCellMatrices(TCrystalId::A);
  state->SetCellMatrices(TCrystalId::B);
  TOrientation& o = state->orientation;
  o.orDefined = o.zoneDefined = o.ifDefined = true;
  o.zoneAxis = o.zoneA = TVector(1, -1, 0, 0);
  o.interfaceNormal = TVector(0, 0, 1, 0);
  state->interfaceSettings.width = state->interfaceSettings.height = field;
  state->interfaceSettings.rotationB = 17;
  return state;
}

// The candidates of a slab: every atom of every cell of the range, one 3 × 3 product and the box
// test each, on one thread.
long BareSlabLoop(const Xtal& x, const TMatrix& m, const TCellRange& range, float w, float h, float depth) {
  long kept = 0;
  for (int i = range.low[0]; i <= range.high[0]; ++i)
    for (int j = range.low[1]; j <= range.high[1]; ++j)
      for (int k = range.low[2]; k <= range.high[2]; ++k)
        for (const AtomRec& a : x.atoms) {
          const float p0 = static_cast<float>(i) + a.x, p1 = static_cast<float>(j) + a.y, p2 = static_cast<float>(k) + a.z;
          const float X = m.m[0][0] * p0 + m.m[0][1] * p1 + m.m[0][2] * p2;
          const float Y = m.m[1][0] * p0 + m.m[1][1] * p1 + m.m[1][2] * p2;
          const float D = m.m[2][0] * p0 + m.m[2][1] * p1 + m.m[2][2] * p2;
          kept += X >= 0 && X <= w && Y >= -h / 2 && Y <= h / 2 && D >= 0 && D <= depth;
        }
  return kept;
}

// The slab's screen matrix and cell range, as the builder makes them.
struct TSlabCandidates {
  TMatrix toScreen;
  TCellRange range;
};
TSlabCandidates SlabCandidates(TBuilderState& state) {
  Xtal& x = state.CurrentXtal();
  state.SetCellMatrices(state.current);
  const TVector zone(1, 1, 0, 0);
  TVector g, e1, e2;
  TMatrix section, inverse;
  FindShortestGVector(ReciprocalCell(x), zone, g);
  SetXtalToXSection(state.CurrentSlot().T, zone, g, section, e1, e2);
  TSlabCandidates c;
  c.range = *SetFieldOfViewAxes(state, zone, section);
  ::InvertMatrix(section, inverse);
  ::TransposeMatrix(inverse, c.toScreen);
  return c;
}

void BM_SiliconSection(benchmark::State& bench) {
  auto state = SlabState(bench.range(0) == 0 ? kSmallField : kLargeField);
  for (auto _ : bench) {
    if (ViewXtalXSection(*state, {1, 1, 0}) != TSectionResult::kBuilt) bench.SkipWithError("not built");
    benchmark::DoNotOptimize(state->screenAtoms.data());
  }
  bench.counters["atoms"] = static_cast<double>(state->screenAtoms.size());
}
BENCHMARK(BM_SiliconSection)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BareSlabLoop(benchmark::State& bench) {
  auto state = SlabState(bench.range(0) == 0 ? kSmallField : kLargeField);
  const TSlabCandidates c = SlabCandidates(*state);
  const float w = state->view.fieldOfViewX, h = state->view.fieldOfViewY, depth = state->view.fieldOfViewZ;
  long kept = 0;
  for (auto _ : bench) {
    kept = BareSlabLoop(state->CurrentXtal(), c.toScreen, c.range, w, h, depth);
    benchmark::DoNotOptimize(kept);
  }
  bench.counters["candidates"] = c.range.Cells() * 8;
  bench.counters["kept"] = static_cast<double>(kept);
}
BENCHMARK(BM_BareSlabLoop)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SiliconInterface(benchmark::State& bench) {
  auto state = InterfaceState(bench.range(0) == 0 ? kSmallField : kLargeField);
  for (auto _ : bench) {
    if (DrawIFCrossSection(*state) != TSectionResult::kBuilt) bench.SkipWithError("not built");
    benchmark::DoNotOptimize(state->screenAtoms.data());
  }
  bench.counters["atoms"] = static_cast<double>(state->screenAtoms.size());
}
BENCHMARK(BM_SiliconInterface)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// A bare cell list of the points, binned by `cell` Å, asked once per point for a neighbour
// closer than `distance`.
struct TBareCellList {
  TBareCellList(const std::vector<std::array<float, 3>>& points, float cell) : size(cell) {
    for (std::size_t k = 0; k < 3; ++k) {
      low[k] = high[k] = points.empty() ? 0 : points[0][k];
      for (const auto& p : points) low[k] = std::min(low[k], p[k]), high[k] = std::max(high[k], p[k]);
      n[k] = static_cast<int>((high[k] - low[k]) / size) + 1;
    }
    head.assign(static_cast<std::size_t>(n[0]) * n[1] * n[2], -1);
    next.assign(points.size(), -1);
    for (std::size_t i = 0; i < points.size(); ++i) {
      const std::size_t b = Bin(points[i]);
      next[i] = head[b];
      head[b] = static_cast<int>(i);
    }
  }
  std::size_t Bin(const std::array<float, 3>& p) const {
    std::size_t b = 0;
    for (std::size_t k = 0; k < 3; ++k) b = b * static_cast<std::size_t>(n[k]) + static_cast<std::size_t>((p[k] - low[k]) / size);
    return b;
  }
  bool AnyCloser(const std::vector<std::array<float, 3>>& points, std::size_t i, float d2) const {
    const auto& p = points[i];
    int c[3];
    for (std::size_t k = 0; k < 3; ++k) c[k] = static_cast<int>((p[k] - low[k]) / size);
    for (int x = std::max(c[0] - 1, 0); x <= std::min(c[0] + 1, n[0] - 1); ++x)
      for (int y = std::max(c[1] - 1, 0); y <= std::min(c[1] + 1, n[1] - 1); ++y)
        for (int z = std::max(c[2] - 1, 0); z <= std::min(c[2] + 1, n[2] - 1); ++z)
          for (int j = head[(static_cast<std::size_t>(x) * n[1] + y) * n[2] + z]; j >= 0; j = next[static_cast<std::size_t>(j)]) {
            if (static_cast<std::size_t>(j) == i) continue;
            const float dx = p[0] - points[j][0], dy = p[1] - points[j][1], dz = p[2] - points[j][2];
            if (dx * dx + dy * dy + dz * dz < d2) return true;
          }
    return false;
  }
  float size;
  std::array<float, 3> low{}, high{};
  std::array<int, 3> n{};
  std::vector<int> head, next;
};

std::vector<std::array<float, 3>> PointsOf(const TBuilderState& state) {
  std::vector<std::array<float, 3>> points;
  for (const ScreenAtomRec& a : state.screenAtoms) points.push_back({a.rx, a.ry, a.rz});
  return points;
}

// The interface's own yardstick: the bare loop over both crystals' candidates and a cell-list
// search (2 Å cells) of every atom of the built view for one closer than 0.1 Å.
void BM_BareInterfaceLoopAndSearch(benchmark::State& bench) {
  auto state = InterfaceState(bench.range(0) == 0 ? kSmallField : kLargeField);
  DrawIFCrossSection(*state);
  const auto points = PointsOf(*state);
  const auto boxes = SetInterfaceAxes(*state, false);
  TMatrix toA, toB;
  ::InvertMatrix(boxes->boxToA, toA);
  ::InvertMatrix(boxes->boxToB, toB);
  const float w = state->interfaceSettings.width, h = state->interfaceSettings.height;
  for (auto _ : bench) {
    long kept = BareSlabLoop(state->Slot(TCrystalId::A).xtal, toA, boxes->rangeA, w, h, boxes->depthA);
    kept += BareSlabLoop(state->Slot(TCrystalId::B).xtal, toB, boxes->rangeB, w, h, boxes->depthB);
    TBareCellList list(points, 2.0f);
    for (std::size_t i = 0; i < points.size(); ++i) kept += list.AnyCloser(points, i, 0.01f);
    benchmark::DoNotOptimize(kept);
  }
  bench.counters["candidates"] = (boxes->rangeA.Cells() + boxes->rangeB.Cells()) * 8;
}
BENCHMARK(BM_BareInterfaceLoopAndSearch)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// About 10⁵ and 10⁶ silicon atoms of a [0 0 1] slab displaced; the far face is left out, its
// atoms being the near face's images one repeat deeper, where every wrapped depth would land.
std::unique_ptr<TBuilderState> RandomizeState(int size) {
  auto state = SlabState(size == 0 ? 585.0f : 1850.0f);
  ViewXtalXSection(*state, {0, 0, 1});
  auto& atoms = state->screenAtoms;
  const float depth = state->view.fieldOfViewZ;
  atoms.erase(std::remove_if(atoms.begin(), atoms.end(), [&](const ScreenAtomRec& a) { return a.rz >= depth; }),
              atoms.end());
  state->randomizeData = {0.3f, 1.5f, 10, 1, 0};
  return state;
}

// The displacement's yardstick: a bare cell list of the undisplaced atoms (1.5 Å cells) made and
// asked once per atom for one closer than 1.5 Å, on one thread.
long BareCellListQueries(const std::vector<std::array<float, 3>>& points) {
  TBareCellList list(points, 1.5f);
  long close = 0;
  for (std::size_t i = 0; i < points.size(); ++i) close += list.AnyCloser(points, i, 1.5f * 1.5f);
  return close;
}

// Also reports `vs_bare`: the displacement over the yardstick, the two timed in turns
// (AlternatingRatio.h), the list put back (untimed) before each round. Timed as two benchmarks
// seconds apart, each side moved by 1.5× from run to run on an otherwise idle virtual machine;
// and here a state's first displacement, which lays out its kept memory (and the spare list the
// sort moves the atoms into), is one of only two or three iterations at 10⁶ atoms.
void BM_Randomize(benchmark::State& bench) {
  auto state = RandomizeState(static_cast<int>(bench.range(0)));
  const auto original = state->screenAtoms;
  std::int32_t failures = 0;
  for (auto _ : bench) {
    bench.PauseTiming();
    state->screenAtoms = original;
    bench.ResumeTiming();
    const auto outcome = RandomizeXSection(*state, nullptr);
    failures = outcome.failures;
  }
  state->screenAtoms = original;
  const auto points = PointsOf(*state);
  long close = 0;
  bench.counters["vs_bare"] =
      AlternatingRatio([&] { RandomizeXSection(*state, nullptr); }, [&] { close += BareCellListQueries(points); },
                       [&] { state->screenAtoms = original; });
  benchmark::DoNotOptimize(close);
  bench.counters["atoms"] = static_cast<double>(original.size());
  bench.counters["failures"] = failures;
}
BENCHMARK(BM_Randomize)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BareCellListQueries(benchmark::State& bench) {
  auto state = RandomizeState(static_cast<int>(bench.range(0)));
  const auto points = PointsOf(*state);
  for (auto _ : bench) benchmark::DoNotOptimize(BareCellListQueries(points));
  bench.counters["atoms"] = static_cast<double>(points.size());
}
BENCHMARK(BM_BareCellListQueries)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// One step of a grain rotation: B turned by a degree, the interface rebuilt, sorted and painted.
void BM_GrainRotationStep(benchmark::State& bench) {
  auto state = InterfaceState(bench.range(0) == 0 ? kSmallField : kLargeField);
  platform::TOffscreenWorld world(platform::MakeRect(0, 0, 1024, 1024), 32);
  for (auto _ : bench) {
    state->interfaceSettings.rotationB += 1;
    if (DrawIFCrossSection(*state) != TSectionResult::kBuilt) bench.SkipWithError("not built");
    TViewWindowPainter painter(world.Port(), *state, state->CurrentXtal());
    DrawScreenObjects(*state, painter);
  }
  bench.counters["atoms"] = static_cast<double>(state->screenAtoms.size());
  bench.counters["fps"] = benchmark::Counter(static_cast<double>(bench.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_GrainRotationStep)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  platform::TPlatformApplication application(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
