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
  mDistance = std::isfinite(distance) && distance > 0 ? distance : 0.0f;
}

int TSectionGrid::BinAlong(std::size_t k, float v) const {
  const float f = (v - mLow[k]) * mInverse[k];
  // Clamping keeps the order of the bins: a point between two others stays between their bins.
  return !(f > 0) ? 0 : f >= static_cast<float>(mBins[k] - 1) ? mBins[k] - 1 : static_cast<int>(f);
}

std::array<int, 3> TSectionGrid::BinOf(float x, float y, float z) const {
  return {BinAlong(0, x), BinAlong(1, y), BinAlong(2, z)};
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
  if (AnyCloser(x, y, z, limit2)) return false;
  const std::size_t bin = Index(BinOf(x, y, z));
  mPoints.push_back({x, y, z, mHead[bin]});
  mHead[bin] = static_cast<std::int32_t>(mPoints.size() - 1);
  return true;
}

bool TSectionGrid::AnyCloser(float x, float y, float z, float limit2) const {
  // Only the bins that the cube of the search distance around the point reaches (widened by the
  // rounding of single precision): one or two along each axis, as the bins are at least as wide.
  const float reach = mDistance * 1.0001f + 1e-6f;
  const int x0 = BinAlong(0, x - reach), x1 = BinAlong(0, x + reach);
  const int y0 = BinAlong(1, y - reach), y1 = BinAlong(1, y + reach);
  const int z0 = BinAlong(2, z - reach), z1 = BinAlong(2, z + reach);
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
