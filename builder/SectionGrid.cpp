#include "builder/SectionGrid.h"

#include <algorithm>
#include <cmath>

namespace qrvs::builder {

namespace {

// Bins about as wide as the search distance in a crystal's density, never so many that the heads
// outgrow the memory.
constexpr double kPointsPerBin = 0.25;
constexpr double kMaxBins = 1 << 24;

}  // namespace

TSectionGrid::TSectionGrid(const std::array<float, 3>& low, const std::array<float, 3>& high, float distance,
                       std::size_t expected) {
  std::array<double, 3> extent{};
  double volume = 1;
  for (std::size_t k = 0; k < 3; ++k) {
    mLow[k] = std::isfinite(low[k]) ? low[k] : 0.0f;
    extent[k] = std::isfinite(high[k] - low[k]) ? std::max(0.0, static_cast<double>(high[k]) - low[k]) : 0.0;
    volume *= std::max(extent[k], 1e-3);
  }
  const double wanted = std::clamp(static_cast<double>(expected) / kPointsPerBin, 1.0, kMaxBins);
  double size = std::max(static_cast<double>(distance), std::cbrt(volume / wanted));
  if (!(size > 0) || !std::isfinite(size)) size = 1.0;
  for (std::size_t k = 0; k < 3; ++k) {
    const double n = std::clamp(std::ceil(extent[k] / size), 1.0, 1048576.0);
    mBins[k] = static_cast<int>(n);
    mInverse[k] = static_cast<float>(1.0 / size);
  }
  // Thin boxes could still ask for too many bins: widen the bins until they fit.
  while (static_cast<double>(mBins[0]) * mBins[1] * mBins[2] > kMaxBins) {
    for (std::size_t k = 0; k < 3; ++k) {
      mBins[k] = std::max(1, (mBins[k] + 1) / 2);
      mInverse[k] *= 0.5f;
    }
  }
  mHead.assign(static_cast<std::size_t>(mBins[0]) * static_cast<std::size_t>(mBins[1]) * static_cast<std::size_t>(mBins[2]),
               -1);
  mPoints.reserve(expected);
}

std::array<int, 3> TSectionGrid::BinOf(float x, float y, float z) const {
  const float p[3] = {x, y, z};
  std::array<int, 3> b{};
  for (std::size_t k = 0; k < 3; ++k) {
    const float f = (p[k] - mLow[k]) * mInverse[k];
    // Clamping is monotone and moves no index by more than the true one differs: neighbours
    // within one bin stay within one bin.
    b[k] = !(f > 0) ? 0 : f >= static_cast<float>(mBins[k] - 1) ? mBins[k] - 1 : static_cast<int>(f);
  }
  return b;
}

std::size_t TSectionGrid::Index(const std::array<int, 3>& b) const {
  return (static_cast<std::size_t>(b[0]) * static_cast<std::size_t>(mBins[1]) + static_cast<std::size_t>(b[1])) *
             static_cast<std::size_t>(mBins[2]) +
         static_cast<std::size_t>(b[2]);
}

void TSectionGrid::Add(float x, float y, float z) {
  const std::size_t bin = Index(BinOf(x, y, z));
  const auto index = static_cast<std::int32_t>(mPoints.size());
  mPoints.push_back({x, y, z, mHead[bin]});
  mHead[bin] = index;
}

bool TSectionGrid::AddUnlessCloser(float x, float y, float z, float limit2) {
  const std::array<int, 3> b = BinOf(x, y, z);
  if (Closer(b, x, y, z, limit2)) return false;
  const std::size_t bin = Index(b);
  mPoints.push_back({x, y, z, mHead[bin]});
  mHead[bin] = static_cast<std::int32_t>(mPoints.size() - 1);
  return true;
}

bool TSectionGrid::AnyCloser(float x, float y, float z, float limit2) const {
  return Closer(BinOf(x, y, z), x, y, z, limit2);
}

bool TSectionGrid::Closer(const std::array<int, 3>& b, float x, float y, float z, float limit2) const {
  const int x0 = std::max(b[0] - 1, 0), x1 = std::min(b[0] + 1, mBins[0] - 1);
  const int y0 = std::max(b[1] - 1, 0), y1 = std::min(b[1] + 1, mBins[1] - 1);
  const int z0 = std::max(b[2] - 1, 0), z1 = std::min(b[2] + 1, mBins[2] - 1);
  for (int i = x0; i <= x1; ++i)
    for (int j = y0; j <= y1; ++j) {
      const std::int32_t* row = mHead.data() + Index({i, j, 0});
      for (int k = z0; k <= z1; ++k)
        for (std::int32_t p = row[k]; p >= 0;) {
          const TEntry& q = mPoints[static_cast<std::size_t>(p)];
          const float dx = x - q.x, dy = y - q.y, dz = z - q.z;
          if (dx * dx + dy * dy + dz * dz < limit2) return true;
          p = q.next;
        }
    }
  return false;
}

}  // namespace qrvs::builder
