#include "builder/ScreenAtomGrid.h"

#include <algorithm>
#include <array>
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
constexpr long kMaxParts = 8;
constexpr long kMinPart = 1 << 13;
constexpr std::uint32_t kNoCell = std::numeric_limits<std::uint32_t>::max();

std::uint32_t Reach(std::int32_t radius) {
  const std::int64_t r = static_cast<std::int64_t>(radius) - 2;
  return static_cast<std::uint32_t>(r < 0 ? -r : r);
}

}  // namespace

void TScreenAtomGrid::Build(const std::vector<ScreenAtomRec>& atoms) {
  const long n = static_cast<long>(atoms.size());
  // One part per core (at most kMaxParts); the hits do not depend on how many there are.
  const long parts = std::clamp<long>(numeric::UsableCores(), 1, kMaxParts);
  const long partSize = std::max<long>((n + parts - 1) / parts, kMinPart);
  mParts.resize(n == 0 ? 0 : static_cast<std::size_t>((n + partSize - 1) / partSize));
  if (n == 0) return;
  numeric::ForEachBlock(n, partSize, [&](long part, long first, long last) {
    mParts[static_cast<std::size_t>(part)].Build(atoms, first, last);
  });
}

void TScreenAtomGrid::TPart::Build(const std::vector<ScreenAtomRec>& atoms, std::int64_t first, std::int64_t last) {
  const std::size_t n = static_cast<std::size_t>(last - first);
  // The cells of the last grid, tried while the atoms are read: when the new grid has the same
  // cells (as after a small change of the atoms), the counts are ready and the second pass is
  // saved.
  const std::int64_t oldLeft = left, oldBottom = bottom, oldColumns = columns, oldRows = rows;
  const std::int32_t oldShift = shift;
  const std::size_t oldCells = static_cast<std::size_t>(oldColumns * oldRows);
  bool fits = oldCells > 0 && start.size() == oldCells + 1 && oldShift < 32;
  const std::uint32_t oldLimit = fits ? static_cast<std::uint32_t>((std::uint64_t{1} << oldShift) - 1) : 0;
  if (fits) std::fill(start.begin(), start.end(), 0u);
  cellOf.resize(n);
  far.clear();
  // The atoms' places and reaches side by side, how many reach how far, and where they lie: the
  // one pass over the whole records.
  places.resize(n);
  std::array<std::int64_t, kClasses> count{};
  std::int32_t x0 = std::numeric_limits<std::int32_t>::max(), y0 = x0;
  std::int32_t x1 = std::numeric_limits<std::int32_t>::min(), y1 = x1;
  for (std::size_t i = 0; i < n; ++i) {
    const ScreenAtomRec& a = atoms[static_cast<std::size_t>(first) + i];
    const TPlace p{a.sx, a.sy, Reach(a.radius)};
    places[i] = p;
    ++count[static_cast<std::size_t>(std::bit_width(p.reach))];
    x0 = std::min(x0, p.h), x1 = std::max(x1, p.h);
    y0 = std::min(y0, p.v), y1 = std::max(y1, p.v);
    if (!fits) continue;
    std::uint32_t c = kNoCell;
    if (p.reach > oldLimit) {
      far.push_back({static_cast<std::int32_t>(first + static_cast<std::int64_t>(i)), p.h, p.v, p.reach});
    } else if (p.reach > 0) {
      const std::int64_t column = (p.h - oldLeft) >> oldShift, row = (p.v - oldBottom) >> oldShift;
      if (p.h < oldLeft || p.v < oldBottom || column >= oldColumns || row >= oldRows) {
        fits = false;
        continue;
      }
      c = static_cast<std::uint32_t>(row * oldColumns + column), ++start[c + 1];
    }
    cellOf[i] = c;
  }

  // The cell side 2^s takes the atoms of the reach classes up to s; the others are tried at
  // every point. Of the sides that keep the cells within twice the atoms, the one with the
  // fewest atoms tried per point: those kept aside, and up to 3 × 3 cells of the average fill.
  const double maxCells = 2.0 * static_cast<double>(n) + 1024;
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
  shift = best < 0 ? kClasses - 1 : best;
  left = x0, bottom = y0;
  columns = ((std::int64_t{x1} - x0) >> shift) + 1;
  rows = ((std::int64_t{y1} - y0) >> shift) + 1;
  reach = 0;
  for (std::int32_t k = 1; k <= shift && k < kClasses; ++k)
    if (count[static_cast<std::size_t>(k)] > 0) reach = static_cast<std::uint32_t>((std::uint64_t{1} << k) - 1);

  // Counting sort by cell: the cell of each atom and the counts (unless the last grid's cells
  // gave them), their running sums, the entries.
  const std::size_t cells = static_cast<std::size_t>(columns * rows);
  if (!fits || shift != oldShift || left != oldLeft || bottom != oldBottom || columns != oldColumns || rows != oldRows) {
    start.assign(cells + 1, 0);
    far.clear();
    const std::uint32_t limit = shift >= 32 ? std::numeric_limits<std::uint32_t>::max()
                                            : static_cast<std::uint32_t>((std::uint64_t{1} << shift) - 1);
    for (std::size_t i = 0; i < n; ++i) {
      const TPlace& p = places[i];
      std::uint32_t c = kNoCell;
      if (p.reach > limit)
        far.push_back({static_cast<std::int32_t>(first + static_cast<std::int64_t>(i)), p.h, p.v, p.reach});
      else if (p.reach > 0)
        c = static_cast<std::uint32_t>(((p.v - bottom) >> shift) * columns + ((p.h - left) >> shift)), ++start[c + 1];
      cellOf[i] = c;
    }
  }
  for (std::size_t c = 0; c < cells; ++c) start[c + 1] += start[c];
  entries.resize(start[cells]);
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint32_t c = cellOf[i];
    if (c == kNoCell) continue;
    const TPlace& p = places[i];
    entries[start[c]++] = {static_cast<std::int32_t>(first + static_cast<std::int64_t>(i)), p.h, p.v, p.reach};
  }
  // The placing moved each start to the next cell's: back by one cell.
  for (std::size_t c = cells; c > 0; --c) start[c] = start[c - 1];
  start[0] = 0;
}

void TScreenAtomGrid::TPart::AtomsAt(std::int64_t h, std::int64_t v, std::vector<std::int32_t>& hits) const {
  if (reach > 0) {
    // The cells whose atoms can reach the point: centres closer than the farthest reach.
    const std::int64_t r = static_cast<std::int64_t>(reach) - 1;
    const std::int64_t c0 = std::max<std::int64_t>((h - r - left) >> shift, 0);
    const std::int64_t c1 = std::min<std::int64_t>((h + r - left) >> shift, columns - 1);
    const std::int64_t r0 = std::max<std::int64_t>((v - r - bottom) >> shift, 0);
    const std::int64_t r1 = std::min<std::int64_t>((v + r - bottom) >> shift, rows - 1);
    for (std::int64_t row = r0; row <= r1; ++row)
      for (std::int64_t c = c0; c <= c1; ++c) {
        const std::size_t cell = static_cast<std::size_t>(row * columns + c);
        for (std::uint32_t k = start[cell]; k < start[cell + 1]; ++k)
          if (Holds(entries[k], h, v)) hits.push_back(entries[k].index);
      }
  }
  for (const TEntry& e : far)
    if (Holds(e, h, v)) hits.push_back(e.index);
}

void TScreenAtomGrid::AtomsAt(std::int64_t h, std::int64_t v, std::vector<std::int32_t>& hits) const {
  const std::size_t first = hits.size();
  for (const TPart& part : mParts) part.AtomsAt(h, v, hits);
  if (hits.size() - first > 1)
    std::sort(hits.begin() + static_cast<std::ptrdiff_t>(first), hits.end(), std::greater<>());
}

}  // namespace qrvs::builder
