// The builder's canvas (1024 × 768, offscreen platform) showing a cross-section of silicon along
// [001], one cell deep, of about 10⁵ and 10⁶ atoms. A redraw (the depth-order check, the balls,
// the copy to the window) with flat discs, with shaded balls and with shaded balls and Si–Si
// sticks, on all cores and on two; against them a bare one-thread loop stamping one ready sprite
// per atom into a canvas-sized buffer and a bare cell-list search of the bonded pairs. The depth
// sort of the screen atoms against std::sort of as many 32-bit keys. A marquee's atom selection
// against a bare loop testing every centre. The move tool's drag step on
// the 10⁶-atom section magnified (balls of some 10 pixels) against a bare copy of the same union
// rectangle from the picture to the window, and the removal of close atoms against the bare
// cell-list search of the same atoms at the same distance. The rotated-crystal view of a block of
// 23³ and 50³ silicon cells (about 10⁵ and 10⁶ atoms) turned by one drag step (the reprojection,
// the depth sort, the balls, the copy to the window), against the bare stamp of as many atoms.
// The flat redraw, the redraw with sticks, the rotation step and the marquee's selection are also timed in turns
// with their yardsticks (`vs_bare`). Aims (bench/README.md): flat 1.5 ×, shaded 2 ×, with sticks 3 × (stamp + pair
// search), rotation step 2.5 ×, sort 1.5 ×, marquee 1.5 ×, drag step 2 ×, Remove Close Atoms
// 2 ×; every figure at 10⁶ at most 12 times the one at 10⁵.

#include <benchmark/benchmark.h>

#include "../AlternatingRatio.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <random>
#include <vector>

#include "builder/CloseAtoms.h"
#include "builder/CrystalView.h"
#include "builder/ScreenAtomOperations.h"
#include "builder/Measuring.h"
#include "builder/ScreenAtoms.h"
#include "builder/Selection.h"
#include "crystal/ElementData.h"
#include "numeric/Rounding.h"
#include "builder/TBuilderState.h"
#include "builder/ViewRotation.h"
#include "builder/ui/AtomBalls.h"
#include "builder/ui/ScreenBalls.h"
#include "builder/ui/EditTools.h"
#include "builder/ui/ScreenRedraw.h"
#include "builder/ui/ViewCommands.h"
#include "builder/ui/ViewWindow.h"
#include "builder/ui/ViewWindowPainter.h"
#include "platform/ui/OffscreenWorld.h"
#include "platform/ui/PixelSprite.h"
#include "platform/ui/PlatformApplication.h"
#include "platform/ui/Region.h"

namespace {

constexpr std::int32_t kWidth = 1024, kHeight = 768;
constexpr float kSiliconA = 5.4309f;       // [Å]
constexpr float kSiliconBond = 2.3517f;    // a·√3/4 [Å]

// The eight atoms of the diamond cell, fractional.
constexpr std::array<std::array<float, 3>, 8> kDiamond{{{0, 0, 0}, {0, 0.5f, 0.5f}, {0.5f, 0, 0.5f}, {0.5f, 0.5f, 0},
                                                        {0.25f, 0.25f, 0.25f}, {0.25f, 0.75f, 0.75f},
                                                        {0.75f, 0.25f, 0.75f}, {0.75f, 0.75f, 0.25f}}};

struct TScene {
  qrvs::builder::TBuilderState state;
  qrvs::builder::Xtal crystal;
  platform::TOffscreenWorld canvas{platform::MakeRect(0, 0, kWidth, kHeight), 32};
  platform::TOffscreenWorld window{platform::MakeRect(0, 0, kWidth, kHeight), 32};
};

// n × n cells of silicon, one cell deep, as the cross-section view holds them: x from the left
// edge, y from the centre line, z into the slab [Å]; sorted back to front.
std::unique_ptr<TScene> MakeScene(int cells) {
  auto scene = std::make_unique<TScene>();
  auto& s = scene->state;
  s.view.currentView = qrvs::builder::TViewKind::kCrystal, s.view.xtalView = qrvs::builder::TXtalViewKind::kSection;
  s.geometry.xRes = kWidth, s.geometry.yRes = kHeight;
  const float side = static_cast<float>(cells) * kSiliconA;
  s.view.fieldOfViewX = s.view.fieldOfViewY = side;
  s.view.fieldOfViewZ = kSiliconA;
  s.screenAtoms.reserve(static_cast<std::size_t>(cells) * cells * 8);
  for (int u = 0; u < cells; ++u)
    for (int v = 0; v < cells; ++v)
      for (const auto& f : kDiamond) {
        qrvs::builder::ScreenAtomRec a;
        a.atomicNumber = 14;
        a.rx = (static_cast<float>(u) + f[0]) * kSiliconA;
        a.ry = (static_cast<float>(v) + f[1]) * kSiliconA - side / 2;
        a.rz = f[2] * kSiliconA;
        s.screenAtoms.push_back(a);
      }
  qrvs::builder::RecalculateScreenAtoms(s);
  qrvs::builder::SortScreenAtoms(s, static_cast<std::int32_t>(s.screenAtoms.size()));
  scene->crystal.bondList.AddBond({1, {}, 0.175f, 14, 14, kSiliconBond * 1.001f, kSiliconBond * 0.999f});
  return scene;
}

// 112² and 354² cells: 100 352 and 1 002 528 atoms.
TScene& Scene(int which) {
  static std::unique_ptr<TScene> scenes[2];
  auto& scene = scenes[which];
  if (!scene) scene = MakeScene(which == 0 ? 112 : 354);
  return *scene;
}

// The redraw: erase, balls (sorted first only when their walk finds the depth order broken),
// copy to the window.
void Redraw(TScene& scene, bool shaded, long threads) {
  auto& s = scene.state;
  platform::TPort& port = scene.canvas.Port();
  port.BackColor(platform::kWhite);
  port.EraseRect(port.Bounds());
  const qrvs::builder::TScreenPlane plane;
  qrvs::builder::PaintScreenAtomsFarToNear(s, [&](bool onlyInDepthOrder) {
    const qrvs::builder::TScreenBallsOptions options{threads, true, onlyInDepthOrder};
    return shaded ? qrvs::builder::Print3DScreenBalls(port, s, scene.crystal, s.screenAtoms, plane, options)
                  : qrvs::builder::Draw2DScreenBalls(port, s, scene.crystal, s.screenAtoms, plane, options);
  });
  platform::CopyBits(port, scene.window.Port(), port.Bounds(), scene.window.Port().Bounds(), platform::TransferMode::Copy);
}

// range(0): 0 for 10⁵ atoms, 1 for 10⁶; range(1): threads (0 all cores).
void RunRedraw(benchmark::State& state, bool shaded, bool sticks) {
  TScene& scene = Scene(static_cast<int>(state.range(0)));
  scene.crystal.drawBonds = sticks ? 1 : 0;
  // A redraw before timing: the first after the list changed sorts it and makes the kept buffers.
  Redraw(scene, shaded, static_cast<long>(state.range(1)));
  for (auto _ : state) {
    Redraw(scene, shaded, static_cast<long>(state.range(1)));
    benchmark::ClobberMemory();
  }
  state.counters["atoms"] = static_cast<double>(scene.state.screenAtoms.size());
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_RedrawFlat(benchmark::State& state) { RunRedraw(state, false, false); }
void BM_RedrawShaded(benchmark::State& state) { RunRedraw(state, true, false); }
void BM_RedrawShadedSticks(benchmark::State& state) { RunRedraw(state, true, true); }
BENCHMARK(BM_RedrawFlat)->ArgsProduct({{0, 1}, {0, 2}})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RedrawShaded)->ArgsProduct({{0, 1}, {0, 2}})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RedrawShadedSticks)->ArgsProduct({{0, 1}, {0, 2}})->Unit(benchmark::kMillisecond)->UseRealTime();

// One ready sprite (the flat silicon ball of the atoms' radius) stamped at every atom, one thread.
struct TBareStamp {
  const std::vector<qrvs::builder::ScreenAtomRec>& atoms;
  const platform::TPixelSprite* sprite = nullptr;
  std::int32_t radius = 1;
  std::vector<std::uint32_t> buffer = std::vector<std::uint32_t>(static_cast<std::size_t>(kWidth) * kHeight, 0xffffffffu);
  explicit TBareStamp(const qrvs::builder::TBuilderState& s) : atoms(s.screenAtoms) {
    qrvs::builder::TBallLook look;
    look.color = qrvs::builder::ViewElementColor(s, 14);
    look.radius = radius = std::max(atoms.front().radius, 1);
    sprite = &qrvs::builder::BallSprite(look);
  }
  void operator()() {
    auto* base = reinterpret_cast<std::uint8_t*>(buffer.data());
    for (const auto& a : atoms)
      platform::StampPixelSprite(*sprite, base, kWidth * 4, kWidth, 0, kHeight, a.sx, kHeight - a.sy - 1);
    benchmark::ClobberMemory();
  }
};

void BareStamp(benchmark::State& state, const qrvs::builder::TBuilderState& s) {
  TBareStamp stamp(s);
  for (auto _ : state) stamp();
  state.counters["atoms"] = static_cast<double>(stamp.atoms.size());
  state.counters["radius"] = stamp.radius;
}

void BM_BareStamp(benchmark::State& state) { BareStamp(state, Scene(static_cast<int>(state.range(0))).state); }
BENCHMARK(BM_BareStamp)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// ---- The rotated-crystal view -----------------------------------------------------------------

// Silicon as crystal A, its eight cell atoms, a block of n³ cells shown along [0 0 1] in a
// 1024 × 768 view window with the program's defaults (shaded balls, the block's outline).
struct TRotationScene {
  qrvs::builder::TBuilderState state;
  std::unique_ptr<qrvs::builder::TViewWindow> window;
};

std::unique_ptr<TRotationScene> MakeRotationScene(std::int16_t cells) {
  auto scene = std::make_unique<TRotationScene>();
  auto& s = scene->state;
  s.maxAtoms = 1 << 20;  // room for the 50³ block and its closing faces
  s.current = qrvs::builder::TCrystalId::A;
  qrvs::builder::Xtal& x = s.Slot(qrvs::builder::TCrystalId::A).xtal;
  x.a = x.b = x.c = kSiliconA;
  x.alpha = x.beta = x.gamma = DegreeToRad(90.0f);
  x.defined = 1;
  for (const auto& f : kDiamond) {
    qrvs::builder::AtomRec atom;
    atom.type = atom.atomicNumber = 14;
    atom.symbol = ElementSymbol(14);
    atom.x = f[0], atom.y = f[1], atom.z = f[2];
    x.atoms.push_back(atom);
  }
  x.nx = x.ny = x.nz = cells;
  s.SetCellMatrices(qrvs::builder::TCrystalId::A);
  s.view.currentView = qrvs::builder::TViewKind::kCrystal,
  s.view.xtalView = qrvs::builder::TXtalViewKind::kUnitCellBlock;
  scene->window = std::make_unique<qrvs::builder::TViewWindow>(s, 0, 0, kWidth, kHeight);
  qrvs::builder::ViewCrystalInWindow(s, *scene->window, {0, 0, 1});
  return scene;
}

// Their windows go before the application does.
std::unique_ptr<TRotationScene> gRotationScenes[2];

// range(0): 0 for 23³ cells, 1 for 50³.
TRotationScene& RotationScene(int which) {
  auto& scene = gRotationScenes[which];
  if (!scene) scene = MakeRotationScene(which == 0 ? 23 : 50);
  return *scene;
}

// One step of a drag with the rotate tool, as the drag's tracking makes it: 4 pixels to the side
// (1° about the screen y axis), then the view drawn again; the steps alternate so the view stays.
void BM_RotateCrystalStep(benchmark::State& state) {
  TRotationScene& scene = RotationScene(static_cast<int>(state.range(0)));
  auto& s = scene.state;
  const platform::Rect area = scene.window->DrawingArea();
  const std::int32_t cx = (area.left + area.right) / 2, cy = (area.top + area.bottom) / 2;
  int step = 0;
  for (auto _ : state) {
    const int from = step % 2 == 0 ? cx : cx + 4, to = step % 2 == 0 ? cx + 4 : cx;
    qrvs::builder::RotateByDrag(s, from, cy, to, cy, cx, cy, false);
    qrvs::builder::RedrawCrystalView(s, *scene.window);
    ++step;
    benchmark::ClobberMemory();
  }
  state.counters["atoms"] = static_cast<double>(s.screenAtoms.size());
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RotateCrystalStep)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The yardstick: the bare stamp over the block's screen atoms.
void BM_BareStampBlock(benchmark::State& state) {
  BareStamp(state, RotationScene(static_cast<int>(state.range(0))).state);
}
BENCHMARK(BM_BareStampBlock)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The bonded pairs by a bare cell list: cells as wide as the longest bond, each atom against the
// atoms of the 27 cells around its own, one thread.
long BarePairSearch(const std::vector<qrvs::builder::ScreenAtomRec>& atoms) {
  const float reach = kSiliconBond * 1.02f, reach2 = reach * reach;
  float lo[3] = {1e30f, 1e30f, 1e30f}, hi[3] = {-1e30f, -1e30f, -1e30f};
  for (const auto& a : atoms) {
    const float p[3] = {a.rx, a.ry, a.rz};
    for (int k = 0; k < 3; ++k) lo[k] = std::min(lo[k], p[k]), hi[k] = std::max(hi[k], p[k]);
  }
  int n[3];
  for (int k = 0; k < 3; ++k) n[k] = static_cast<int>((hi[k] - lo[k]) / reach) + 1;
  auto cell = [&](float x, float y, float z, int c[3]) {
    const float p[3] = {x, y, z};
    for (int k = 0; k < 3; ++k) c[k] = std::min(static_cast<int>((p[k] - lo[k]) / reach), n[k] - 1);
  };
  const std::size_t cells = static_cast<std::size_t>(n[0]) * n[1] * n[2];
  std::vector<std::uint32_t> start(cells + 1, 0), order(atoms.size());
  std::vector<std::uint32_t> of(atoms.size());
  for (std::size_t i = 0; i < atoms.size(); ++i) {
    int c[3];
    cell(atoms[i].rx, atoms[i].ry, atoms[i].rz, c);
    of[i] = static_cast<std::uint32_t>((static_cast<std::size_t>(c[2]) * n[1] + c[1]) * n[0] + c[0]);
    ++start[of[i] + 1];
  }
  for (std::size_t c = 0; c < cells; ++c) start[c + 1] += start[c];
  std::vector<std::uint32_t> fill(start.begin(), start.end() - 1);
  for (std::size_t i = 0; i < atoms.size(); ++i) order[fill[of[i]]++] = static_cast<std::uint32_t>(i);
  long pairs = 0;
  for (std::size_t i = 0; i < atoms.size(); ++i) {
    int c[3];
    cell(atoms[i].rx, atoms[i].ry, atoms[i].rz, c);
    for (int z = std::max(c[2] - 1, 0); z <= std::min(c[2] + 1, n[2] - 1); ++z)
      for (int y = std::max(c[1] - 1, 0); y <= std::min(c[1] + 1, n[1] - 1); ++y)
        for (int x = std::max(c[0] - 1, 0); x <= std::min(c[0] + 1, n[0] - 1); ++x) {
          const std::size_t b = (static_cast<std::size_t>(z) * n[1] + y) * n[0] + x;
          for (std::uint32_t s = start[b]; s < start[b + 1]; ++s) {
            const auto& o = atoms[order[s]];
            const float dx = o.rx - atoms[i].rx, dy = o.ry - atoms[i].ry, dz = o.rz - atoms[i].rz;
            pairs += order[s] < i && dx * dx + dy * dy + dz * dz <= reach2;
          }
        }
  }
  benchmark::DoNotOptimize(pairs);
  return pairs;
}

void BM_BarePairSearch(benchmark::State& state) {
  TScene& scene = Scene(static_cast<int>(state.range(0)));
  const auto& atoms = scene.state.screenAtoms;
  long pairs = 0;
  for (auto _ : state) pairs = BarePairSearch(atoms);
  state.counters["pairs"] = static_cast<double>(pairs);
  state.counters["atoms"] = static_cast<double>(atoms.size());
}
BENCHMARK(BM_BarePairSearch)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The redraw with sticks on all cores against the bare stamp plus the bare pair search, and the
// rotation step against the bare stamp of the block, each timed in turns (AlternatingRatio.h):
// `vs_bare` is the median round's ratio, which the load of a shared machine moves less than the
// ratio of benchmarks timed apart.
void BM_RedrawShadedSticksVsBare(benchmark::State& state) {
  TScene& scene = Scene(static_cast<int>(state.range(0)));
  scene.crystal.drawBonds = 1;
  TBareStamp stamp(scene.state);
  double ratio = 0;
  for (auto _ : state)
    ratio = AlternatingRatio([&] { Redraw(scene, true, 0); },
                             [&] {
                               stamp();
                               BarePairSearch(scene.state.screenAtoms);
                             },
                             [] {}, 3.0);
  state.counters["vs_bare"] = ratio;
  state.counters["atoms"] = static_cast<double>(scene.state.screenAtoms.size());
}
BENCHMARK(BM_RedrawShadedSticksVsBare)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The flat redraw on all cores against the bare stamp, timed in turns.
void BM_RedrawFlatVsBare(benchmark::State& state) {
  TScene& scene = Scene(static_cast<int>(state.range(0)));
  scene.crystal.drawBonds = 0;
  TBareStamp stamp(scene.state);
  double ratio = 0;
  for (auto _ : state) ratio = AlternatingRatio([&] { Redraw(scene, false, 0); }, stamp, [] {}, 3.0);
  state.counters["vs_bare"] = ratio;
  state.counters["atoms"] = static_cast<double>(scene.state.screenAtoms.size());
}
BENCHMARK(BM_RedrawFlatVsBare)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RotateCrystalStepVsStamp(benchmark::State& state) {
  TRotationScene& scene = RotationScene(static_cast<int>(state.range(0)));
  auto& s = scene.state;
  const platform::Rect area = scene.window->DrawingArea();
  const std::int32_t cx = (area.left + area.right) / 2, cy = (area.top + area.bottom) / 2;
  TBareStamp stamp(s);
  int step = 0;
  double ratio = 0;
  for (auto _ : state)
    ratio = AlternatingRatio(
        [&] {
          const int from = step % 2 == 0 ? cx : cx + 4, to = step % 2 == 0 ? cx + 4 : cx;
          qrvs::builder::RotateByDrag(s, from, cy, to, cy, cx, cy, false);
          qrvs::builder::RedrawCrystalView(s, *scene.window);
          ++step;
        },
        stamp, [] {}, 3.0);
  state.counters["vs_bare"] = ratio;
  state.counters["atoms"] = static_cast<double>(s.screenAtoms.size());
}
BENCHMARK(BM_RotateCrystalStepVsStamp)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The depth sort after a turn: the screen atoms in random depth order.
void BM_SortScreenAtoms(benchmark::State& state) {
  TScene& scene = Scene(static_cast<int>(state.range(0)));
  auto shuffled = scene.state.screenAtoms;
  std::mt19937 random(79);
  for (auto& a : shuffled) a.depth = static_cast<std::int32_t>(random() % 20001) - 10000;
  qrvs::builder::TBuilderState& s = scene.state;
  const auto kept = s.screenAtoms;
  for (auto _ : state) {
    state.PauseTiming();
    s.screenAtoms = shuffled;
    state.ResumeTiming();
    qrvs::builder::SortScreenAtoms(s, static_cast<std::int32_t>(s.screenAtoms.size()));
    benchmark::ClobberMemory();
  }
  s.screenAtoms = kept;
  state.counters["atoms"] = static_cast<double>(shuffled.size());
}
BENCHMARK(BM_SortScreenAtoms)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SortKeys(benchmark::State& state) {
  const std::size_t n = Scene(static_cast<int>(state.range(0))).state.screenAtoms.size();
  std::vector<std::uint32_t> keys(n), work;
  std::mt19937 random(79);
  for (auto& k : keys) k = static_cast<std::uint32_t>(random());
  for (auto _ : state) {
    state.PauseTiming();
    work = keys;
    state.ResumeTiming();
    std::sort(work.begin(), work.end());
    benchmark::ClobberMemory();
  }
  state.counters["keys"] = static_cast<double>(n);
}
BENCHMARK(BM_SortKeys)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// A marquee's atom selection (Option at the end of a rubber band) at 10⁶ atoms: the atoms whose
// centre lies in a rectangle (range 0) or in the oval inscribed in it (range 1), through the
// marquee's bands of rows; against a bare one-thread loop testing every centre against the
// rectangle and marking it.
const platform::Rect kMarquee = platform::MakeRect(100, 80, 900, 700);

void BM_MarqueeSelectAtoms(benchmark::State& state) {
  TScene& scene = Scene(1);
  const platform::TRegion region =
      state.range(0) == 0 ? platform::TRegion::FromRect(kMarquee) : platform::TRegion::FromOval(kMarquee);
  const qrvs::builder::TSelectionArea area(region.Rects());
  std::int32_t selected = 0;
  for (auto _ : state) {
    selected = qrvs::builder::SelectAtomsInRegion(scene.state, area, false);
    benchmark::ClobberMemory();
  }
  state.counters["selected"] = static_cast<double>(selected);
  state.counters["atoms"] = static_cast<double>(scene.state.screenAtoms.size());
}
BENCHMARK(BM_MarqueeSelectAtoms)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The yardstick: every centre tested against the marquee's rectangle and marked, one thread.
std::int32_t BareCentreLoop(std::vector<qrvs::builder::ScreenAtomRec>& atoms, std::int32_t rows) {
  std::int32_t selected = 0;
  for (auto& a : atoms) {
    const bool inside = kMarquee.Contains({a.sx, rows - a.sy - 1});
    a.state = inside ? 1 : 0;
    selected += inside ? 1 : 0;
  }
  benchmark::ClobberMemory();
  return selected;
}

void BM_BareCentreLoop(benchmark::State& state) {
  TScene& scene = Scene(1);
  auto& atoms = scene.state.screenAtoms;
  std::int32_t selected = 0;
  for (auto _ : state) selected = BareCentreLoop(atoms, scene.state.geometry.yRes);
  state.counters["selected"] = static_cast<double>(selected);
  state.counters["atoms"] = static_cast<double>(atoms.size());
}
BENCHMARK(BM_BareCentreLoop)->Unit(benchmark::kMillisecond)->UseRealTime();

// The marquee's selection and the bare centre loop timed in turns (`vs_bare`).
void BM_MarqueeSelectAtomsVsBare(benchmark::State& state) {
  TScene& scene = Scene(1);
  const platform::TRegion region =
      state.range(0) == 0 ? platform::TRegion::FromRect(kMarquee) : platform::TRegion::FromOval(kMarquee);
  const qrvs::builder::TSelectionArea area(region.Rects());
  double ratio = 0;
  for (auto _ : state)
    ratio = AlternatingRatio([&] { qrvs::builder::SelectAtomsInRegion(scene.state, area, false); },
                             [&] { BareCentreLoop(scene.state.screenAtoms, scene.state.geometry.yRes); }, [] {}, 3.0);
  state.counters["vs_bare"] = ratio;
  state.counters["atoms"] = static_cast<double>(scene.state.screenAtoms.size());
}
BENCHMARK(BM_MarqueeSelectAtomsVsBare)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
// ---- The move tool and the removal of close atoms ---------------------------------------------

// The 10⁶-atom section magnified 40 times in a view window, a stack picked near the centre and
// lifted for a drag: the picture shows every other atom, the sprite the stack.
struct TDragScene {
  std::unique_ptr<TScene> scene = MakeScene(354);
  std::unique_ptr<qrvs::builder::TViewWindow> window;
  qrvs::builder::TAtomDrag drag;
  std::unique_ptr<qrvs::builder::TAtomDragSprite> sprite;
  platform::Point pos, m0;
};

// Kept between the two benchmarks that use it; its window goes before the application does.
std::unique_ptr<TDragScene> gDragScene;

TDragScene& DragScene() {
  if (gDragScene) return *gDragScene;
  gDragScene = std::make_unique<TDragScene>();
  auto& s = gDragScene->scene->state;
  s.view.magnification = 40;
  qrvs::builder::RecalculateScreenAtoms(s);
  gDragScene->window = std::make_unique<qrvs::builder::TViewWindow>(s, 0, 0, kWidth, kHeight);
  std::optional<qrvs::builder::TPick> pick;
  for (std::int32_t d = 0; !pick && d < 200; ++d) pick = qrvs::builder::PickAtom(s, {kWidth / 2 + d, kHeight / 2});
  gDragScene->drag = qrvs::builder::BeginAtomDrag(s, *pick, qrvs::builder::PickedStack(*pick));
  qrvs::builder::ReDrawScreenAtoms(s, *gDragScene->window);
  gDragScene->sprite = std::make_unique<qrvs::builder::TAtomDragSprite>(s, gDragScene->drag);
  gDragScene->pos = gDragScene->m0 = gDragScene->drag.startPoint;
  return *gDragScene;
}

// Drag steps of (3, 2) pixels, forth and back.
void BM_MoveAtomDragStep(benchmark::State& state) {
  TDragScene& d = DragScene();
  auto& s = d.scene->state;
  int step = 0;
  for (auto _ : state) {
    const platform::Point m{d.m0.h + (step % 2 == 0 ? 3 : -3), d.m0.v + (step % 2 == 0 ? 2 : -2)};
    qrvs::builder::MoveAtomStep(s, *d.window, d.drag, *d.sprite, d.pos, d.m0, m);
    ++step;
    benchmark::ClobberMemory();
  }
  state.counters["atoms"] = static_cast<double>(s.screenAtoms.size());
  state.counters["radius"] = d.drag.radius;
}
BENCHMARK(BM_MoveAtomDragStep)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The yardstick: the union of the sprite's squares before and after one such step, copied from
// the picture to the window.
void BM_BareUnionCopy(benchmark::State& state) {
  TDragScene& d = DragScene();
  const std::int32_t r = std::max(d.drag.radius, 1);
  const platform::Point a = d.drag.startPoint;
  const platform::Rect u = platform::MakeRect(a.h - r, a.v - r, a.h + 3 + r, a.v + 2 + r);
  for (auto _ : state) {
    platform::CopyBits(d.window->OffscreenPort(), d.window->Window().Port(), u, u, platform::TransferMode::Copy);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_BareUnionCopy)->Unit(benchmark::kMicrosecond)->UseRealTime();

// Option ▸ Remove Close Atoms at the reach of BM_BarePairSearch: one atom of every bonded pair
// goes. Against BM_BarePairSearch/1.
void BM_RemoveCloseAtoms(benchmark::State& state) {
  TScene& scene = Scene(static_cast<int>(state.range(0)));
  const auto kept = scene.state.screenAtoms;
  auto atoms = kept;
  std::size_t hidden = 0;
  for (auto _ : state) {
    state.PauseTiming();
    atoms = kept;
    state.ResumeTiming();
    hidden = qrvs::builder::RemoveCloseScreenAtoms(atoms, kSiliconBond * 1.02f).size();
    benchmark::ClobberMemory();
  }
  state.counters["atoms"] = static_cast<double>(kept.size());
  state.counters["hidden"] = static_cast<double>(hidden);
}
BENCHMARK(BM_RemoveCloseAtoms)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  platform::TPlatformApplication application(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  gDragScene.reset();
  for (auto& scene : gRotationScenes) scene.reset();
  return 0;
}
