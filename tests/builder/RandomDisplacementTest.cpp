// The random displacement of section atoms: the displacement's length and the distribution of its
// first component (Kolmogorov–Smirnov against the uniform law), the retries and failures, the
// region modes, the depth wrap in each crystal's own slab, runs that repeat, a stop in the
// middle, and the separation test against a plain scan over every earlier atom.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <stop_token>
#include <unordered_map>
#include <vector>

#include "builder/CrossSections.h"
#include "builder/RandomDisplacement.h"
#include "builder/SectionEdits.h"
#include "builder/TBuilderState.h"
#include "numeric/Rounding.h"
#include "tests/builder/BuilderTestSupport.h"

namespace qrvs::builder::test {
namespace {

// A 20 × 20 Å slab of silicon down [0 0 1] (or `field` Å square).
void SiliconSlab(TBuilderState& state, float field = 20) {
  state.geometry.xRes = 640;
  state.geometry.yRes = 480;
  Xtal x = Cell(5.431f, 5.431f, 5.431f, 90, 90, 90);
  for (const auto& p : std::vector<std::array<float, 3>>{{0, 0, 0}, {0, .5f, .5f}, {.5f, 0, .5f}, {.5f, .5f, 0},
                                                        {.25f, .25f, .25f}, {.25f, .75f, .75f}, {.75f, .25f, .75f},
                                                        {.75f, .75f, .25f}})
    x.atoms.push_back(Atom(14, p[0], p[1], p[2]));
  state.Slot(TCrystalId::A).xtal = x;
  state.view.fieldOfViewX = state.view.fieldOfViewY = field;
  ASSERT_EQ(ViewXtalXSection(state, {0, 0, 1}), TSectionResult::kBuilt);
}

TEST(RandomDisplacement, LengthAndUniformFirstComponent) {
  TBuilderState state;
  constexpr int kDraws = 10000;
  const float r = 1.3f;
  std::vector<double> d1;
  for (int n = 0; n < kDraws; ++n) {
    const auto d = CreateRandomDisplacement(state, r);
    EXPECT_NEAR(std::sqrt(double(d[0]) * d[0] + double(d[1]) * d[1] + double(d[2]) * d[2]), r, 1e-5);
    d1.push_back(d[0]);
  }
  // Kolmogorov–Smirnov distance to the uniform law on [−r, r]; 1.95/√n is its 0.1 % point.
  std::sort(d1.begin(), d1.end());
  double ks = 0;
  for (int n = 0; n < kDraws; ++n) {
    const double f = (d1[static_cast<std::size_t>(n)] + r) / (2 * r);
    ks = std::max({ks, std::fabs(f - double(n) / kDraws), std::fabs(f - double(n + 1) / kDraws)});
  }
  EXPECT_LT(ks, 1.95 / std::sqrt(double(kDraws)));
  // Every run starts the same sequence: a fresh state gives the same first displacement.
  TBuilderState a, b;
  EXPECT_EQ(CreateRandomDisplacement(a, 0.7f), CreateRandomDisplacement(b, 0.7f));
  // Radius 0: no displacement.
  EXPECT_EQ(CreateRandomDisplacement(a, 0), (std::array<float, 3>{0, 0, 0}));
}

TEST(RandomDisplacement, DepthWrapsOnceIntoTheSlab) {
  EXPECT_FLOAT_EQ(WrapDepth(-0.5f, 10), 9.5f);
  EXPECT_NEAR(WrapDepth(10.3f, 10), 0.3f, 1e-6);
  EXPECT_FLOAT_EQ(WrapDepth(4, 10), 4);
  EXPECT_FLOAT_EQ(WrapDepth(10, 10), 10);
}

// Tries counted through the tick before each one.
struct TRun {
  TRandomizeOutcome outcome;
  long tries = 0;
};
TRun Randomize(TBuilderState& state, const TCanvasRegion* region = nullptr) {
  TRun run;
  run.outcome = RandomizeXSection(state, region, {}, [&](std::int32_t) { ++run.tries; });
  return run;
}

TEST(RandomDisplacement, TriesAndFailures) {
  struct TCase {
    float radius, separation;
    std::int32_t limit;
  } cases[] = {
      {0.3f, 0, 10},  // separation 0: never too close, one try each
      {0.3f, 50, 0},  // limit 0: one try each, every atom after the first fails
      {0.3f, 50, 3},  // at most limit + 1 tries
      {0, 1.0f, 2},   // radius 0: nobody moves, nobody closer than 1 Å in silicon
  };
  for (const TCase& c : cases) {
    TCapturedState captured;
    TBuilderState& state = captured.state;
    SiliconSlab(state);
    const long n = static_cast<long>(state.screenAtoms.size());
    state.randomizeData.radius = c.radius;
    state.randomizeData.minSeparation = c.separation;
    state.randomizeData.attemptLimit = c.limit;
    const TRun run = Randomize(state);
    ASSERT_TRUE(run.outcome.ran);
    if (c.separation == 0) {
      EXPECT_EQ(run.tries, n);
      EXPECT_EQ(run.outcome.failures, 0);
      EXPECT_TRUE(captured.messages.empty());
    } else if (c.radius == 0) {
      // Si neighbours are 2.35 Å apart: nobody is closer than 1 Å, nothing moves.
      EXPECT_EQ(run.outcome.failures, 0);
      EXPECT_EQ(run.tries, n);
    } else {
      EXPECT_EQ(run.tries, 1 + (n - 1) * (c.limit + 1));
      EXPECT_EQ(run.outcome.failures, n - 1);
      ASSERT_EQ(captured.messages.size(), 1u);
      EXPECT_EQ(captured.messages[0], "There were " + std::to_string(n - 1) +
                                          " failures to place atoms at required distance in " +
                                          std::to_string(c.limit) + " attempts");
    }
  }
  // Radius 0 with atoms closer than the separation: each fails after limit + 1 tries.
  TCapturedState captured;
  SiliconSlab(captured.state);
  captured.state.randomizeData = {0, 3.0f, 2, 1, 0};
  const TRun run = Randomize(captured.state);
  EXPECT_GT(run.outcome.failures, 0);
  EXPECT_EQ(run.tries, static_cast<long>(captured.state.screenAtoms.size()) + 2L * run.outcome.failures);
}

TEST(RandomDisplacement, SettingsOutOfRangeAreRefusedNamingTheField) {
  struct TCase {
    TRandomizeData data;
    const char* message;
  } cases[] = {{{-1, 2, 1, 1, 0}, "The displacement radius must lie from 0 to 10 Å"},
               {{1e30f, 2, 1, 1, 0}, "The displacement radius must lie from 0 to 10 Å"},
               {{1, -2, 1, 1, 0}, "The minimum separation must lie from 0 to 1000 Å"},
               {{1, 2, -1, 1, 0}, "The number of attempts must be 0 or more"}};
  for (const TCase& c : cases) {
    TCapturedState captured;
    SiliconSlab(captured.state);
    const auto before = captured.state.screenAtoms;
    captured.state.randomizeData = c.data;
    EXPECT_FALSE(Randomize(captured.state).outcome.ran);
    EXPECT_EQ(captured.messages, std::vector<std::string>{c.message});
    EXPECT_EQ(captured.state.screenAtoms.front().rx, before.front().rx);
  }
}

TEST(RandomDisplacement, RegionModesChooseTheAtoms) {
  for (const std::int32_t mode : {0, 1}) {
    TCapturedState captured;
    TBuilderState& state = captured.state;
    SiliconSlab(state);
    const auto before = state.screenAtoms;
    TCanvasRegion region;
    region.bounds = platform::MakeRect(200, 150, 330, 300);
    region.contains = [&](platform::Point p) { return region.bounds.Contains(p); };
    state.randomizeData = {0.4f, 0, 0, 1, mode};
    ASSERT_TRUE(Randomize(state, &region).outcome.ran);
    // Each atom found again by its unmoved place or as a moved one; sorting changed the order.
    int movedInside = 0, movedOutside = 0, keptInside = 0, keptOutside = 0;
    for (const ScreenAtomRec& b : before) {
      const bool inside = region.contains({b.sx, state.geometry.yRes - b.sy - 1});
      const bool kept = std::any_of(state.screenAtoms.begin(), state.screenAtoms.end(), [&](const ScreenAtomRec& a) {
        return a.rx == b.rx && a.ry == b.ry && a.rz == b.rz;
      });
      (kept ? (inside ? keptInside : keptOutside) : (inside ? movedInside : movedOutside))++;
    }
    if (mode == 0) {
      EXPECT_EQ(movedInside, 0);
      EXPECT_EQ(keptOutside, 0);
    } else {
      EXPECT_EQ(movedOutside, 0);
      EXPECT_EQ(keptInside, 0);
    }
    EXPECT_GT(keptInside + movedInside, 0);
    EXPECT_GT(keptOutside + movedOutside, 0);
  }
}

// The same displacements, drawn from a fresh generator, applied with a plain scan over every
// earlier atom: the same places. The slab holds some 700 atoms, so that retries fall in several
// of the batches whose first tries are drawn together.
TEST(RandomDisplacement, SeparationTestEqualsThePlainScanAndRunsRepeat) {
  TCapturedState first, second, reference;
  for (TCapturedState* c : {&first, &second, &reference}) {
    SiliconSlab(c->state, 50);
    c->state.randomizeData = {0.6f, 2.3f, 4, 1, 0};
  }
  Randomize(first.state);
  Randomize(second.state);
  ASSERT_EQ(first.state.screenAtoms.size(), second.state.screenAtoms.size());
  for (std::size_t i = 0; i < first.state.screenAtoms.size(); ++i) {
    EXPECT_EQ(first.state.screenAtoms[i].rx, second.state.screenAtoms[i].rx);
    EXPECT_EQ(first.state.screenAtoms[i].rz, second.state.screenAtoms[i].rz);
  }
  auto& atoms = reference.state.screenAtoms;
  const float depth = reference.state.view.fieldOfViewZ, sep2 = 2.3f * 2.3f;
  int failures = 0;
  for (std::size_t i = 0; i < atoms.size(); ++i) {
    std::array<float, 3> c{};
    for (int tries = 0;; ++tries) {
      const auto d = CreateRandomDisplacement(reference.state, 0.6f);
      c = {atoms[i].rx + d[0], atoms[i].ry + d[1], atoms[i].rz + d[2]};
      if (c[2] < 0) c[2] += depth;
      if (c[2] > depth) c[2] -= depth;
      bool close = false;
      for (std::size_t j = 0; j < i && !close; ++j) {
        const float dx = c[0] - atoms[j].rx, dy = c[1] - atoms[j].ry, dz = c[2] - atoms[j].rz;
        close = dx * dx + dy * dy + dz * dz < sep2;
      }
      if (!close) break;
      if (tries >= 4) {
        ++failures;
        break;
      }
    }
    atoms[i].rx = c[0], atoms[i].ry = c[1], atoms[i].rz = c[2];
  }
  EXPECT_GT(failures, 0);  // the test met retries and failures
  // The generator stands where trying every atom in turn leaves it.
  EXPECT_EQ(CreateRandomDisplacement(first.state, 0.6f), CreateRandomDisplacement(reference.state, 0.6f));
  EXPECT_EQ(first.messages.size(), 1u);
  EXPECT_NE(first.messages[0].find(" " + std::to_string(failures) + " failures"), std::string::npos) << first.messages[0];
  std::vector<std::array<float, 3>> got, expected;
  for (const auto& a : first.state.screenAtoms) got.push_back({a.rx, a.ry, a.rz});
  for (const auto& a : atoms) expected.push_back({a.rx, a.ry, a.rz});
  std::sort(got.begin(), got.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(got, expected);
  // Pixels from the new places, list sorted by depth.
  const TBuilderState& s = first.state;
  for (std::size_t i = 0; i < s.screenAtoms.size(); ++i) {
    const ScreenAtomRec& a = s.screenAtoms[i];
    EXPECT_EQ(a.sx, numeric::near(a.rx / s.xSection.angstromPerPixel + static_cast<float>(s.xSection.leftColumn)));
    if (i > 0) {
      EXPECT_LE(s.screenAtoms[i - 1].depth, a.depth);
    }
  }
}

TEST(RandomDisplacement, AStopLeavesTheMovesSortedAndLayered) {
  TCapturedState captured;
  TBuilderState& state = captured.state;
  SiliconSlab(state);
  state.randomizeData = {0.8f, 0, 0, 1, 0};
  state.view.resetLayers = true;
  const auto before = state.screenAtoms;
  std::stop_source stop;
  const auto outcome = RandomizeXSection(state, nullptr, stop.get_token(), [&](std::int32_t i) {
    if (i == 40) stop.request_stop();
  });
  EXPECT_TRUE(outcome.stopped);
  // Atoms 0..39 moved, the rest did not.
  int unmoved = 0;
  for (const ScreenAtomRec& b : before)
    unmoved += std::any_of(state.screenAtoms.begin(), state.screenAtoms.end(),
                           [&](const ScreenAtomRec& a) { return a.rx == b.rx && a.ry == b.ry && a.rz == b.rz; });
  EXPECT_EQ(unmoved, static_cast<int>(before.size()) - 40);
  // The generator has drawn for atoms 0..39 only.
  TBuilderState fresh;
  for (int k = 0; k < 40; ++k) CreateRandomDisplacement(fresh, 0.8f);
  EXPECT_EQ(CreateRandomDisplacement(state, 0.8f), CreateRandomDisplacement(fresh, 0.8f));
  for (std::size_t i = 1; i < state.screenAtoms.size(); ++i)
    EXPECT_LE(state.screenAtoms[i - 1].depth, state.screenAtoms[i].depth);
  // The layers follow the moved atoms: more of them than the five planes of the slab.
  EXPECT_GT(state.layers.layers.size(), 5u);
}

// A slab of some 270,000 atoms, long enough that the first tries of long stretches are taken
// together: the places, failures and generator are those of trying every atom in turn, here with
// a plain hashed grid of the atoms placed so far. Without a tick or a stop to hear, the atoms take
// their first tries while those are tested, and the ones past a failing try are put back: the
// same records again.
TEST(RandomDisplacement, LongListsPlaceAsAtomByAtom) {
  TCapturedState run, quiet, reference;
  for (TCapturedState* c : {&run, &quiet, &reference}) {
    c->state.maxAtoms = 1000000;
    SiliconSlab(c->state, 880);
    c->state.randomizeData = {0.3f, 1.5f, 10, 1, 0};
  }
  ASSERT_GT(run.state.screenAtoms.size(), 262144u);
  Randomize(run.state);
  const TRandomizeOutcome quietOutcome = RandomizeXSection(quiet.state, nullptr);
  auto& atoms = reference.state.screenAtoms;
  const float depth = reference.state.view.fieldOfViewZ, sep = 1.5f;
  auto cell = [&](float v) { return static_cast<std::int64_t>(std::floor(v / sep)); };
  auto key = [](std::int64_t x, std::int64_t y, std::int64_t z) { return (x * 100003 + y) * 100003 + z; };
  std::unordered_map<std::int64_t, std::vector<std::array<float, 3>>> placed;
  int failures = 0;
  for (ScreenAtomRec& a : atoms) {
    std::array<float, 3> c{};
    for (int tries = 0;; ++tries) {
      const auto d = CreateRandomDisplacement(reference.state, 0.3f);
      c = {a.rx + d[0], a.ry + d[1], WrapDepth(a.rz + d[2], depth)};
      bool close = false;
      for (std::int64_t x = cell(c[0]) - 1; x <= cell(c[0]) + 1 && !close; ++x)
        for (std::int64_t y = cell(c[1]) - 1; y <= cell(c[1]) + 1 && !close; ++y)
          for (std::int64_t z = cell(c[2]) - 1; z <= cell(c[2]) + 1 && !close; ++z) {
            const auto found = placed.find(key(x, y, z));
            if (found == placed.end()) continue;
            for (const auto& p : found->second) {
              const float dx = c[0] - p[0], dy = c[1] - p[1], dz = c[2] - p[2];
              close = close || dx * dx + dy * dy + dz * dz < sep * sep;
            }
          }
      if (!close) break;
      if (tries >= 10) {
        ++failures;
        break;
      }
    }
    a.rx = c[0], a.ry = c[1], a.rz = c[2];
    placed[key(cell(c[0]), cell(c[1]), cell(c[2]))].push_back(c);
  }
  EXPECT_GT(failures, 0);  // the run met failures, so also first tries that failed
  EXPECT_EQ(quietOutcome.failures, failures);
  const auto next = CreateRandomDisplacement(reference.state, 0.3f);
  EXPECT_EQ(CreateRandomDisplacement(run.state, 0.3f), next);
  EXPECT_EQ(CreateRandomDisplacement(quiet.state, 0.3f), next);
  ASSERT_EQ(quiet.state.screenAtoms.size(), run.state.screenAtoms.size());
  std::size_t differing = 0;
  for (std::size_t i = 0; i < run.state.screenAtoms.size(); ++i) {
    const ScreenAtomRec &a = run.state.screenAtoms[i], &b = quiet.state.screenAtoms[i];
    differing += a.rx != b.rx || a.ry != b.ry || a.rz != b.rz || a.sx != b.sx || a.sy != b.sy || a.depth != b.depth;
  }
  EXPECT_EQ(differing, 0u);
  std::vector<std::array<float, 3>> got, expected;
  for (const auto& a : run.state.screenAtoms) got.push_back({a.rx, a.ry, a.rz});
  for (const auto& a : atoms) expected.push_back({a.rx, a.ry, a.rz});
  std::sort(got.begin(), got.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(got, expected);
}

// A huge attempt limit with a separation no atom can keep: the stop is heard between two tries of
// one atom, not only between atoms.
TEST(RandomDisplacement, AStopEndsTheTriesOfOneAtom) {
  TCapturedState captured;
  TBuilderState& state = captured.state;
  SiliconSlab(state);
  state.randomizeData = {0.3f, 100, 2000000000, 1, 0};
  std::stop_source stop;
  long ticks = 0;
  std::int32_t lastAtom = -1;
  const auto outcome = RandomizeXSection(state, nullptr, stop.get_token(), [&](std::int32_t atom) {
    lastAtom = atom;
    if (++ticks == 500) stop.request_stop();
  });
  EXPECT_TRUE(outcome.stopped);
  EXPECT_EQ(ticks, 500);
  EXPECT_EQ(lastAtom, 1);  // the first atom has none before it; the second never gets placed
}

// In the interface view each crystal's atoms wrap in their own slab, whatever the single-crystal
// depth says.
TEST(RandomDisplacement, InterfaceAtomsWrapInTheirOwnSlab) {
  TCapturedState captured;
  TBuilderState& state = captured.state;
  state.geometry.xRes = 640;
  state.geometry.yRes = 480;
  Xtal a = Cell(2, 2, 2, 90, 90, 90);
  a.atoms = {Atom(14, 0, 0, 0)};
  Xtal b = Cell(2, 2, 4, 90, 90, 90);
  b.atoms = {Atom(8, 0, 0, 0), Atom(8, 0, 0, 0.5f)};
  state.Slot(TCrystalId::A).xtal = a;
  state.Slot(TCrystalId::B).xtal = b;
  state.SetCellMatrices(TCrystalId::A);
  state.SetCellMatrices(TCrystalId::B);
  TOrientation& o = state.orientation;
  o.orDefined = o.zoneDefined = o.ifDefined = true;
  o.zoneAxis = o.zoneA = V(0, 0, 1);
  o.interfaceNormal = V(0, 1, 0);
  state.interfaceSettings.width = state.interfaceSettings.height = 20;
  ASSERT_EQ(DrawXSection(state, 0), TSectionResult::kBuilt);
  state.view.fieldOfViewZ = 0;  // stale
  state.randomizeData = {0.9f, 0, 0, 1, 0};
  ASSERT_TRUE(Randomize(state).outcome.ran);
  bool wrapped = false;
  for (const ScreenAtomRec& x : state.screenAtoms) {
    const float depth = x.atomicNumber == 14 ? 2.0f : 4.0f;
    EXPECT_GE(x.rz, 0.0f);
    EXPECT_LE(x.rz, depth);
    wrapped = wrapped || (x.atomicNumber == 14 && x.rz > 1.0f);
  }
  EXPECT_TRUE(wrapped);
}

}  // namespace
}  // namespace qrvs::builder::test
