// A crystal view of about 100 000 screen atoms: one step of a drag (reprojection and the depth
// sort) against std::sort of as many 16-bit keys, and drawing the shaded balls against copying
// the same sprite as often with the toolkit's own image drawing (offscreen platform).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "crystal/ElementData.h"
#include "crystal/TCrystal.h"
#include "crystal/ui/CrystalDrawing.h"
#include "platform/ui/OffscreenWorld.h"
#include "platform/ui/PlatformApplication.h"
#include "platform/ui/ToolkitImageCopy.h"

namespace {

constexpr int kTargetAtoms = 100000;

// Copper (Fm-3m, 4 atoms a cell) in a block of 29 × 29 × 29 cells: 97 556 cell atoms and the
// repeated face atoms, just over 100 000 screen atoms.
std::unique_ptr<TCrystal>& BenchCrystal() {
  static std::unique_ptr<TCrystal> crystal = [] {
    LoadAtomDataFile();
    auto c = std::make_unique<TCrystal>(static_cast<TObjectWindow*>(nullptr));
    c->UpdateAtomStyles();
    c->CreateView(29, 29, 29);
    c->CreateUnitCellViewAtoms();
    c->SetTransformationMatrix(TVector(1, 2, 3, 0));
    return c;
  }();
  return crystal;
}

void BM_DragStep(benchmark::State& state) {
  TCrystal& c = *BenchCrystal();
  int sign = 1;
  for (auto _ : state) {
    c.Rotate(sign, sign, false);  // alternate so the view stays put
    sign = -sign;
    benchmark::DoNotOptimize(c.mScreenAtoms.data());
  }
  state.counters["atoms"] = c.mNumScreenAtoms;
}
BENCHMARK(BM_DragStep)->Unit(benchmark::kMillisecond);

void BM_SortInt16Keys(benchmark::State& state) {
  const int n = BenchCrystal()->mNumScreenAtoms;
  std::vector<std::int16_t> keys(static_cast<std::size_t>(n));
  std::mt19937 random(7);
  for (auto& k : keys) k = static_cast<std::int16_t>(random());
  std::vector<std::int16_t> work;
  for (auto _ : state) {
    work = keys;
    std::sort(work.begin(), work.end());
    benchmark::DoNotOptimize(work.data());
  }
  state.counters["atoms"] = n;
}
BENCHMARK(BM_SortInt16Keys)->Unit(benchmark::kMillisecond);

void BM_Draw3DScreenBalls(benchmark::State& state) {
  TCrystal& c = *BenchCrystal();
  platform::TOffscreenWorld world(platform::MakeRect(0, 0, 512, 512), 32);
  for (auto _ : state) {
    Draw3DScreenBalls(c, world.Port());
    benchmark::ClobberMemory();
  }
  state.counters["atoms"] = c.mNumScreenAtoms;
}
BENCHMARK(BM_Draw3DScreenBalls)->Unit(benchmark::kMillisecond);

// The same number of copies of one ball-sized sprite with the toolkit's own image drawing, at
// the atoms' places.
void BM_DrawImageSprites(benchmark::State& state) {
  TCrystal& c = *BenchCrystal();
  const float k = 1.0f / c.mAngstromPerPixel;
  const int d = std::max(2, static_cast<int>(2 * k * c.mAtomSizeFactor * c.mScreenAtoms[0].radius));
  platform::TToolkitImageCopy copy(d, d, 512, 512, platform::kRed);
  std::vector<platform::Point> places;
  for (int i = 0; i < c.mNumScreenAtoms; ++i) {
    const SAtom& s = c.mScreenAtoms[static_cast<std::size_t>(i)];
    places.push_back({s.screenH - d / 2, c.mViewHeight - s.screenV - d / 2});
  }
  for (auto _ : state) {
    copy.CopyAt(places);
    benchmark::ClobberMemory();
  }
  state.counters["atoms"] = c.mNumScreenAtoms;
}
BENCHMARK(BM_DrawImageSprites)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  platform::TPlatformApplication application(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
