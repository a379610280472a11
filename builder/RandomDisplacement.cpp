#include "builder/RandomDisplacement.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "builder/CrossSections.h"
#include "builder/Layers.h"
#include "builder/SectionGrid.h"
#include "builder/ScreenAtoms.h"
#include "builder/SectionEdits.h"
#include "builder/TBuilderState.h"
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
  const float s = state.xSection.angstromPerPixel;
  const float left = static_cast<float>(state.xSection.leftColumn);
  const float centre = static_cast<float>(state.geometry.yRes / 2);
  const bool useRegion = region != nullptr && region->contains;
  const bool inside = data.regionMode != 0;
  const float r = data.radius, sep = data.minSeparation;

  // A grid of the atoms before the current one, at their new places. Its box only lays out the
  // bins (an atom outside it falls into an edge bin, which changes no answer): a few thousand
  // atoms spread over the list give it, where reading every record would cost a pass over the
  // whole list.
  std::array<float, 3> low{0, 0, 0}, high{0, 0, 0};
  const std::size_t step = std::max<std::size_t>(1, atoms.size() / kBoxSamples);
  for (std::size_t n = 0; n < atoms.size(); n += step) {
    const ScreenAtomRec& a = atoms[n];
    const std::array<float, 3> p{a.rx, a.ry, a.rz};
    for (std::size_t k = 0; k < 3; ++k) {
      low[k] = n == 0 ? p[k] : std::min(low[k], p[k]);
      high[k] = n == 0 ? p[k] : std::max(high[k], p[k]);
    }
  }
  for (std::size_t k = 0; k < 3; ++k) low[k] -= r, high[k] += r;
  high[2] = std::max({high[2], state.view.fieldOfViewZ, state.view.interfaceCA, state.view.interfaceCB});
  const auto grid = state.randomizeGrid.Use();
  TSectionGrid& placed = *grid;
  placed.Reset(low, high, sep, atoms.size());
  const float sep2 = sep * sep;

  // The atoms go in batches: the first tries' displacements of a batch are drawn before its
  // atoms are tested, which keeps the generator's work and the grid's apart (both run faster so).
  // Should an atom need a second try, or a stop come, the generator is wound back to the batch's
  // start and the draws of the atoms before it made again, and the rest of the batch draws as it
  // goes: the draws and places are those of trying every atom in turn.
  std::array<std::array<float, 3>, kBatch> firstTries{};
  std::array<bool, kBatch> chosen{};
  for (std::size_t start = 0; start < atoms.size() && !outcome.stopped; start += kBatch) {
    const std::size_t end = std::min(atoms.size(), start + kBatch);
    const TRan0 atStart = state.random;
    for (std::size_t n = start; n < end; ++n) {
      const ScreenAtomRec& a = atoms[n];
      chosen[n - start] = !useRegion || region->contains({a.sx, state.geometry.yRes - a.sy - 1}) == inside;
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
      if (const std::size_t ahead = n + kPrefetchAhead; ahead < end && chosen[ahead - start]) {
        const ScreenAtomRec& b = atoms[ahead];
        const auto& d = firstTries[ahead - start];
        placed.Prefetch(b.rx + d[0], b.ry + d[1], b.rz + d[2]);
      }
      ScreenAtomRec& a = atoms[n];
      if (!chosen[n - start]) {
        placed.Add(a.rx, a.ry, a.rz);
        continue;
      }
      const float depth = SlabDepthOf(state, a.crystal);
      std::array<float, 3> candidate{a.rx, a.ry, a.rz};
      bool added = false;
      for (std::int32_t tries = 0;; ++tries) {
        if (tick) tick(static_cast<std::int32_t>(n));
        if (stop.stop_requested()) {
          if (drawnAhead) windBack(n);
          outcome.stopped = true;
          break;
        }
        if (tries == 1 && drawnAhead) windBack(n + 1);
        const auto d = tries == 0 && drawnAhead ? firstTries[n - start] : CreateRandomDisplacement(state, r);
        candidate = {a.rx + d[0], a.ry + d[1], WrapDepth(a.rz + d[2], depth)};
        if (!(sep2 > 0) || placed.AddUnlessCloser(candidate[0], candidate[1], candidate[2], sep2)) {
          added = sep2 > 0;
          break;
        }
        if (tries >= data.attemptLimit) {
          ++outcome.failures;
          break;
        }
      }
      if (outcome.stopped) break;
      a.rx = candidate[0], a.ry = candidate[1], a.rz = candidate[2];
      a.sx = static_cast<std::int32_t>(numeric::near(a.rx / s + left));
      a.sy = static_cast<std::int32_t>(numeric::near(a.ry / s + centre));
      a.depth = static_cast<std::int32_t>(numeric::near(a.rz / s));
      if (!added) placed.Add(a.rx, a.ry, a.rz);
    }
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
