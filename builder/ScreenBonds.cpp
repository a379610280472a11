#include "builder/ScreenBonds.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "builder/TBuilderState.h"
#include "numeric/ParallelBlocks.h"

namespace qrvs::builder {

// The atoms that can be partners (in the range, occupied, of an element some drawn kind names,
// at a finite place) in cells of a uniform grid, in cell order and within a cell in list order:
// each cell's entries hold the positions and screen centres, so that a search reads the cells
// around an atom without going back to the list.
struct TScreenBondGrid {
  struct TEntry {
    float x, y, z;
    std::int32_t atom;
    std::int32_t sx, sy;
  };
  std::array<float, 3> min{}, size{1, 1, 1};
  std::array<int, 3> bins{1, 1, 1};
  float reach = 0;
  std::vector<std::uint32_t> end;  // the end of each cell's entries (the next cell's start)
  std::vector<TEntry> entries;
  std::vector<std::int16_t> elements;  // the entries' elements

  std::size_t Index(int x, int y, int z) const {
    return (static_cast<std::size_t>(z) * static_cast<std::size_t>(bins[1]) + static_cast<std::size_t>(y)) *
               static_cast<std::size_t>(bins[0]) +
           static_cast<std::size_t>(x);
  }
  // The cell of a point at or above the minimum on every axis.
  std::size_t Cell(const float p[3]) const {
    int c[3];
    for (std::size_t a = 0; a < 3; ++a) c[a] = std::min(static_cast<int>((p[a] - min[a]) / size[a]), bins[a] - 1);
    return Index(c[0], c[1], c[2]);
  }
};

// Where SearchAll put an atom's partners (count kNotSearched: it did not search the atom).
struct TScreenBondSlot {
  const TScreenBondMate* first = nullptr;
  std::uint32_t count = 0;
};

struct TScreenBondsParts {
  TScreenBondGrid grid;
  std::vector<std::uint32_t> cellOf;  // each atom's cell while the grid is made
  // SearchAll's partners, by blocks of grid entries, and where each atom's lie.
  std::vector<std::vector<TScreenBondMate>> found;
  std::vector<TScreenBondSlot> slots;
};

TScreenBondsMemory::TScreenBondsMemory() : mParts(std::make_unique<TScreenBondsParts>()) {}
TScreenBondsMemory::~TScreenBondsMemory() = default;

std::uint64_t TScreenBondsMemory::Bytes() const {
  const TScreenBondsParts& p = *mParts;
  std::uint64_t bytes = p.grid.end.capacity() * sizeof(std::uint32_t) +
                        p.grid.entries.capacity() * sizeof(TScreenBondGrid::TEntry) +
                        p.grid.elements.capacity() * sizeof(std::int16_t) +
                        p.cellOf.capacity() * sizeof(std::uint32_t) + p.slots.capacity() * sizeof(TScreenBondSlot);
  for (const auto& f : p.found) bytes += f.capacity() * sizeof(TScreenBondMate);
  return bytes;
}

namespace {

// The grid's cells are a little wider than the window so that float rounding never drops a pair;
// far from the origin the slack grows with the coordinates' own rounding.
constexpr double kGridSlack = 1e-3;  // [Å]
constexpr double kRelativeSlack = 1e-6;
constexpr long kGridBlock = 16384;
constexpr std::uint32_t kNoCell = std::numeric_limits<std::uint32_t>::max();
constexpr long kSearchBlock = 4096;
constexpr std::uint32_t kNotSearched = std::numeric_limits<std::uint32_t>::max();

template <class T>
void SortByAtom(std::vector<T>& out, std::size_t from) {
  for (std::size_t k = from + 1; k < out.size(); ++k)
    for (std::size_t m = k; m > from && out[m].atom < out[m - 1].atom; --m) std::swap(out[m], out[m - 1]);
}

bool Finite(const ScreenAtomRec& a) { return std::isfinite(a.rx) && std::isfinite(a.ry) && std::isfinite(a.rz); }

}  // namespace

TScreenBondRange ScreenBondRange(const TBuilderState& state, std::int32_t count) {
  const auto& layers = state.layers;
  if (layers.currentLayer < 0 || layers.currentLayer >= static_cast<std::int32_t>(layers.layers.size()))
    return {0, count, true};
  if (state.view.drawBondsOutOfLayer) return {0, count, false};
  const TLayer& layer = layers.layers[static_cast<std::size_t>(layers.currentLayer)];
  return {std::clamp(layer.firstAtom, 0, count), std::clamp(layer.lastAtom, 0, count), false};
}

TScreenBonds::TScreenBonds(const std::vector<ScreenAtomRec>& atoms, const std::vector<std::int16_t>& elements,
                           const TBondList& rules, TScreenBondRange range, long maxThreads, TScreenBondsMemory* memory)
    : mAtoms(atoms), mElements(elements), mNamed(kNumRadii + 1, false), mRange(range) {
  if (!memory) mOwnMemory = std::make_unique<TScreenBondsMemory>(), memory = mOwnMemory.get();
  mParts = memory->mParts.get();
  float dmin = 10000, dmax = 0;
  std::vector<bool> partnered(kNumRadii + 1, false);  // named by a drawn kind
  for (std::size_t k = 0; k < rules.Bonds().size(); ++k) {
    const TBondData& rule = rules.Bonds()[k];
    for (const int z : {int{rule.atomicNumber1}, int{rule.atomicNumber2}})
      if (z >= 1 && z <= kNumRadii)
        mNamed[static_cast<std::size_t>(z)] = true,
        partnered[static_cast<std::size_t>(z)] = partnered[static_cast<std::size_t>(z)] || rule.draw;
    if (!rule.draw) continue;
    mDrawn.push_back(rule);
    mDrawnIndex.push_back(static_cast<std::int32_t>(k));
    dmin = std::min(dmin, rule.minLength);
    dmax = std::max(dmax, rule.maxLength);
  }
  mLow2 = (0.98f * dmin) * (0.98f * dmin);
  mHigh2 = (1.02f * dmax) * (1.02f * dmax);
  if (mDrawn.empty() || !(dmax > 0)) return;
  const std::int32_t from = std::clamp(range.from, 0, static_cast<std::int32_t>(atoms.size()));
  const std::int32_t to = std::clamp(range.to, from, static_cast<std::int32_t>(atoms.size()));
  const long count = to - from;
  auto partner = [&](std::int32_t j) {
    const int z = elements[static_cast<std::size_t>(j)];
    const ScreenAtomRec& b = atoms[static_cast<std::size_t>(j)];
    return z >= 1 && z <= kNumRadii && partnered[static_cast<std::size_t>(z)] && b.occupancy > 0 && Finite(b);
  };
  const auto options = numeric::ThreadLimit(maxThreads);
  // The box of the partners, block by block.
  const long blocks = numeric::BlockCount(count, kGridBlock);
  std::vector<std::array<float, 6>> boxes(static_cast<std::size_t>(blocks));
  std::vector<long> found(static_cast<std::size_t>(blocks), 0);
  numeric::ForEachBlock(count, kGridBlock, options, [&](long block, long first, long last) {
    std::array<float, 6> box{std::numeric_limits<float>::max(),    std::numeric_limits<float>::max(),
                             std::numeric_limits<float>::max(),    std::numeric_limits<float>::lowest(),
                             std::numeric_limits<float>::lowest(), std::numeric_limits<float>::lowest()};
    long n = 0;
    for (long k = first; k < last; ++k) {
      const auto j = static_cast<std::int32_t>(from + k);
      if (!partner(j)) continue;
      const ScreenAtomRec& b = atoms[static_cast<std::size_t>(j)];
      const float p[3] = {b.rx, b.ry, b.rz};
      for (std::size_t a = 0; a < 3; ++a) box[a] = std::min(box[a], p[a]), box[a + 3] = std::max(box[a + 3], p[a]);
      ++n;
    }
    boxes[static_cast<std::size_t>(block)] = box;
    found[static_cast<std::size_t>(block)] = n;
  });
  std::array<float, 3> lo{}, hi{};
  long points = 0;
  for (std::size_t b = 0; b < boxes.size(); ++b) {
    if (found[b] == 0) continue;
    for (std::size_t a = 0; a < 3; ++a) {
      lo[a] = points ? std::min(lo[a], boxes[b][a]) : boxes[b][a];
      hi[a] = points ? std::max(hi[a], boxes[b][a + 3]) : boxes[b][a + 3];
    }
    points += found[b];
  }
  if (points == 0) return;
  double largest = 0;
  for (std::size_t a = 0; a < 3; ++a) largest = std::max({largest, std::fabs(double{lo[a]}), std::fabs(double{hi[a]})});
  const double reach = 1.02 * static_cast<double>(dmax) + kGridSlack + kRelativeSlack * largest;
  TScreenBondGrid* grid = &mParts->grid;
  grid->reach = static_cast<float>(reach);
  grid->min = lo;
  // Cells as wide as the reach, but no more cells than a few per point (and at most 1024 a side).
  const double most = 4.0 * static_cast<double>(points) + 64;
  std::size_t cells = 1;
  for (double widen = 1;; widen *= 1.25) {
    cells = 1;
    for (std::size_t a = 0; a < 3; ++a) {
      const double extent = static_cast<double>(hi[a]) - lo[a];
      grid->size[a] = static_cast<float>(std::max({reach, extent / 1024, 1e-3}) * widen);
      grid->bins[a] = static_cast<int>(extent / grid->size[a]) + 1;
      cells *= static_cast<std::size_t>(grid->bins[a]);
    }
    if (static_cast<double>(cells) <= most) break;
  }
  // Each partner's cell; then the cells shared out in parts, each part counting and filling its
  // own cells from a walk over all of them, so that every cell keeps its atoms in list order.
  auto& cellOf = mParts->cellOf;
  cellOf.resize(static_cast<std::size_t>(count));
  numeric::ForEachBlock(count, kGridBlock, options, [&](long, long first, long last) {
    for (long k = first; k < last; ++k) {
      const auto j = static_cast<std::int32_t>(from + k);
      const ScreenAtomRec& b = atoms[static_cast<std::size_t>(j)];
      const float p[3] = {b.rx, b.ry, b.rz};
      cellOf[static_cast<std::size_t>(k)] = partner(j) ? static_cast<std::uint32_t>(grid->Cell(p)) : kNoCell;
    }
  });
  auto& end = grid->end;
  end.assign(cells, 0);
  const long parts = std::clamp<long>(2 * numeric::ThreadsFor(blocks, options), 1, static_cast<long>(cells));
  auto partCells = [&](long part) {
    return std::pair{cells * static_cast<std::size_t>(part) / static_cast<std::size_t>(parts),
                     cells * static_cast<std::size_t>(part + 1) / static_cast<std::size_t>(parts)};
  };
  std::vector<std::uint32_t> partCount(static_cast<std::size_t>(parts) + 1, 0);
  numeric::ForEachBlock(parts, 1, options, [&](long part, long, long) {
    const auto [c0, c1] = partCells(part);
    std::uint32_t n = 0;
    for (const std::uint32_t c : cellOf)
      if (c >= c0 && c < c1) ++end[c], ++n;
    partCount[static_cast<std::size_t>(part) + 1] = n;
  });
  for (std::size_t p = 1; p < partCount.size(); ++p) partCount[p] += partCount[p - 1];
  grid->entries.resize(static_cast<std::size_t>(points));
  grid->elements.resize(static_cast<std::size_t>(points));
  numeric::ForEachBlock(parts, 1, options, [&](long part, long, long) {
    const auto [c0, c1] = partCells(part);
    std::uint32_t running = partCount[static_cast<std::size_t>(part)];
    for (std::size_t c = c0; c < c1; ++c) {
      const std::uint32_t n = end[c];
      end[c] = running;  // the cell's start, moved to its end as it fills
      running += n;
    }
    for (std::size_t k = 0; k < cellOf.size(); ++k) {
      const std::uint32_t c = cellOf[k];
      if (c < c0 || c >= c1) continue;
      const auto j = static_cast<std::int32_t>(from + static_cast<long>(k));
      const ScreenAtomRec& b = atoms[static_cast<std::size_t>(j)];
      const std::uint32_t at = end[c]++;
      grid->entries[at] = {b.rx, b.ry, b.rz, j, b.sx, b.sy};
      grid->elements[at] = elements[static_cast<std::size_t>(j)];
    }
  });
  mGridMade = true;
}

TScreenBonds::~TScreenBonds() = default;

bool TScreenBonds::NamesElement(int Z) const { return Z >= 1 && Z <= kNumRadii && mNamed[static_cast<std::size_t>(Z)]; }

template <class TTake>
void TScreenBonds::Search(std::int32_t i, int zi, const float p[3], const TTake& take) const {
  const TScreenBondGrid& g = mParts->grid;
  // The cells the cube of half-width reach about the atom touches.
  int lo[3], hi[3];
  for (std::size_t k = 0; k < 3; ++k) {
    const float from = std::floor((p[k] - g.reach - g.min[k]) / g.size[k]);
    const float to = std::floor((p[k] + g.reach - g.min[k]) / g.size[k]);
    if (!(to >= 0) || !(from < static_cast<float>(g.bins[k]))) return;  // the cube misses the grid (or is not finite)
    lo[k] = static_cast<int>(std::max(from, 0.0f));
    hi[k] = static_cast<int>(std::min(to, static_cast<float>(g.bins[k] - 1)));
  }
  const bool earlier = mRange.earlier;
  for (int z = lo[2]; z <= hi[2]; ++z)
    for (int y = lo[1]; y <= hi[1]; ++y) {
      const std::size_t b0 = g.Index(lo[0], y, z), b1 = g.Index(hi[0], y, z);
      const std::uint32_t first = b0 == 0 ? 0 : g.end[b0 - 1], last = g.end[b1];
      for (std::uint32_t e = first; e < last; ++e) {
        const TScreenBondGrid::TEntry& b = g.entries[e];
        const std::int32_t j = b.atom;
        if (j == i || (earlier && j >= i)) continue;
        const float dx = p[0] - b.x, dy = p[1] - b.y, dz = p[2] - b.z;
        const float d2 = dx * dx + dy * dy + dz * dz;
        if (!(d2 >= mLow2 && d2 <= mHigh2)) continue;
        const int zj = g.elements[e];
        for (std::size_t k = 0; k < mDrawn.size(); ++k) {
          const TBondData& rule = mDrawn[k];
          const bool pair =
              (rule.atomicNumber1 == zi && rule.atomicNumber2 == zj) || (rule.atomicNumber1 == zj && rule.atomicNumber2 == zi);
          if (!pair) continue;
          if (d2 >= 0.99f * (rule.minLength * rule.minLength) && d2 <= 1.01f * (rule.maxLength * rule.maxLength)) {
            take(e, mDrawnIndex[k], d2);
            break;
          }
        }
      }
    }
}

void TScreenBonds::Partners(std::int32_t i, std::vector<TScreenBondPartner>& out) const {
  out.clear();
  const int zi = mElements[static_cast<std::size_t>(i)];
  if (!mGridMade || !NamesElement(zi)) return;
  const ScreenAtomRec& a = mAtoms[static_cast<std::size_t>(i)];
  const float p[3] = {a.rx, a.ry, a.rz};
  Search(i, zi, p, [&](std::uint32_t e, std::int32_t rule, float d2) {
    out.push_back({mParts->grid.entries[e].atom, rule, d2});
  });
  // Each atom stands in one cell only, so the partners come once each; in index order they draw
  // as the scan would.
  SortByAtom(out, 0);
}

void TScreenBonds::SearchAll(const std::vector<std::uint8_t>& wanted, long maxThreads) {
  mSearched = false;
  if (!mGridMade) return;
  const TScreenBondGrid& g = mParts->grid;
  auto& slots = mParts->slots;
  auto& found = mParts->found;
  const auto entries = static_cast<long>(g.entries.size());
  slots.assign(mAtoms.size(), TScreenBondSlot{nullptr, kNotSearched});
  found.resize(static_cast<std::size_t>(numeric::BlockCount(entries, kSearchBlock)));
  numeric::ForEachBlock(entries, kSearchBlock, numeric::ThreadLimit(maxThreads), [&](long block, long from, long to) {
    auto& mates = found[static_cast<std::size_t>(block)];
    mates.clear();
    // Each searched atom's partners as offsets first: the list grows as the block goes on.
    std::vector<std::pair<std::int32_t, std::uint32_t>> searched;
    for (long e = from; e < to; ++e) {
      const TScreenBondGrid::TEntry& a = g.entries[static_cast<std::size_t>(e)];
      if (!wanted[static_cast<std::size_t>(a.atom)]) continue;
      const auto at = static_cast<std::uint32_t>(mates.size());
      const int zi = g.elements[static_cast<std::size_t>(e)];
      if (NamesElement(zi)) {
        const float p[3] = {a.x, a.y, a.z};
        Search(a.atom, zi, p, [&](std::uint32_t f, std::int32_t, float d2) {
          const TScreenBondGrid::TEntry& b = g.entries[f];
          mates.push_back({b.atom, b.sx, b.sy, d2, g.elements[f]});
        });
        SortByAtom(mates, at);
      }
      searched.emplace_back(a.atom, at);
    }
    for (std::size_t k = 0; k < searched.size(); ++k) {
      const std::uint32_t first = searched[k].second;
      const auto last = k + 1 < searched.size() ? searched[k + 1].second : static_cast<std::uint32_t>(mates.size());
      slots[static_cast<std::size_t>(searched[k].first)] = {mates.data() + first, last - first};
    }
  });
  mSearched = true;
}

void TScreenBonds::Prefetch(std::int32_t i) const {
  if (mSearched) __builtin_prefetch(mParts->slots[static_cast<std::size_t>(i)].first);
}

std::span<const TScreenBondMate> TScreenBonds::Mates(std::int32_t i, std::vector<TScreenBondMate>& spare) const {
  if (mSearched) {
    const TScreenBondSlot slot = mParts->slots[static_cast<std::size_t>(i)];
    if (slot.count != kNotSearched) return {slot.first, slot.count};
  }
  spare.clear();
  const int zi = mElements[static_cast<std::size_t>(i)];
  if (!mGridMade || !NamesElement(zi)) return {};
  const ScreenAtomRec& a = mAtoms[static_cast<std::size_t>(i)];
  const float p[3] = {a.rx, a.ry, a.rz};
  const TScreenBondGrid& g = mParts->grid;
  Search(i, zi, p, [&](std::uint32_t f, std::int32_t, float d2) {
    const TScreenBondGrid::TEntry& b = g.entries[f];
    spare.push_back({b.atom, b.sx, b.sy, d2, g.elements[f]});
  });
  SortByAtom(spare, 0);
  return spare;
}

}  // namespace qrvs::builder
