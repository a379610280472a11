#include "builder/ScreenAtomGrid.h"

#include <algorithm>
#include <bit>
#include <functional>
#include <limits>

#include "numeric/ParallelBlocks.h"

namespace qrvs::builder {

namespace {

// Reaches are grouped by their bit length: class k holds 2^(k−1) … 2^k − 1, class 0 the atoms
// that reach nowhere.
constexpr int kClasses = 34;
constexpr std::int32_t kMinShift = 2;  // cells of at least 4 × 4 pixels
constexpr long kBlock = 1 << 12;       // atoms read, dealt out and placed by one thread at a time
constexpr std::int64_t kMaxBands = 64;
constexpr std::uint32_t kNoCell = std::numeric_limits<std::uint32_t>::max();

std::uint32_t Reach(std::int32_t radius) {
  const std::int64_t r = static_cast<std::int64_t>(radius) - 2;
  return static_cast<std::uint32_t>(r < 0 ? -r : r);
}

}  // namespace

std::uint32_t TScreenAtomGrid::TLayout::Limit() const {
  return shift >= 32 ? std::numeric_limits<std::uint32_t>::max()
                     : static_cast<std::uint32_t>((std::uint64_t{1} << shift) - 1);
}

// The cell of each atom of first … last − 1 under the layout, the far-reaching ones aside, and
// the atoms dealt out by band into the block's own stretch of mBandCell and mBandIndex (first …),
// ascending index within a band; stops at the first atom outside the layout's cells (fits turns
// false).
void TScreenAtomGrid::SortBlock(const TLayout& layout, std::int64_t first, std::int64_t last, TBlock& block) {
  const std::size_t bands = static_cast<std::size_t>(layout.Bands());
  block.far.clear();
  block.inBand.assign(bands, 0);
  block.fits = true;
  const std::uint32_t limit = layout.Limit();
  for (std::int64_t i = first; i < last; ++i) {
    const TPlace& p = mPlaces[static_cast<std::size_t>(i)];
    std::uint32_t c = kNoCell;
    if (p.reach > limit) {
      block.far.push_back(static_cast<std::int32_t>(i));
    } else if (p.reach > 0) {
      const std::int64_t column = (p.h - layout.left) >> layout.shift, row = (p.v - layout.bottom) >> layout.shift;
      if (p.h < layout.left || p.v < layout.bottom || column >= layout.columns || row >= layout.rows) {
        block.fits = false;
        return;
      }
      c = static_cast<std::uint32_t>(row * layout.columns + column);
      ++block.inBand[static_cast<std::size_t>(row >> layout.bandShift)];
    }
    mCellOf[static_cast<std::size_t>(i)] = c;
  }
  block.bandAt.resize(bands + 1);
  std::uint32_t run = 0;
  for (std::size_t band = 0; band < bands; ++band) {
    block.bandAt[band] = run;
    run += block.inBand[band];
    block.inBand[band] = block.bandAt[band];
  }
  block.bandAt[bands] = run;
  std::uint32_t* const cellAt = mBandCell.data() + first;
  std::int32_t* const indexAt = mBandIndex.data() + first;
  const std::uint32_t rowsPerBand = static_cast<std::uint32_t>(layout.columns) << layout.bandShift;
  for (std::int64_t i = first; i < last; ++i) {
    const std::uint32_t c = mCellOf[static_cast<std::size_t>(i)];
    if (c == kNoCell) continue;
    const std::uint32_t k = block.inBand[c / rowsPerBand]++;
    cellAt[k] = c;
    indexAt[k] = static_cast<std::int32_t>(i);
  }
}

// The one pass over the whole records: the places and reaches side by side, how many reach how
// far, and where they lie. The cells of the last grid are tried meanwhile: when the new grid has
// the same (as after a small change of the atoms), the atoms are dealt out already.
void TScreenAtomGrid::ReadBlock(const std::vector<ScreenAtomRec>& atoms, const TLayout* old, long first, long last,
                                TBlock& block) {
  block.classes.assign(kClasses, 0);
  std::int32_t x0 = std::numeric_limits<std::int32_t>::max(), y0 = x0;
  std::int32_t x1 = std::numeric_limits<std::int32_t>::min(), y1 = x1;
  for (long i = first; i < last; ++i) {
    const ScreenAtomRec& a = atoms[static_cast<std::size_t>(i)];
    const TPlace p{a.sx, a.sy, Reach(a.radius)};
    mPlaces[static_cast<std::size_t>(i)] = p;
    ++block.classes[static_cast<std::size_t>(std::bit_width(p.reach))];
    x0 = std::min(x0, p.h), x1 = std::max(x1, p.h);
    y0 = std::min(y0, p.v), y1 = std::max(y1, p.v);
  }
  block.x0 = x0, block.y0 = y0, block.x1 = x1, block.y1 = y1;
  if (old != nullptr)
    SortBlock(*old, first, last, block);
  else
    block.fits = false;
}

// The cell side 2^s takes the atoms of the reach classes up to s; the others are tried at every
// point. Of the sides that keep the cells within twice the atoms, the one with the fewest atoms
// tried per point: those kept aside, and up to 3 × 3 cells of the average fill. True when the
// blocks must be dealt out again (the layout is not the one they were sorted by).
bool TScreenAtomGrid::ChooseLayout(std::int64_t atoms) {
  std::vector<std::int64_t> count(kClasses, 0);
  std::int32_t x0 = std::numeric_limits<std::int32_t>::max(), y0 = x0;
  std::int32_t x1 = std::numeric_limits<std::int32_t>::min(), y1 = x1;
  bool fits = true;
  for (const TBlock& block : mBlocks) {
    for (std::size_t k = 0; k < kClasses; ++k) count[k] += block.classes[k];
    x0 = std::min(x0, block.x0), x1 = std::max(x1, block.x1);
    y0 = std::min(y0, block.y0), y1 = std::max(y1, block.y1);
    fits = fits && block.fits;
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
  const bool resort = !fits || !(layout == mLayout);
  mLayout = layout;
  return resort;
}

// Where each band's cells and atoms start: bands in order; the far-reaching atoms gathered.
void TScreenAtomGrid::StartBands() {
  const std::size_t bands = static_cast<std::size_t>(mLayout.Bands());
  mBandStart.resize(bands + 1);
  std::uint32_t total = 0;
  for (std::size_t band = 0; band < bands; ++band) {
    mBandStart[band] = total;
    for (const TBlock& block : mBlocks) total += block.bandAt[band + 1] - block.bandAt[band];
  }
  mBandStart[bands] = total;
  for (const TBlock& block : mBlocks) mFar.insert(mFar.end(), block.far.begin(), block.far.end());
  const std::size_t cells = static_cast<std::size_t>(mLayout.columns * mLayout.rows);
  mStart.resize(cells + 1);
  mStart[cells] = total;
  mEntries.resize(total);
}

// A band gathers its atoms from the blocks, in block order, and sorts them into its cells, a
// stretch of the cells of its own.
void TScreenAtomGrid::SortBand(std::int64_t band) {
  const TLayout& layout = mLayout;
  const std::size_t c0 = static_cast<std::size_t>((band << layout.bandShift) * layout.columns);
  const std::size_t c1 =
      static_cast<std::size_t>(std::min(layout.rows, (band + 1) << layout.bandShift) * layout.columns);
  const std::size_t b = static_cast<std::size_t>(band);
  // Calls take(j) for the atoms j of the band in mBandCell and mBandIndex, in block order.
  const auto eachAtom = [&](const auto& take) {
    for (std::size_t k = 0; k < mBlocks.size(); ++k) {
      const std::size_t first = k * static_cast<std::size_t>(kBlock);
      for (std::uint32_t j = mBlocks[k].bandAt[b]; j < mBlocks[k].bandAt[b + 1]; ++j) take(first + j);
    }
  };
  std::fill(mStart.begin() + static_cast<std::ptrdiff_t>(c0), mStart.begin() + static_cast<std::ptrdiff_t>(c1), 0u);
  eachAtom([&](std::size_t j) { ++mStart[mBandCell[j]]; });
  std::uint32_t run = mBandStart[b];
  for (std::size_t c = c0; c < c1; ++c) {
    const std::uint32_t here = mStart[c];
    mStart[c] = run;
    run += here;
  }
  eachAtom([&](std::size_t j) { mEntries[mStart[mBandCell[j]]++] = mBandIndex[j]; });
  // The placing moved each start to the next cell's: back by one cell.
  for (std::size_t c = c1 - 1; c > c0; --c) mStart[c] = mStart[c - 1];
  mStart[c0] = mBandStart[b];
}

// Three parallel loops, each waiting for the one before: the blocks read (and dealt out by the
// last grid's cells), dealt out again when the layout has changed, and the bands sorted.
void TScreenAtomGrid::Build(const std::vector<ScreenAtomRec>& atoms) {
  const long n = static_cast<long>(atoms.size());
  mPlaces.resize(static_cast<std::size_t>(n));
  mCellOf.resize(static_cast<std::size_t>(n));
  mBandCell.resize(static_cast<std::size_t>(n));
  mBandIndex.resize(static_cast<std::size_t>(n));
  mFar.clear();
  if (n == 0) {
    mLayout = {}, mReach = 0;
    mStart.assign(1, 0);
    mEntries.clear();
    return;
  }
  mBlocks.resize(static_cast<std::size_t>(numeric::BlockCount(n, kBlock)));
  const TLayout old = mLayout;
  const bool oldValid = old.columns > 0 && old.rows > 0;
  numeric::ForEachBlock(n, kBlock, [&](long b, long first, long last) {
    ReadBlock(atoms, oldValid ? &old : nullptr, first, last, mBlocks[static_cast<std::size_t>(b)]);
  });
  if (ChooseLayout(n))
    numeric::ForEachBlock(n, kBlock, [&](long b, long first, long last) {
      SortBlock(mLayout, first, last, mBlocks[static_cast<std::size_t>(b)]);
    });
  StartBands();
  numeric::ForEachBlock(mLayout.Bands(), 1, [&](long band, long, long) { SortBand(band); });
}

void TScreenAtomGrid::AtomsAt(std::int64_t h, std::int64_t v, std::vector<std::int32_t>& hits) const {
  const std::size_t first = hits.size();
  if (mReach > 0) {
    // The cells whose atoms can reach the point: centres closer than the farthest reach.
    const TLayout& g = mLayout;
    const std::int64_t r = static_cast<std::int64_t>(mReach) - 1;
    const std::int64_t c0 = std::max<std::int64_t>((h - r - g.left) >> g.shift, 0);
    const std::int64_t c1 = std::min<std::int64_t>((h + r - g.left) >> g.shift, g.columns - 1);
    const std::int64_t r0 = std::max<std::int64_t>((v - r - g.bottom) >> g.shift, 0);
    const std::int64_t r1 = std::min<std::int64_t>((v + r - g.bottom) >> g.shift, g.rows - 1);
    for (std::int64_t row = r0; row <= r1; ++row)
      for (std::int64_t c = c0; c <= c1; ++c) {
        const std::size_t cell = static_cast<std::size_t>(row * g.columns + c);
        for (std::uint32_t k = mStart[cell]; k < mStart[cell + 1]; ++k)
          if (Holds(mPlaces[static_cast<std::size_t>(mEntries[k])], h, v)) hits.push_back(mEntries[k]);
      }
  }
  for (const std::int32_t i : mFar)
    if (Holds(mPlaces[static_cast<std::size_t>(i)], h, v)) hits.push_back(i);
  if (hits.size() - first > 1)
    std::sort(hits.begin() + static_cast<std::ptrdiff_t>(first), hits.end(), std::greater<>());
}

}  // namespace qrvs::builder
