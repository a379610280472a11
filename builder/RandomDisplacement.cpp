#include "builder/RandomDisplacement.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <limits>

#include "builder/CrossSections.h"
#include "builder/Layers.h"
#include "builder/SectionGrid.h"
#include "builder/ScreenAtoms.h"
#include "builder/SectionEdits.h"
#include "builder/TBuilderState.h"
#include "numeric/ParallelBlocks.h"
#include "numeric/Rounding.h"

namespace qrvs::builder {

namespace {

// The generator behind the shuffle table: the minimal standard multiplicative congruential
// generator, values 1 … 2³¹ − 2.
constexpr std::uint64_t kModulus = 2147483647u;
constexpr std::uint64_t kMultiplier = 48271u;
constexpr int kDiscarded = 98;

// Atoms whose first tries are drawn together.
constexpr std::size_t kBatch = 256;
// How many atoms ahead the grid's bins are fetched.
constexpr std::size_t kPrefetchAhead = 8;
// Atoms that give the box of the grid of placed atoms.
constexpr std::size_t kBoxSamples = 4096;
// The generator is kept before the draws of every this many atoms of a stretch.
constexpr std::size_t kGeneratorEvery = 1024;
// Lists shorter than this go atom by atom: the stretches' passes do more work than trying every
// atom in turn, which the cores repay only on long lists.
constexpr std::size_t kStretchesFrom = std::size_t(1) << 18;
// The first and the longest stretch of first tries taken together (the first long enough for
// all cores), and the longest after a first try failed.
constexpr std::size_t kFirstStretch = 16384, kLongestStretch = 65536, kStretchAfterFailure = 4096;
// Atoms a block of the passes on all cores takes.
constexpr long kAtomsPerBlock = 2048;

}  // namespace

std::uint32_t TRan0::Raw() {
  // state × multiplier mod 2³¹ − 1 without a division: 2³¹ ≡ 1.
  std::uint64_t p = static_cast<std::uint64_t>(mState) * kMultiplier;
  p = (p & kModulus) + (p >> 31);
  if (p >= kModulus) p -= kModulus;
  mState = static_cast<std::uint32_t>(p);
  return mState;
}

void TRan0::Seed(int& seed) {
  mSeeded = true;
  // A seed of 0 would stay 0 for ever.
  const auto s = static_cast<std::uint64_t>(seed < 0 ? -static_cast<std::int64_t>(seed) : seed) % kModulus;
  mState = static_cast<std::uint32_t>(s == 0 ? 1 : s);
  seed = 1;
  for (int k = 0; k < kDiscarded; ++k) Raw();
  for (std::uint32_t& v : mTable) v = Raw();
  mY = Raw();
}

[[gnu::always_inline]] inline float TRan0::Next(int& seed) {
  if (!mSeeded || seed < 0) [[unlikely]]
    Seed(seed);
  constexpr double kUnit = 1.0 / static_cast<double>(kModulus);
  // The table entry ⌊mY · size / modulus⌋, in integers: the same index as the product in double
  // precision for every mY (checked over all of them), as mY · size is never a multiple of the
  // prime modulus, and the product's rounding is far below 1 / modulus.
  const auto j = static_cast<std::size_t>(static_cast<std::uint64_t>(mY) * mTable.size() / kModulus);
  mY = mTable[std::min<std::size_t>(j, mTable.size() - 1)];
  mTable[std::min<std::size_t>(j, mTable.size() - 1)] = Raw();
  // Below 1: values near the modulus round to 1 in single precision, so they are pulled below.
  constexpr float kBelowOne = 1.0f - 0x1p-24f;
  return std::min(static_cast<float>(static_cast<double>(mY) * kUnit), kBelowOne);
}

std::array<float, 3> CreateRandomDisplacement(TBuilderState& state, float r) {
  auto draw = [&] {
    int seed = 3;
    return state.random.Next(seed);
  };
  const float d1 = r * (2 * draw() - 1);
  if (d1 == r || d1 == -r) return {d1, 0.0f, 0.0f};
  float d2 = 0;
  do {
    d2 = r * (2 * draw() - 1);
  } while (d1 * d1 + d2 * d2 > r * r);
  const float d3 = std::sqrt(std::max(0.0f, r * r - d1 * d1 - d2 * d2));
  // The sign as a choice of values rather than a branch: it is a coin toss.
  return {d1, d2, 2 * draw() - 1 <= 0 ? -d3 : d3};
}

std::optional<std::string> RandomizeDataFault(const TRandomizeData& data) {
  if (!(data.radius >= 0) || !std::isfinite(data.radius))
    return std::string("The displacement radius must be 0 Å or more");
  if (!(data.minSeparation >= 0) || !std::isfinite(data.minSeparation))
    return std::string("The minimum separation must be 0 Å or more");
  if (data.attemptLimit < 0) return std::string("The number of attempts must be 0 or more");
  return std::nullopt;
}

float WrapDepth(float z, float depth) {
  if (z < 0) z += depth;
  if (z > depth) z -= depth;
  return z;
}

std::vector<int> RandomizePaletteTypes(const TBuilderState& state) {
  std::vector<int> types;
  auto add = [&](const Xtal& x) {
    for (const AtomRec& a : x.typeList)
      if (std::find(types.begin(), types.end(), a.atomicNumber) == types.end()) types.push_back(a.atomicNumber);
  };
  if (state.view.currentView == TViewKind::kInterface) {
    add(state.Slot(TCrystalId::A).xtal);
    add(state.Slot(TCrystalId::B).xtal);
  } else {
    add(state.slots[static_cast<std::size_t>(state.current)].xtal);
  }
  return types;
}

float SlabDepthOf(const TBuilderState& state, const Xtal* crystal) {
  if (state.view.currentView == TViewKind::kInterface) {
    if (crystal == &state.Slot(TCrystalId::A).xtal) return state.view.interfaceCA;
    if (crystal == &state.Slot(TCrystalId::B).xtal) return state.view.interfaceCB;
  }
  return state.view.fieldOfViewZ;
}

// The random displacement's working memory, kept from one run to the next.
struct TRandomizeScratch {
  // Per atom: whether it is displaced, and its first try's displacement, then where that try
  // puts it (or where it stays).
  std::vector<std::uint8_t> chosen;
  std::vector<std::array<float, 3>> places;
  // The generator before the draws of every kGeneratorEvery-th atom of a stretch.
  std::vector<TRan0> generators;
  // The atoms placed so far, numbered as in the list (and a stretch's first tries while they are
  // tested).
  TSectionGrid placed;

  std::size_t KeptBytes() const {
    return chosen.capacity() + places.capacity() * sizeof(places[0]) + generators.capacity() * sizeof(TRan0) +
           placed.KeptBytes();
  }
};

namespace {

// What a run shares between its stages.
struct TRandomizeRun {
  TBuilderState& state;
  const TCanvasRegion* region;
  const std::stop_token& stop;
  const std::function<void(std::int32_t)>& tick;
  TRandomizeScratch& scratch;
  TRandomizeOutcome& outcome;
  float r = 0, sep2 = 0;

  bool Chosen(const ScreenAtomRec& a) const {
    return region == nullptr || !region->contains ||
           region->contains({a.sx, state.geometry.yRes - a.sy - 1}) == (state.randomizeData.regionMode != 0);
  }
  // An atom's record at a new place.
  void Move(ScreenAtomRec& a, const std::array<float, 3>& place) const {
    const float s = state.xSection.angstromPerPixel;
    a.rx = place[0], a.ry = place[1], a.rz = place[2];
    a.sx = static_cast<std::int32_t>(numeric::near(a.rx / s + static_cast<float>(state.xSection.leftColumn)));
    a.sy = static_cast<std::int32_t>(numeric::near(a.ry / s + static_cast<float>(state.geometry.yRes / 2)));
    a.depth = static_cast<std::int32_t>(numeric::near(a.rz / s));
  }
};

// Atom by atom, atoms from … to − 1: every chosen atom tried until it keeps the separation from
// the atoms placed before it (in scratch.placed, which holds the atoms before `from` when there is
// a separation) or its tries run out, as described in the header. The generator stands before
// atom from's tries.
void PlaceInTurn(TRandomizeRun& run, std::size_t from, std::size_t to) {
  TBuilderState& state = run.state;
  auto& atoms = state.screenAtoms;
  TSectionGrid& placed = run.scratch.placed;
  const float r = run.r, sep2 = run.sep2;
  // The atoms go in batches: the first tries' displacements of a batch are drawn before its
  // atoms are tested, which keeps the generator's work and the grid's apart (both run faster so).
  // Should an atom need a second try, or a stop come, the generator is wound back to the batch's
  // start and the draws of the atoms before it made again, and the rest of the batch draws as it
  // goes: the draws and places are those of trying every atom in turn.
  std::array<std::array<float, 3>, kBatch> firstTries{};
  std::array<bool, kBatch> chosen{};
  for (std::size_t start = from; start < to && !run.outcome.stopped; start += kBatch) {
    const std::size_t end = std::min(to, start + kBatch);
    const TRan0 atStart = state.random;
    for (std::size_t n = start; n < end; ++n) {
      chosen[n - start] = run.Chosen(atoms[n]);
      if (chosen[n - start]) firstTries[n - start] = CreateRandomDisplacement(state, r);
    }
    bool drawnAhead = true;
    // The generator as trying every atom in turn leaves it before atom `upTo`'s tries.
    auto windBack = [&](std::size_t upTo) {
      state.random = atStart;
      for (std::size_t k = start; k < upTo; ++k)
        if (chosen[k - start]) CreateRandomDisplacement(state, r);
      drawnAhead = false;
    };
    for (std::size_t n = start; n < end; ++n) {
      // The bins of an atom a few ahead are fetched while this one is tried.
      if (const std::size_t ahead = n + kPrefetchAhead; sep2 > 0 && ahead < end && chosen[ahead - start]) {
        const ScreenAtomRec& b = atoms[ahead];
        const auto& d = firstTries[ahead - start];
        placed.Prefetch(b.rx + d[0], b.ry + d[1], b.rz + d[2]);
      }
      ScreenAtomRec& a = atoms[n];
      if (!chosen[n - start]) {
        if (sep2 > 0) placed.Add(a.rx, a.ry, a.rz);
        continue;
      }
      const float depth = SlabDepthOf(state, a.crystal);
      std::array<float, 3> candidate{a.rx, a.ry, a.rz};
      for (std::int32_t tries = 0;; ++tries) {
        if (run.tick) run.tick(static_cast<std::int32_t>(n));
        if (run.stop.stop_requested()) {
          if (drawnAhead) windBack(n);
          run.outcome.stopped = true;
          break;
        }
        if (tries == 1 && drawnAhead) windBack(n + 1);
        const auto d = tries == 0 && drawnAhead ? firstTries[n - start] : CreateRandomDisplacement(state, r);
        candidate = {a.rx + d[0], a.ry + d[1], WrapDepth(a.rz + d[2], depth)};
        if (!(sep2 > 0) || !placed.AnyCloser(candidate[0], candidate[1], candidate[2], sep2)) break;
        if (tries >= state.randomizeData.attemptLimit) {
          ++run.outcome.failures;
          break;
        }
      }
      if (run.outcome.stopped) break;
      run.Move(a, candidate);
      if (sep2 > 0) placed.Add(a.rx, a.ry, a.rz);
    }
  }
}

// Atoms from … on, a stretch of up to `count` at a time. Trying every atom in turn draws, as
// long as no try fails, each chosen atom's first try in list order. So the stretch's first tries
// are drawn first (keeping the generator every so many atoms), every atom's place at its first try
// is found on all cores, and so is the first chosen atom whose first try comes closer than the
// separation to an atom before it (placed before the stretch, or of the stretch at its place).
// Up to there every first try holds, and the atoms take them. Answers the atom where the stretch
// ended: its end, or the atom whose first try failed, before whose tries the generator then
// stands.
std::size_t TakeFirstTries(TRandomizeRun& run, std::size_t from, std::size_t count) {
  TBuilderState& state = run.state;
  auto& atoms = state.screenAtoms;
  TRandomizeScratch& scratch = run.scratch;
  std::vector<std::uint8_t>& chosen = scratch.chosen;
  std::vector<std::array<float, 3>>& places = scratch.places;
  const std::size_t end = std::min(atoms.size(), from + count);
  scratch.generators.clear();
  for (std::size_t n = from; n < end; ++n) {
    if ((n - from) % kGeneratorEvery == 0) scratch.generators.push_back(state.random);
    chosen[n] = run.Chosen(atoms[n]);
    if (chosen[n]) places[n] = CreateRandomDisplacement(state, run.r);
  }
  // The generator as trying every atom in turn leaves it before atom n's tries, every first try
  // before it having held.
  auto generatorBefore = [&](std::size_t n) {
    const std::size_t kept = (n - from) / kGeneratorEvery;
    state.random = scratch.generators[kept];
    for (std::size_t k = from + kept * kGeneratorEvery; k < n; ++k)
      if (chosen[k]) CreateRandomDisplacement(state, run.r);
  };
  const long stretch = static_cast<long>(end - from);
  numeric::ForEachBlock(stretch, kAtomsPerBlock, [&](long, long first, long last) {
    for (std::size_t n = from + static_cast<std::size_t>(first); n < from + static_cast<std::size_t>(last); ++n) {
      const ScreenAtomRec& a = atoms[n];
      if (!chosen[n]) {
        places[n] = {a.rx, a.ry, a.rz};
        continue;
      }
      const std::array<float, 3> d = places[n];
      places[n] = {a.rx + d[0], a.ry + d[1], WrapDepth(a.rz + d[2], SlabDepthOf(state, a.crystal))};
    }
  });
  std::size_t held = end;
  const float sep2 = run.sep2;
  TSectionGrid& placed = scratch.placed;
  if (sep2 > 0) {
    // The grid numbers its points as the list does: the stretch's places go in after the atoms
    // placed before it, and each atom is asked about the points numbered below its own.
    placed.AddAll(places[from].data(), 3, end - from);
    std::atomic<std::size_t> firstFailing{end};
    numeric::ForEachBlock(stretch, kAtomsPerBlock, [&](long, long first, long last) {
      for (std::size_t n = from + static_cast<std::size_t>(first); n < from + static_cast<std::size_t>(last); ++n) {
        if (n >= firstFailing.load(std::memory_order_relaxed)) return;
        if (!chosen[n]) continue;
        const std::array<float, 3>& p = places[n];
        if (placed.AnyCloserBefore(p[0], p[1], p[2], sep2, n)) {
          for (std::size_t known = firstFailing.load(std::memory_order_relaxed);
               n < known && !firstFailing.compare_exchange_weak(known, n, std::memory_order_relaxed);) {
          }
          return;
        }
      }
    });
    held = firstFailing.load();
  }
  // The atoms before `held` take their first tries: with a tick or a stop to hear, one by one.
  if (!run.tick && !run.stop.stop_possible()) {
    numeric::ForEachBlock(static_cast<long>(held - from), kAtomsPerBlock, [&](long, long first, long last) {
      for (std::size_t n = from + static_cast<std::size_t>(first); n < from + static_cast<std::size_t>(last); ++n)
        if (chosen[n]) run.Move(atoms[n], places[n]);
    });
  } else {
    for (std::size_t n = from; n < held; ++n) {
      if (!chosen[n]) continue;
      if (run.tick) run.tick(static_cast<std::int32_t>(n));
      if (run.stop.stop_requested()) {
        generatorBefore(n);
        run.outcome.stopped = true;
        return n;
      }
      run.Move(atoms[n], places[n]);
    }
  }
  if (held < end) {
    if (sep2 > 0) placed.KeepFirst(held);
    generatorBefore(held);
  }
  return held;
}

}  // namespace

TRandomizeOutcome RandomizeXSection(TBuilderState& state, const TCanvasRegion* region, const std::stop_token& stop,
                                    const std::function<void(std::int32_t)>& tick) {
  TRandomizeOutcome outcome;
  const TRandomizeData data = state.randomizeData;
  if (const auto fault = RandomizeDataFault(data)) {
    state.PutMessage(*fault);
    return outcome;
  }
  if (!IsSectionView(state)) {
    state.PutMessage("Only the atoms of a cross-section or an interface can be displaced");
    return outcome;
  }
  outcome.ran = true;
  auto& atoms = state.screenAtoms;
  const std::size_t count = atoms.size();
  const auto use = state.randomizeScratch.Use();
  TRandomizeScratch& scratch = *use;
  TRandomizeRun run{state, region, stop, tick, scratch, outcome, data.radius, data.minSeparation * data.minSeparation};
  scratch.chosen.resize(count);
  scratch.places.resize(count);

  if (run.sep2 > 0) {
    // A grid of the atoms placed so far, at their new places. Its box only lays out the bins (an
    // atom outside it falls into an edge bin, which changes no answer): a few thousand atoms
    // spread over the list give it, where reading every record would cost a pass over the whole
    // list.
    std::array<float, 3> low{0, 0, 0}, high{0, 0, 0};
    const std::size_t step = std::max<std::size_t>(1, count / kBoxSamples);
    for (std::size_t n = 0; n < count; n += step) {
      const ScreenAtomRec& a = atoms[n];
      const std::array<float, 3> p{a.rx, a.ry, a.rz};
      for (std::size_t k = 0; k < 3; ++k) {
        low[k] = n == 0 ? p[k] : std::min(low[k], p[k]);
        high[k] = n == 0 ? p[k] : std::max(high[k], p[k]);
      }
    }
    for (std::size_t k = 0; k < 3; ++k) low[k] -= data.radius, high[k] += data.radius;
    high[2] = std::max({high[2], state.view.fieldOfViewZ, state.view.interfaceCA, state.view.interfaceCB});
    scratch.placed.Reset(low, high, data.minSeparation, count);
  }

  // Stretches of first tries that hold, growing while they do; where a first try fails, a batch
  // of atoms in turn, and the next stretch short again (failures come in clusters, and every
  // draw of a stretch after its failure is made again).
  std::size_t stretch = kFirstStretch;
  if (count < kStretchesFrom) PlaceInTurn(run, 0, count);
  for (std::size_t from = count < kStretchesFrom ? count : 0; from < count && !outcome.stopped;) {
    const std::size_t held = TakeFirstTries(run, from, stretch);
    if (outcome.stopped) break;
    if (held == std::min(count, from + stretch)) {
      stretch = std::min(2 * stretch, kLongestStretch);
      from = held;
      continue;
    }
    const std::size_t until = std::min(count, held + kBatch);
    PlaceInTurn(run, held, until);
    stretch = std::clamp<std::size_t>(2 * (held - from), kBatch, kStretchAfterFailure);
    from = until;
  }

  // Stopped or not, the list is left as a finished run leaves it.
  SortByDepth(atoms, state.spareScreenAtoms);
  state.ScreenAtomsChanged();
  if (state.view.resetLayers) CreateLayers(state);
  if (state.view.ucellDefined) SetUCellAtoms(state);
  if (outcome.failures > 0) {
    char text[160];
    std::snprintf(text, sizeof text, "There were %d failures to place atoms at required distance in %d attempts",
                  static_cast<int>(outcome.failures), static_cast<int>(data.attemptLimit));
    state.PutMessage(text);
  }
  return outcome;
}

}  // namespace qrvs::builder
