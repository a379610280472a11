#include "builder/CloseAtoms.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace qrvs::builder {

std::vector<std::int32_t> RemoveCloseScreenAtoms(std::vector<ScreenAtomRec>& atoms, float distance) {
  std::vector<std::int32_t> hidden;
  if (!(distance > 0.0f) || !std::isfinite(distance) || atoms.size() < 2) return hidden;
  // Only shown atoms with a finite place can hide or be hidden: a place that is not finite is
  // never closer than the distance to anything.
  std::vector<std::uint32_t> shown;
  std::array<double, 3> low, high;
  low.fill(std::numeric_limits<double>::max());
  high.fill(std::numeric_limits<double>::lowest());
  for (std::size_t i = 0; i < atoms.size(); ++i) {
    const ScreenAtomRec& a = atoms[i];
    if (!(a.occupancy > 0) || !std::isfinite(a.rx) || !std::isfinite(a.ry) || !std::isfinite(a.rz)) continue;
    shown.push_back(static_cast<std::uint32_t>(i));
    const double p[3] = {a.rx, a.ry, a.rz};
    for (std::size_t k = 0; k < 3; ++k) low[k] = std::min(low[k], p[k]), high[k] = std::max(high[k], p[k]);
  }
  if (shown.size() < 2) return hidden;

  // A cell list with cells at least as wide as the distance (a little wider, for the rounding of
  // the single-precision differences), so a closer pair lies in neighbouring cells; at most about
  // two cells an atom.
  double side = static_cast<double>(distance) * (1.0 + 1e-5) + 1e-6;
  std::array<std::int64_t, 3> n{};
  const double limit = 2.0 * static_cast<double>(shown.size()) + 27.0;
  for (;;) {
    double cells = 1;
    for (std::size_t k = 0; k < 3; ++k) {
      n[k] = static_cast<std::int64_t>(std::floor((high[k] - low[k]) / side)) + 1;
      cells *= static_cast<double>(n[k]);
    }
    if (cells <= limit) break;
    side *= std::cbrt(cells / limit) * 1.01;
  }
  auto cellOf = [&](const ScreenAtomRec& a, std::size_t k) {
    const double p = k == 0 ? a.rx : k == 1 ? a.ry : a.rz;
    return std::min<std::int64_t>(static_cast<std::int64_t>((p - low[k]) / side), n[k] - 1);
  };
  const std::size_t cellCount = static_cast<std::size_t>(n[0] * n[1] * n[2]);
  std::vector<std::uint32_t> start(cellCount + 1, 0), order(shown.size());
  std::vector<std::uint32_t> cell(shown.size());
  for (std::size_t s = 0; s < shown.size(); ++s) {
    const ScreenAtomRec& a = atoms[shown[s]];
    cell[s] = static_cast<std::uint32_t>((cellOf(a, 0) * n[1] + cellOf(a, 1)) * n[2] + cellOf(a, 2));
    ++start[cell[s] + 1];
  }
  for (std::size_t c = 0; c < cellCount; ++c) start[c + 1] += start[c];
  {
    std::vector<std::uint32_t> fill(start.begin(), start.end() - 1);
    // Ascending index within each cell.
    for (std::size_t s = 0; s < shown.size(); ++s) order[fill[cell[s]]++] = shown[s];
  }

  // The scan of every pair i < j, an earlier shown atom hiding a later one, visits only the
  // pairs in neighbouring cells and decides each with the scan's own single-precision distance.
  for (std::size_t s = 0; s < shown.size(); ++s) {
    const std::uint32_t i = shown[s];
    ScreenAtomRec& a = atoms[i];
    if (!(a.occupancy > 0)) continue;
    const std::int64_t c0 = cellOf(a, 0), c1 = cellOf(a, 1), c2 = cellOf(a, 2);
    for (std::int64_t x = std::max<std::int64_t>(c0 - 1, 0); x <= std::min(c0 + 1, n[0] - 1); ++x)
      for (std::int64_t y = std::max<std::int64_t>(c1 - 1, 0); y <= std::min(c1 + 1, n[1] - 1); ++y) {
        const std::int64_t row = (x * n[1] + y) * n[2];
        const std::int64_t zLow = std::max<std::int64_t>(c2 - 1, 0), zHigh = std::min(c2 + 1, n[2] - 1);
        // The cells z − 1 … z + 1 of a row lie next to each other: one run of entries.
        for (std::uint32_t e = start[static_cast<std::size_t>(row + zLow)];
             e < start[static_cast<std::size_t>(row + zHigh + 1)]; ++e) {
          const std::uint32_t j = order[e];
          if (j <= i) continue;
          ScreenAtomRec& b = atoms[j];
          if (!(b.occupancy > 0)) continue;
          const float dx = b.rx - a.rx, dy = b.ry - a.ry, dz = b.rz - a.rz;
          if (std::sqrt(dx * dx + dy * dy + dz * dz) < distance) {
            b.occupancy = 0;
            hidden.push_back(static_cast<std::int32_t>(j));
          }
        }
      }
  }
  std::sort(hidden.begin(), hidden.end());
  return hidden;
}

}  // namespace qrvs::builder
