#include "builder/RandomDisplacement.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <limits>
#include <utility>

#include "builder/CrossSections.h"
#include "builder/Layers.h"
#include "builder/SectionGrid.h"
#include "builder/ScreenAtoms.h"
#include "builder/SectionEdits.h"
#include "builder/TBuilderState.h"
#include "numeric/FloatBlock.h"
#include "numeric/ParallelBlocks.h"
#include "numeric/Rounding.h"

namespace qrvs::builder {

namespace {

// The generator behind the shuffle table: the minimal standard multiplicative congruential
// generator, values 1 … 2³¹ − 2.
constexpr std::uint64_t kModulus = 2147483647u;
constexpr std::uint64_t kMultiplier = 48271u;
constexpr int kDiscarded = 98;

// ⌈97 · 2⁶⁴ / modulus⌉, 97 being the size of the shuffle table.
__extension__ typedef unsigned __int128 TWide;
constexpr std::size_t kTableSize = 97;
constexpr std::uint64_t kIndexFactor =
    static_cast<std::uint64_t>(((TWide(kTableSize) << 64) + kModulus - 1) / kModulus);

// Atoms whose first tries are drawn together.
constexpr std::size_t kBatch = 256;
// How many atoms ahead the grid's bins are fetched.
constexpr std::size_t kPrefetchAhead = 8;
// Atoms that give the box of the grid of placed atoms.
constexpr std::size_t kBoxSamples = 4096;
// The generator is kept before the draws of every this many atoms of a stretch.
constexpr std::size_t kGeneratorEvery = 1024;
// Lists shorter than this go atom by atom: the stretches' passes do more work than trying every
// atom in turn, which the cores repay only on longer lists.
constexpr std::size_t kStretchesFrom = std::size_t(1) << 15;
// The first and the longest stretch of first tries taken together, and the longest after a
// first try failed. The first is short: the next stretch's draws are made while a stretch is
// tested, and the first one's draws alone are made before anything else can run.
constexpr std::size_t kFirstStretch = 4096, kLongestStretch = 65536, kStretchAfterFailure = 4096;
// Atoms a block of the passes on all cores takes.
constexpr long kAtomsPerBlock = 2048;
// Atoms the drawing block draws between two looks at whether the other blocks are done.
constexpr std::size_t kDrawStep = 128;
// The placed atoms' grid holds about this many in a bin.
constexpr double kPlacedPerBin = 1.0;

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
  // The quotient is the high word of mY times ⌈size · 2⁶⁴ / modulus⌉: that factor's excess,
  // below 1, adds less than mY / 2⁶⁴ < 2⁻³³ to mY · size / modulus, whose distance to the next
  // integer is at least 1 / modulus > 2⁻³¹ (and again checked for every mY). One multiplication
  // on the chain from draw to draw, where a division by a constant takes several steps.
  static_assert(sizeof(mTable) / sizeof(mTable[0]) == kTableSize);
  const auto j = static_cast<std::size_t>((TWide(mY) * kIndexFactor) >> 64);
  mY = mTable[std::min<std::size_t>(j, mTable.size() - 1)];
  mTable[std::min<std::size_t>(j, mTable.size() - 1)] = Raw();
  // Below 1: values near the modulus round to 1 in single precision, so they are pulled below.
  constexpr float kBelowOne = 1.0f - 0x1p-24f;
  return std::min(static_cast<float>(static_cast<double>(mY) * kUnit), kBelowOne);
}

namespace {

// CreateRandomDisplacement's draws from a given generator: the long loops draw from a copy of the
// state's, of their own.
[[gnu::always_inline]] inline std::array<float, 3> DrawDisplacement(TRan0& generator, float r) {
  auto draw = [&] {
    int seed = 3;
    return generator.Next(seed);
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

}  // namespace

std::array<float, 3> CreateRandomDisplacement(TBuilderState& state, float r) {
  return DrawDisplacement(state.random, r);
}

std::optional<std::string> RandomizeDataFault(const TRandomizeData& data) {
  if (!(data.radius >= 0 && data.radius <= kLargestRandomDisplacement))
    return std::string("The displacement radius must lie from 0 to 10 Å");
  if (!(data.minSeparation >= 0 && data.minSeparation <= kLargestRandomSeparation))
    return std::string("The minimum separation must lie from 0 to 1000 Å");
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

// The random displacement's working memory and its parts.

// The atoms placed so far at their places, numbered as in the list: atom n is point n. Points
// are added one at a time in turn, or a stretch of them at once from several threads, each to
// the front of its bin's list; the order within a bin changes no answer.
class TDisplacedGrid {
public:
  // Emptied, for up to `count` points in the box low..high, asked about `distance`.
  void Reset(const std::array<float, 3>& low, const std::array<float, 3>& high, float distance, std::size_t count) {
    mBins = TGridBins(low, high, distance, count, kPlacedPerBin);
    mHead.assign(mBins.Total(), -1);
    // Left unwritten: each point is written once it is placed, on the thread that places it (and
    // a long list's points lie on large pages, which its questions, all over them, reach faster).
    if (mPoints.size() < count) {
      decltype(mPoints) points;
      points.resize(count);
      mPoints.swap(points);
    }
    mSize = 0;
    // The distance widened by the rounding of single precision.
    mReach = (std::isfinite(distance) && distance > 0 ? distance : 0.0f) * 1.0001f + 1e-6f;
  }
  std::size_t size() const { return mSize; }
  void Add(float x, float y, float z) {
    std::int32_t& head = mHead[mBins.Of(x, y, z)];
    mPoints[mSize] = {x, y, z, head};
    head = static_cast<std::int32_t>(mSize++);
  }
  // Point n at x, y, z, from any thread, in two steps: Put writes it and answers its bin, Link
  // puts it into that bin's list. While points are put so, no question is asked, and the points
  // between size() and the highest put are taken in by Grow. (A thread's Puts of many points go
  // before their Links: the exchange that links a point waits for the writes before it.)
  std::uint32_t Put(std::size_t n, float x, float y, float z) {
    TEntry& e = mPoints[n];
    e.x = x, e.y = y, e.z = z;
    return static_cast<std::uint32_t>(mBins.Of(x, y, z));
  }
  void Link(std::size_t n, std::uint32_t bin) {
    mPoints[n].next =
        std::atomic_ref<std::int32_t>(mHead[bin]).exchange(static_cast<std::int32_t>(n), std::memory_order_relaxed);
  }
  // Asks the processor to fetch a bin's head for writing.
  void PrefetchBin(std::uint32_t bin) const { __builtin_prefetch(mHead.data() + bin, 1); }
  void Grow(std::size_t size) { mSize = size; }
  // Forgets the points numbered `count` and above.
  void KeepFirst(std::size_t count) {
    for (std::size_t n = count; n < mSize; ++n) {
      const TEntry& gone = mPoints[n];
      std::int32_t* link = &mHead[mBins.Of(gone.x, gone.y, gone.z)];
      while (*link >= 0) {
        if (static_cast<std::size_t>(*link) >= count)
          *link = mPoints[static_cast<std::size_t>(*link)].next;
        else
          link = &mPoints[static_cast<std::size_t>(*link)].next;
      }
    }
    mSize = std::min(mSize, count);
  }
  // True when a point numbered below `before` lies at a squared distance (single precision, plain
  // differences) below limit2, which must not exceed the square of the distance.
  bool AnyCloserBefore(float x, float y, float z, float limit2, std::size_t before) const {
    return AnyChainedCloserBefore(mBins, mHead.data(), mPoints.data(), mReach, x, y, z, limit2, before);
  }
  bool AnyCloser(float x, float y, float z, float limit2) const { return AnyCloserBefore(x, y, z, limit2, mSize); }
  // Asks the processor to fetch the bins that a question about x, y, z reads first.
  void Prefetch(float x, float y, float z) const {
    const TGridBins::TRange r = mBins.Around(x, y, z, mReach);
    for (int i = r.first[0]; i <= r.last[0]; ++i)
      for (int j = r.first[1]; j <= r.last[1]; ++j) __builtin_prefetch(mHead.data() + mBins.Index(i, j, r.first[2]));
  }
  std::size_t KeptBytes() const {
    return sizeof(std::int32_t) * mHead.capacity() + sizeof(TEntry) * mPoints.capacity();
  }

private:
  // A point and the point put before it into the same bin (−1 for none).
  struct TEntry {
    float x, y, z;
    std::int32_t next;
  };
  TGridBins mBins;
  float mReach = 0;
  std::vector<std::int32_t> mHead;  // the last point put into each bin, −1 for none
  std::vector<TEntry, TFloatBlockAllocator<TEntry>> mPoints;
  std::size_t mSize = 0;
};

// A stretch's first tries: atoms from … end − 1, of which from … drawn − 1 are drawn.
struct TDisplacementStretch {
  std::size_t from = 0, end = 0, drawn = 0;
  TRan0 generator;  // after the draws so far
  // Per atom of the stretch: whether it is displaced, and its first try's displacement, then
  // where that try puts it (or where it stays).
  std::vector<std::uint8_t> chosen;
  std::vector<std::array<float, 3>> places;
  // The generator before the draws of every kGeneratorEvery-th atom.
  std::vector<TRan0> generators;

  std::size_t KeptBytes() const {
    return chosen.capacity() + places.capacity() * sizeof(places[0]) + generators.capacity() * sizeof(TRan0);
  }
};

// The random displacement's working memory, kept from one run to the next.
struct TRandomizeScratch {
  // The stretch being tested and the next one, drawn meanwhile.
  std::array<TDisplacementStretch, 2> stretches;
  // Per atom of the stretch being tested: where it stood, put back when its first try, taken
  // ahead, turns out not to hold (its pixels are written again when it is placed).
  std::vector<std::array<float, 3>> unmoved;
  TDisplacedGrid placed;  // while there is a separation

  std::size_t KeptBytes() const {
    return stretches[0].KeptBytes() + stretches[1].KeptBytes() + unmoved.capacity() * sizeof(unmoved[0]) +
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
  TDisplacedGrid& placed = run.scratch.placed;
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
    {
      TRan0 generator = state.random;
      for (std::size_t n = start; n < end; ++n) {
        chosen[n - start] = run.Chosen(atoms[n]);
        if (chosen[n - start]) firstTries[n - start] = DrawDisplacement(generator, r);
      }
      state.random = generator;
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

// A stretch of atoms from … end − 1 to draw, the generator standing before atom from's tries.
void BeginStretch(TDisplacementStretch& s, std::size_t from, std::size_t end, const TRan0& generator) {
  s.from = s.drawn = from;
  s.end = end;
  s.generator = generator;
  s.generators.clear();
  if (s.chosen.size() < end - from) {
    s.chosen.resize(kLongestStretch);
    s.places.resize(kLongestStretch);
  }
}

// The first tries of the stretch's atoms up to `upTo` drawn, in list order.
void DrawUpTo(const TRandomizeRun& run, TDisplacementStretch& s, std::size_t upTo) {
  const auto& atoms = run.state.screenAtoms;
  TRan0 generator = s.generator;
  for (std::size_t n = s.drawn; n < upTo; ++n) {
    const std::size_t k = n - s.from;
    if (k % kGeneratorEvery == 0) s.generators.push_back(generator);
    s.chosen[k] = run.Chosen(atoms[n]);
    if (s.chosen[k]) s.places[k] = DrawDisplacement(generator, run.r);
  }
  s.generator = generator;
  s.drawn = std::max(s.drawn, upTo);
}

// The generator as trying every atom in turn leaves it before atom n's tries, every first try of
// the stretch before it having held.
TRan0 GeneratorBefore(const TRandomizeRun& run, const TDisplacementStretch& s, std::size_t n) {
  const std::size_t kept = (n - s.from) / kGeneratorEvery;
  TRan0 generator = s.generators[kept];
  for (std::size_t k = s.from + kept * kGeneratorEvery; k < n; ++k)
    if (s.chosen[k - s.from]) DrawDisplacement(generator, run.r);
  return generator;
}

// Calls work(first, last) for blocks of the atoms from … end − 1 on all cores while one more block
// draws the next stretch's first tries until the others are done (or it is drawn).
void WhileDrawing(const TRandomizeRun& run, std::size_t from, std::size_t end, TDisplacementStretch& next,
                  const std::function<void(std::size_t first, std::size_t last)>& work) {
  const long count = static_cast<long>(end - from);
  const long blocks = numeric::BlockCount(count, kAtomsPerBlock);
  const bool draw = next.drawn < next.end;
  std::atomic<long> done{0};
  numeric::RunBlocksOnThreads(blocks + (draw ? 1 : 0), {}, [&](long block, long) {
    if (draw && block == 0) {
      // Blocks start in order, so this one starts first: on one thread it draws the whole
      // stretch before the others run.
      while (next.drawn < next.end && done.load(std::memory_order_relaxed) < blocks)
        DrawUpTo(run, next, std::min(next.end, next.drawn + kDrawStep));
      return;
    }
    const long b = block - (draw ? 1 : 0);
    const long first = b * kAtomsPerBlock, last = std::min(count, first + kAtomsPerBlock);
    work(from + static_cast<std::size_t>(first), from + static_cast<std::size_t>(last));
    done.fetch_add(1, std::memory_order_relaxed);
  });
}

// A stretch's first tries taken together. Trying every atom in turn draws, as long as no try
// fails, each chosen atom's first try in list order: those are the stretch's draws (made before,
// or while the stretch before it was tested). Every atom's place at its first try is found on all
// cores, and so is the first chosen atom whose first try comes closer than the separation to an
// atom before it (placed before the stretch, or of the stretch at its place). Up to there every
// first try holds, and the atoms take them. Meanwhile the next stretch is drawn. Answers the atom
// where the stretch ended: its end, or the atom whose first try failed, before whose tries the
// generator then stands (it stands after the stretch's draws otherwise).
std::size_t TakeFirstTries(TRandomizeRun& run, TDisplacementStretch& s, TDisplacementStretch& next) {
  TBuilderState& state = run.state;
  auto& atoms = state.screenAtoms;
  TRandomizeScratch& scratch = run.scratch;
  TDisplacedGrid& placed = scratch.placed;
  const std::size_t from = s.from, end = s.end;
  const float sep2 = run.sep2;
  DrawUpTo(run, s, end);
  state.random = s.generator;
  // Without a tick or a stop to hear, the atoms take their first tries as they are placed, and
  // those past a failing one are put back where they stood.
  const bool moveAhead = !run.tick && !run.stop.stop_possible();
  if (moveAhead && scratch.unmoved.size() < end - from) scratch.unmoved.resize(kLongestStretch);
  WhileDrawing(run, from, end, next, [&](std::size_t first, std::size_t last) {
    std::array<std::uint32_t, kAtomsPerBlock> bins;
    for (std::size_t n = first; n < last; ++n) {
      ScreenAtomRec& a = atoms[n];
      const std::size_t k = n - from;
      std::array<float, 3>& p = s.places[k];
      if (!s.chosen[k]) {
        p = {a.rx, a.ry, a.rz};
      } else {
        p = {a.rx + p[0], a.ry + p[1], WrapDepth(a.rz + p[2], SlabDepthOf(state, a.crystal))};
        if (moveAhead) {
          scratch.unmoved[k] = {a.rx, a.ry, a.rz};
          run.Move(a, p);
        }
      }
      if (sep2 > 0) bins[n - first] = placed.Put(n, p[0], p[1], p[2]);
    }
    if (sep2 > 0)
      for (std::size_t n = first; n < last; ++n) {
        if (n + kPrefetchAhead < last) placed.PrefetchBin(bins[n + kPrefetchAhead - first]);
        placed.Link(n, bins[n - first]);
      }
  });
  std::size_t held = end;
  if (sep2 > 0) {
    // The grid numbers its points as the list does; each atom is asked about the points numbered
    // below its own.
    placed.Grow(end);
    std::atomic<std::size_t> firstFailing{end};
    WhileDrawing(run, from, end, next, [&](std::size_t first, std::size_t last) {
      for (std::size_t n = first; n < last; ++n) {
        if (n >= firstFailing.load(std::memory_order_relaxed)) return;
        // The bins of an atom a few ahead are fetched while this one is asked about.
        if (const std::size_t ahead = n + kPrefetchAhead; ahead < last) {
          const std::array<float, 3>& q = s.places[ahead - from];
          placed.Prefetch(q[0], q[1], q[2]);
        }
        if (!s.chosen[n - from]) continue;
        const std::array<float, 3>& p = s.places[n - from];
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
  if (moveAhead) {
    for (std::size_t n = held; n < end; ++n) {
      if (!s.chosen[n - from]) continue;
      const std::array<float, 3>& u = scratch.unmoved[n - from];
      ScreenAtomRec& a = atoms[n];
      a.rx = u[0], a.ry = u[1], a.rz = u[2];
    }
  } else {
    // With a tick or a stop to hear, one by one.
    for (std::size_t n = from; n < held; ++n) {
      if (!s.chosen[n - from]) continue;
      if (run.tick) run.tick(static_cast<std::int32_t>(n));
      if (run.stop.stop_requested()) {
        state.random = GeneratorBefore(run, s, n);
        run.outcome.stopped = true;
        return n;
      }
      run.Move(atoms[n], s.places[n - from]);
    }
  }
  if (held < end) {
    if (sep2 > 0) placed.KeepFirst(held);
    state.random = GeneratorBefore(run, s, held);
  }
  return held;
}

// Every atom placed: a short list atom by atom; a long one in stretches of first tries that hold,
// growing while they do; where a first try fails, a batch of atoms in turn, and the next stretch
// short again (failures come in clusters, and every draw of a stretch after its failure is made
// again).
void PlaceAll(TRandomizeRun& run) {
  TBuilderState& state = run.state;
  const std::size_t count = state.screenAtoms.size();
  if (count < kStretchesFrom) {
    PlaceInTurn(run, 0, count);
    return;
  }
  TDisplacementStretch* s = &run.scratch.stretches[0];
  TDisplacementStretch* next = &run.scratch.stretches[1];
  std::size_t stretch = kFirstStretch;
  BeginStretch(*s, 0, std::min(count, stretch), state.random);
  while (s->from < count) {
    // The next stretch as though this one holds: it starts where this one's draws end.
    const std::size_t longer = std::min(2 * stretch, kLongestStretch);
    DrawUpTo(run, *s, s->end);
    BeginStretch(*next, s->end, std::min(count, s->end + longer), s->generator);
    const std::size_t held = TakeFirstTries(run, *s, *next);
    if (run.outcome.stopped) return;
    if (held == s->end) {
      stretch = longer;
      std::swap(s, next);
      continue;
    }
    const std::size_t until = std::min(count, held + kBatch);
    PlaceInTurn(run, held, until);
    if (run.outcome.stopped) return;
    stretch = std::clamp<std::size_t>(2 * (held - s->from), kBatch, kStretchAfterFailure);
    BeginStretch(*s, until, std::min(count, until + stretch), state.random);
  }
}

}  // namespace

TRandomizeOutcome RandomizeXSection(TBuilderState& state, const TCanvasRegion* region, const std::stop_token& stop,
                                    const std::function<void(std::int32_t)>& tick,
                                    const std::function<void()>& finished) {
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

  PlaceAll(run);
  if (finished && !outcome.stopped) finished();

  // Stopped or not, the list is left as a finished run leaves it. The sort moves the records into
  // the spare list: one made here for the first time is asked for large pages before the sort
  // first touches it (one fault per 2 MB instead of one per 4 KB, most of the cost of a new list).
  if (std::vector<ScreenAtomRec>& spare = state.spareScreenAtoms; spare.capacity() < count) {
    spare.reserve(count);
    PreferHugePages(spare.data(), count * sizeof(ScreenAtomRec));
  }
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
