#include "builder/ScreenAtomGrid.h"

#include <algorithm>
#include <array>
#include <bit>
#include <limits>

#include "numeric/ParallelBlocks.h"

namespace qrvs::builder {

namespace {

// Reaches are grouped by their bit length: class k holds 2^(k−1) … 2^k − 1, class 0 the atoms
// that reach nowhere.
constexpr int kClasses = 34;
constexpr std::int32_t kMinShift = 2;  // cells of at least 4 × 4 pixels
constexpr long kBlock = 1 << 16;
constexpr std::uint32_t kNoCell = std::numeric_limits<std::uint32_t>::max();

struct TClassStats {
  std::array<std::int64_t, kClasses> count{};
  std::array<std::int64_t, kClasses> left, right, bottom, top;
  TClassStats() {
    left.fill(std::numeric_limits<std::int64_t>::max());
    bottom.fill(std::numeric_limits<std::int64_t>::max());
    right.fill(std::numeric_limits<std::int64_t>::min());
    top.fill(std::numeric_limits<std::int64_t>::min());
  }
  void Add(const TClassStats& o) {
    for (int k = 0; k < kClasses; ++k) {
      count[k] += o.count[k];
      left[k] = std::min(left[k], o.left[k]), right[k] = std::max(right[k], o.right[k]);
      bottom[k] = std::min(bottom[k], o.bottom[k]), top[k] = std::max(top[k], o.top[k]);
    }
  }
};

std::uint32_t Reach(std::int32_t radius) {
  const std::int64_t r = static_cast<std::int64_t>(radius) - 2;
  return static_cast<std::uint32_t>(r < 0 ? -r : r);
}

}  // namespace

TScreenAtomGrid::TScreenAtomGrid(const std::vector<ScreenAtomRec>& atoms) : mAtomCount(atoms.size()) {
  const long n = static_cast<long>(atoms.size());
  if (n == 0) return;
  // The atoms' places and reaches side by side, and per block how far each class of reach
  // spreads: the one pass over the whole records, shared among the cores.
  struct TPlace {
    std::int32_t h, v;
    std::uint32_t reach;
  };
  std::vector<TPlace> places(static_cast<std::size_t>(n));
  const long blocks = (n + kBlock - 1) / kBlock;
  std::vector<TClassStats> blockStats(static_cast<std::size_t>(blocks));
  numeric::ForEachBlock(n, kBlock, [&](long block, long first, long last) {
    TClassStats& s = blockStats[static_cast<std::size_t>(block)];
    for (long i = first; i < last; ++i) {
      const ScreenAtomRec& a = atoms[static_cast<std::size_t>(i)];
      const TPlace p{a.sx, a.sy, Reach(a.radius)};
      places[static_cast<std::size_t>(i)] = p;
      const int k = static_cast<int>(std::bit_width(p.reach));
      ++s.count[k];
      s.left[k] = std::min<std::int64_t>(s.left[k], p.h), s.right[k] = std::max<std::int64_t>(s.right[k], p.h);
      s.bottom[k] = std::min<std::int64_t>(s.bottom[k], p.v), s.top[k] = std::max<std::int64_t>(s.top[k], p.v);
    }
  });
  TClassStats stats;
  for (const TClassStats& s : blockStats) stats.Add(s);

  // The cell side 2^s takes the atoms of the reach classes up to s; the others are tried at
  // every point. Of the sides that keep the cells within twice the atoms, the one with the
  // fewest atoms tried per point: those kept aside, and up to 3 × 3 cells of the average fill.
  const std::int64_t maxCells = 2 * static_cast<std::int64_t>(n) + 1024;
  std::int32_t shift = -1;
  double bestCost = 0;
  std::int64_t bestBox[4] = {0, -1, 0, -1};
  for (std::int32_t s = kMinShift; s < kClasses; ++s) {
    std::int64_t left = std::numeric_limits<std::int64_t>::max(), bottom = left;
    std::int64_t right = std::numeric_limits<std::int64_t>::min(), top = right;
    std::int64_t gridded = 0, far = 0;
    for (int k = 1; k < kClasses; ++k) {
      if (stats.count[k] == 0) continue;
      if (k > s) {
        far += stats.count[k];
        continue;
      }
      gridded += stats.count[k];
      left = std::min(left, stats.left[k]), right = std::max(right, stats.right[k]);
      bottom = std::min(bottom, stats.bottom[k]), top = std::max(top, stats.top[k]);
    }
    double cells = 1;
    if (gridded > 0) {
      cells = static_cast<double>(((right - left) >> s) + 1) * static_cast<double>(((top - bottom) >> s) + 1);
      if (cells > static_cast<double>(maxCells)) continue;
    }
    const double cost = static_cast<double>(far) + 9.0 * static_cast<double>(gridded) / cells;
    if (shift < 0 || cost < bestCost) {
      shift = s, bestCost = cost;
      bestBox[0] = left, bestBox[1] = right, bestBox[2] = bottom, bestBox[3] = top;
    }
    if (far == 0) break;  // larger cells only hold more atoms each
  }
  if (shift < 0) shift = kClasses - 1;
  const std::int64_t left = bestBox[0], right = bestBox[1], bottom = bestBox[2], top = bestBox[3];
  if (left <= right) mColumns = ((right - left) >> shift) + 1, mRows = ((top - bottom) >> shift) + 1;
  mShift = shift;
  mLeft = left, mBottom = bottom;
  for (int k = 1; k <= shift && k < kClasses; ++k)
    if (stats.count[k] > 0) mReach = std::max<std::uint32_t>(mReach, static_cast<std::uint32_t>((std::uint64_t{1} << k) - 1));

  // Counting sort by cell: the cell of each atom, the counts, their running sums, the entries.
  const std::size_t cells = static_cast<std::size_t>(mColumns * mRows);
  mStart.assign(cells + 1, 0);
  std::vector<std::uint32_t> cellOf(static_cast<std::size_t>(n), kNoCell);
  const std::uint32_t limit = shift >= 32 ? std::numeric_limits<std::uint32_t>::max()
                                          : static_cast<std::uint32_t>((std::uint64_t{1} << shift) - 1);
  for (std::size_t i = 0; i < places.size(); ++i) {
    const TPlace& p = places[i];
    if (p.reach == 0) continue;
    if (p.reach > limit) {
      mFar.push_back({static_cast<std::int32_t>(i), p.h, p.v, p.reach});
      continue;
    }
    const std::uint32_t c = static_cast<std::uint32_t>(((p.v - mBottom) >> shift) * mColumns + ((p.h - mLeft) >> shift));
    cellOf[i] = c;
    ++mStart[c + 1];
  }
  for (std::size_t c = 0; c < cells; ++c) mStart[c + 1] += mStart[c];
  mEntries.resize(mStart[cells]);
  std::vector<std::uint32_t> next(mStart.begin(), mStart.end() - 1);
  for (std::size_t i = 0; i < places.size(); ++i) {
    const std::uint32_t c = cellOf[i];
    if (c == kNoCell) continue;
    const TPlace& p = places[i];
    mEntries[next[c]++] = {static_cast<std::int32_t>(i), p.h, p.v, p.reach};
  }
}

void TScreenAtomGrid::AtomsAt(std::int64_t h, std::int64_t v, std::vector<std::int32_t>& hits) const {
  const std::size_t first = hits.size();
  if (mColumns > 0 && mReach > 0) {
    // The cells whose atoms can reach the point: centres closer than the farthest reach.
    const std::int64_t reach = static_cast<std::int64_t>(mReach) - 1;
    const std::int64_t c0 = std::max<std::int64_t>((h - reach - mLeft) >> mShift, 0);
    const std::int64_t c1 = std::min<std::int64_t>((h + reach - mLeft) >> mShift, mColumns - 1);
    const std::int64_t r0 = std::max<std::int64_t>((v - reach - mBottom) >> mShift, 0);
    const std::int64_t r1 = std::min<std::int64_t>((v + reach - mBottom) >> mShift, mRows - 1);
    for (std::int64_t r = r0; r <= r1; ++r)
      for (std::int64_t c = c0; c <= c1; ++c) {
        const std::size_t cell = static_cast<std::size_t>(r * mColumns + c);
        for (std::uint32_t k = mStart[cell]; k < mStart[cell + 1]; ++k)
          if (Holds(mEntries[k], h, v)) hits.push_back(mEntries[k].index);
      }
  }
  for (const TEntry& e : mFar)
    if (Holds(e, h, v)) hits.push_back(e.index);
  std::sort(hits.begin() + static_cast<std::ptrdiff_t>(first), hits.end(), std::greater<>());
}

}  // namespace qrvs::builder
