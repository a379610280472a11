#pragma once
// Points (screen atoms' view-frame positions) in a uniform grid of cells at least as wide as the
// reach (fewer when the points are sparse), so that an atom looks only at the atoms of the cells around it.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace qrvs::builder {

using TPoint3 = std::array<double, 3>;

class TPointGrid {
public:
  TPointGrid(const std::vector<TPoint3>& points, double reach) {
    if (points.empty()) return;
    TPoint3 hi = points[0];
    mMin = points[0];
    for (const TPoint3& p : points)
      for (std::size_t a = 0; a < 3; ++a) mMin[a] = std::min(mMin[a], p[a]), hi[a] = std::max(hi[a], p[a]);
    // Cells as wide as the reach, but no more cells than a few per point (and at most 1024 a side).
    const double most = 4.0 * static_cast<double>(points.size()) + 64;
    std::size_t total = 1;
    for (double widen = 1;; widen *= 1.25) {
      total = 1;
      for (std::size_t a = 0; a < 3; ++a) {
        const double extent = hi[a] - mMin[a];
        mSize[a] = std::max({reach, extent / 1024, 1e-3}) * widen;
        mBins[a] = static_cast<int>(extent / mSize[a]) + 1;
        total *= static_cast<std::size_t>(mBins[a]);
      }
      if (static_cast<double>(total) <= most) break;
    }
    std::vector<std::uint32_t> bin(points.size());
    mStart.assign(total + 1, 0);
    for (std::size_t i = 0; i < points.size(); ++i) {
      bin[i] = static_cast<std::uint32_t>(Index(Cell(points[i])));
      ++mStart[bin[i] + 1];
    }
    for (std::size_t b = 0; b < total; ++b) mStart[b + 1] += mStart[b];
    mOrder.resize(points.size());
    std::vector<std::uint32_t> fill(mStart.begin(), mStart.end() - 1);
    for (std::size_t i = 0; i < points.size(); ++i) mOrder[fill[bin[i]]++] = static_cast<std::int32_t>(i);
  }

  // Appends every atom in the cells that the cube of half-width reach about c touches.
  void Near(const TPoint3& c, double reach, std::vector<std::int32_t>& out) const {
    if (mOrder.empty()) return;
    int lo[3], hi[3];
    for (std::size_t a = 0; a < 3; ++a) {
      const double from = std::floor((c[a] - reach - mMin[a]) / mSize[a]);
      const double to = std::floor((c[a] + reach - mMin[a]) / mSize[a]);
      if (!(to >= 0) || !(from < mBins[a])) return;  // the cube misses the grid (or is not finite)
      lo[a] = static_cast<int>(std::max(from, 0.0));
      hi[a] = static_cast<int>(std::min(to, static_cast<double>(mBins[a] - 1)));
    }
    for (int z = lo[2]; z <= hi[2]; ++z)
      for (int y = lo[1]; y <= hi[1]; ++y)
        for (int x = lo[0]; x <= hi[0]; ++x) {
          const std::size_t b = Index({x, y, z});
          out.insert(out.end(), mOrder.begin() + mStart[b], mOrder.begin() + mStart[b + 1]);
        }
  }

private:
  std::array<int, 3> Cell(const TPoint3& p) const {
    std::array<int, 3> c;
    for (std::size_t a = 0; a < 3; ++a)
      c[a] = std::clamp(static_cast<int>((p[a] - mMin[a]) / mSize[a]), 0, mBins[a] - 1);
    return c;
  }
  std::size_t Index(const std::array<int, 3>& c) const {
    return (static_cast<std::size_t>(c[2]) * static_cast<std::size_t>(mBins[1]) + static_cast<std::size_t>(c[1])) *
               static_cast<std::size_t>(mBins[0]) +
           static_cast<std::size_t>(c[0]);
  }

  TPoint3 mMin{}, mSize{1, 1, 1};
  std::array<int, 3> mBins{1, 1, 1};
  std::vector<std::uint32_t> mStart;
  std::vector<std::int32_t> mOrder;
};

}  // namespace qrvs::builder
