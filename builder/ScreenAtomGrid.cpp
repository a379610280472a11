#include "builder/ScreenAtomGrid.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <functional>
#include <limits>

#include "numeric/ParallelBlocks.h"

namespace qrvs::builder {

namespace {

constexpr std::int32_t kMinShift = 2;  // cells of at least 4 × 4 pixels

std::uint32_t Reach(std::int32_t radius) {
  const std::int64_t r = static_cast<std::int64_t>(radius) - 2;
  return static_cast<std::uint32_t>(r < 0 ? -r : r);
}

// An atom of the cells: one that reaches somewhere, and no farther than the limit.
bool InCells(std::uint32_t reach, std::uint32_t limit) { return reach - 1u < limit; }

}  // namespace

std::uint32_t TScreenAtomGrid::TLayout::Limit() const {
  return shift >= 32 ? std::numeric_limits<std::uint32_t>::max()
                     : static_cast<std::uint32_t>((std::uint64_t{1} << shift) - 1);
}

// The one pass over the whole records of first … last − 1: how many reach how far, where they
// lie, and, by the cells of `layout` when there is one, how many of the cells' atoms each band
// holds (meaningful only if the block lies inside the layout's cells).
void TScreenAtomGrid::ReadBlock(const std::vector<ScreenAtomRec>& atoms, const TLayout* layout, long first, long last,
                                TBlock& block) {
  const std::int64_t bottom = layout != nullptr ? layout->bottom : 0;
  const std::int32_t shift = layout != nullptr ? layout->shift + layout->bandShift : 0;
  const std::uint64_t lastBand = layout != nullptr ? static_cast<std::uint64_t>(layout->Bands() - 1) : 0;
  const std::uint32_t limit = layout != nullptr ? layout->Limit() : 0;
  std::int32_t x0 = std::numeric_limits<std::int32_t>::max(), y0 = x0;
  std::int32_t x1 = std::numeric_limits<std::int32_t>::min(), y1 = x1;
  // The reaches counted by runs of one class (most lists have a few radii only), the bands four
  // counts each, taken in turn, so that neighbours of one band do not wait on each other's count.
  block.classes.fill(0);
  int runClass = 0;
  std::uint32_t run = 0;
  std::uint32_t count[4][kMaxBands] = {};
  for (long i = first; i < last; ++i) {
    const ScreenAtomRec& a = atoms[static_cast<std::size_t>(i)];
    const std::uint32_t reach = Reach(a.radius);
    const int k = std::bit_width(reach);
    if (k != runClass) {
      block.classes[static_cast<std::size_t>(runClass)] += static_cast<std::uint16_t>(run);
      runClass = k, run = 0;
    }
    ++run;
    x0 = std::min(x0, a.sx), x1 = std::max(x1, a.sx);
    y0 = std::min(y0, a.sy), y1 = std::max(y1, a.sy);
    const std::uint64_t band = std::min(static_cast<std::uint64_t>(a.sy - bottom) >> shift, lastBand);
    count[i & 3][band] += InCells(reach, limit) ? 1u : 0u;
  }
  block.classes[static_cast<std::size_t>(runClass)] += static_cast<std::uint16_t>(run);
  block.x0 = x0, block.y0 = y0, block.x1 = x1, block.y1 = y1;
  std::uint32_t total = 0;
  for (std::size_t band = 0; band <= lastBand; ++band) {
    block.bandAt[band] = static_cast<std::uint16_t>(total);
    total += count[0][band] + count[1][band] + count[2][band] + count[3][band];
  }
  block.bandAt[lastBand + 1] = static_cast<std::uint16_t>(total);
  block.dealt = false;
}

// The atoms of the block, counted by ReadBlock under the layout and all inside its cells, dealt
// out by band into the block's own stretch of mDealt (first …), ascending index within a band;
// the far-reaching ones aside. The records are read again while they are at hand.
void TScreenAtomGrid::DealBlock(const std::vector<ScreenAtomRec>& atoms, const TLayout& layout, long first, long last,
                                TBlock& block) {
  const std::int32_t shift = layout.shift + layout.bandShift;
  const std::int64_t bottom = layout.bottom;
  const std::uint32_t limit = layout.Limit();
  std::array<std::uint32_t, kMaxBands + 1> at;
  std::copy(block.bandAt.begin(), block.bandAt.end(), at.begin());
  block.far.clear();
  TEntry* const out = mDealt.data() + first;
  for (char* p = reinterpret_cast<char*>(out); p < reinterpret_cast<char*>(out + (last - first)); p += 64)
    __builtin_prefetch(p, 1);
  // Neighbours in the list mostly share a band: its cursor is kept at hand while they do.
  std::size_t band = 0;
  std::uint32_t k = at[0];
  for (long i = first; i < last; ++i) {
    const ScreenAtomRec& a = atoms[static_cast<std::size_t>(i)];
    const TEntry e{a.sx, a.sy, Reach(a.radius), static_cast<std::int32_t>(i)};
    if (InCells(e.reach, limit)) {
      const std::size_t b = static_cast<std::size_t>((e.v - bottom) >> shift);
      if (b != band) at[band] = k, band = b, k = at[b];
      out[k++] = e;
    } else if (e.reach > limit) {
      block.far.push_back(e);
    }
  }
  block.dealt = true;
}

// The cell side 2^s takes the atoms of the reach classes up to s; the others are tried at every
// point. Of the sides that keep the cells within twice the atoms, the one with the fewest atoms
// tried per point: those kept aside, and up to 3 × 3 cells of the average fill. True when the
// blocks must be dealt out again (not all were dealt out by these cells).
bool TScreenAtomGrid::ChooseLayout(std::int64_t atoms) {
  std::array<std::int64_t, kClasses> count{};
  std::int32_t x0 = std::numeric_limits<std::int32_t>::max(), y0 = x0;
  std::int32_t x1 = std::numeric_limits<std::int32_t>::min(), y1 = x1;
  bool dealt = true;
  for (const TBlock& block : mBlocks) {
    for (std::size_t k = 0; k < kClasses; ++k) count[k] += block.classes[k];
    x0 = std::min(x0, block.x0), x1 = std::max(x1, block.x1);
    y0 = std::min(y0, block.y0), y1 = std::max(y1, block.y1);
    dealt = dealt && block.dealt;
  }
  const double maxCells = 2.0 * static_cast<double>(atoms) + 1024;
  std::int32_t best = -1;
  double bestCost = 0;
  for (std::int32_t s = kMinShift; s < kClasses; ++s) {
    std::int64_t gridded = 0, beyond = 0;
    for (std::size_t k = 1; k < kClasses; ++k) (static_cast<std::int32_t>(k) > s ? beyond : gridded) += count[k];
    const double cells = static_cast<double>(((std::int64_t{x1} - x0) >> s) + 1) *
                         static_cast<double>(((std::int64_t{y1} - y0) >> s) + 1);
    if (cells > maxCells) continue;
    const double cost = static_cast<double>(beyond) + 9.0 * static_cast<double>(gridded) / cells;
    if (best < 0 || cost < bestCost) best = s, bestCost = cost;
    if (beyond == 0) break;  // larger cells only hold more atoms each
  }
  TLayout layout;
  layout.shift = best < 0 ? kClasses - 1 : best;
  layout.left = x0, layout.bottom = y0;
  layout.columns = ((std::int64_t{x1} - x0) >> layout.shift) + 1;
  layout.rows = ((std::int64_t{y1} - y0) >> layout.shift) + 1;
  while (((layout.rows - 1) >> layout.bandShift) + 1 > kMaxBands) ++layout.bandShift;
  mReach = 0;
  for (std::int32_t k = 1; k <= layout.shift && k < kClasses; ++k)
    if (count[static_cast<std::size_t>(k)] > 0) mReach = static_cast<std::uint32_t>((std::uint64_t{1} << k) - 1);
  const bool redeal = !dealt || !(layout == mLayout);
  mLayout = layout;
  return redeal;
}

// The cells made ready for the bands, the far-reaching atoms gathered.
void TScreenAtomGrid::StartBands() {
  const std::size_t bands = static_cast<std::size_t>(mLayout.Bands());
  std::uint32_t total = 0;
  for (const TBlock& block : mBlocks) {
    total += block.bandAt[bands];
    mFar.insert(mFar.end(), block.far.begin(), block.far.end());
  }
  const std::size_t cells = static_cast<std::size_t>(mLayout.columns * mLayout.rows);
  mStart.resize(cells + 1);
  mStart[cells] = total;
  mEntries.resize(total);
}

// A band gathers its atoms from the blocks, in block order, and sorts them into its cells, a
// stretch of the cells of its own.
void TScreenAtomGrid::SortBand(std::int64_t band) {
  const std::int64_t left = mLayout.left, bottom = mLayout.bottom, columns = mLayout.columns;
  const std::int32_t shift = mLayout.shift;
  const std::size_t c0 = static_cast<std::size_t>((band << mLayout.bandShift) * columns);
  const std::size_t c1 = static_cast<std::size_t>(std::min(mLayout.rows, (band + 1) << mLayout.bandShift) * columns);
  const std::size_t b = static_cast<std::size_t>(band);
  const auto cellOf = [=](const TEntry& e) {
    return static_cast<std::size_t>(((e.v - bottom) >> shift) * columns + ((e.h - left) >> shift));
  };
  // Calls take(e) for the atoms e of the band, in block order.
  const TEntry* const dealt = mDealt.data();
  const auto eachAtom = [&](const auto& take) {
    const TEntry* blockAt = dealt;
    for (const TBlock& block : mBlocks) {
      const TEntry* const end = blockAt + block.bandAt[b + 1];
      for (const TEntry* e = blockAt + block.bandAt[b]; e < end; ++e) take(*e);
      blockAt += mBlockSize;
    }
  };
  // The band's atoms were dealt out on other threads: their lines are asked for all at once.
  {
    const TEntry* blockAt = dealt;
    for (const TBlock& block : mBlocks) {
      const char* const end = reinterpret_cast<const char*>(blockAt + block.bandAt[b + 1]);
      for (const char* p = reinterpret_cast<const char*>(blockAt + block.bandAt[b]); p < end; p += 64)
        __builtin_prefetch(p);
      blockAt += mBlockSize;
    }
  }
  // The band's first entry: after the atoms of the bands before it, in every block.
  std::uint32_t first = 0;
  for (const TBlock& block : mBlocks) first += block.bandAt[b];
  std::uint32_t* const start = mStart.data();
  std::fill(start + c0, start + c1, 0u);
  eachAtom([&](const TEntry& e) { ++start[cellOf(e)]; });
  std::uint32_t run = first;
  for (std::size_t c = c0; c < c1; ++c) {
    const std::uint32_t here = start[c];
    start[c] = run;
    run += here;
  }
  TEntry* const entries = mEntries.data();
  eachAtom([&](const TEntry& e) { entries[start[cellOf(e)]++] = e; });
  // The placing moved each start to the next cell's: back by one cell.
  for (std::size_t c = c1 - 1; c > c0; --c) start[c] = start[c - 1];
  start[c0] = first;
}

// One loop on the threads, of items taken in order, each waiting for those it needs: the blocks
// read (and dealt out by the last grid's cells when they fit in them); the cells chosen, and made
// ready when the blocks were dealt out by them; else the blocks dealt out again, then the cells
// made ready; the bands sorted.
void TScreenAtomGrid::Build(const std::vector<ScreenAtomRec>& atoms) {
  const long n = static_cast<long>(atoms.size());
  mFar.clear();
  if (n == 0) {
    mLayout = {}, mReach = 0;
    mStart.assign(1, 0);
    mEntries.clear();
    return;
  }
  // Blocks of a size set by the length of the list alone: some 64 of them, or more of the
  // largest size.
  mBlockSize = std::clamp<long>(static_cast<long>(std::bit_ceil(static_cast<unsigned long>(n) / 64)), 2048, kMaxBlock);
  const long blocks = numeric::BlockCount(n, mBlockSize);
  mBlocks.resize(static_cast<std::size_t>(blocks));
  mDealt.resize(static_cast<std::size_t>(n));
  const TLayout old = mLayout;
  const TLayout* const oldCells = old.columns > 0 && old.rows > 0 ? &old : nullptr;
  // The blocks dealt out again, when they are, by a few items that take them in turn.
  const numeric::TParallelOptions options = numeric::ThreadLimit(blocks);
  const long dealers = numeric::ThreadsFor(blocks, options);
  const long choose = blocks, redealt = choose + 1, startBands = redealt + dealers, sorted = startBands + 1;
  bool redeal = true;
  std::atomic<long> nextDeal{0};
  const auto inside = [](const TLayout& g, const TBlock& block) {
    return block.x0 >= g.left && block.y0 >= g.bottom && ((block.x1 - g.left) >> g.shift) < g.columns &&
           ((block.y1 - g.bottom) >> g.shift) < g.rows;
  };
  // Waits for items first … last − 1; false when one failed.
  const auto waitFor = [](numeric::TBlockOrder& order, long first, long last) {
    for (long k = first; k < last; ++k)
      if (!order.WaitFor(k)) return false;
    return true;
  };
  const auto blockAt = [&](long b) {
    const long first = b * mBlockSize;
    return std::pair{first, std::min(n, first + mBlockSize)};
  };
  numeric::ForEachBlockInOrder(
      sorted + kMaxBands, 1, options, [&](long item, long, long, numeric::TBlockOrder& order) {
        if (item < choose) {
          const auto [first, last] = blockAt(item);
          TBlock& block = mBlocks[static_cast<std::size_t>(item)];
          ReadBlock(atoms, oldCells, first, last, block);
          if (oldCells != nullptr && inside(old, block)) DealBlock(atoms, old, first, last, block);
        } else if (item == choose) {
          if (!waitFor(order, 0, choose)) return;
          redeal = ChooseLayout(n);
          if (!redeal) StartBands();
        } else if (item < startBands) {
          if (!order.WaitFor(choose) || !redeal) return;
          for (long b = nextDeal++; b < blocks; b = nextDeal++) {
            const auto [first, last] = blockAt(b);
            TBlock& block = mBlocks[static_cast<std::size_t>(b)];
            ReadBlock(atoms, &mLayout, first, last, block);
            DealBlock(atoms, mLayout, first, last, block);
          }
        } else if (item == startBands) {
          if (waitFor(order, choose, startBands) && redeal) StartBands();
        } else if (order.WaitFor(startBands) && item - sorted < mLayout.Bands()) {
          SortBand(item - sorted);
        }
      });
}

void TScreenAtomGrid::AtomsAt(std::int64_t h, std::int64_t v, std::vector<std::int32_t>& hits) const {
  const std::size_t first = hits.size();
  if (mReach > 0) {
    // The cells whose atoms can reach the point: centres closer than the farthest reach. A row of
    // them is one stretch of entries.
    const TLayout& g = mLayout;
    const std::int64_t r = static_cast<std::int64_t>(mReach) - 1;
    const std::int64_t c0 = std::max<std::int64_t>((h - r - g.left) >> g.shift, 0);
    const std::int64_t c1 = std::min<std::int64_t>((h + r - g.left) >> g.shift, g.columns - 1);
    const std::int64_t r0 = std::max<std::int64_t>((v - r - g.bottom) >> g.shift, 0);
    const std::int64_t r1 = std::min<std::int64_t>((v + r - g.bottom) >> g.shift, g.rows - 1);
    for (std::int64_t row = r0; row <= r1 && c0 <= c1; ++row) {
      const std::size_t cell = static_cast<std::size_t>(row * g.columns + c0);
      const std::uint32_t end = mStart[cell + static_cast<std::size_t>(c1 - c0) + 1];
      for (std::uint32_t k = mStart[cell]; k < end; ++k)
        if (Holds(mEntries[k], h, v)) hits.push_back(mEntries[k].index);
    }
  }
  for (const TEntry& e : mFar)
    if (Holds(e, h, v)) hits.push_back(e.index);
  if (hits.size() - first > 1)
    std::sort(hits.begin() + static_cast<std::ptrdiff_t>(first), hits.end(), std::greater<>());
}

}  // namespace qrvs::builder
