#include "builder/SectionGrid.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>

#include "numeric/ParallelBlocks.h"

namespace qrvs::builder {

namespace {

// The points a bin holds on average: about one, so that a question reads a few bins of a few
// points each.
constexpr double kPointsPerBin = 1.0;
constexpr double kMaxBins = 1 << 24;
// Points a block of the packed grid's passes.
constexpr long kPointsPerBlock = 16384;

float Reach(float distance) { return distance * 1.0001f + 1e-6f; }

// The smallest box (low x, y, z, then high x, y, z) holding points x, y, z = first[k·stride + 0, 1,
// 2] for k = 0 … count − 1 (count at least 1), found on all cores.
std::array<float, 6> BoundsOfPoints(const float* first, std::size_t stride, std::size_t count) {
  auto point = [&](long i) { return first + static_cast<std::size_t>(i) * stride; };
  const long n = static_cast<long>(count);
  std::vector<std::array<float, 6>> boxes(static_cast<std::size_t>(numeric::BlockCount(n, kPointsPerBlock)));
  numeric::ForEachBlock(n, kPointsPerBlock, [&](long block, long from, long to) {
    const float* p = point(from);
    std::array<float, 6> box{p[0], p[1], p[2], p[0], p[1], p[2]};
    for (long i = from; i < to; ++i) {
      p = point(i);
      for (std::size_t k = 0; k < 3; ++k) box[k] = std::min(box[k], p[k]), box[3 + k] = std::max(box[3 + k], p[k]);
    }
    boxes[static_cast<std::size_t>(block)] = box;
  });
  std::array<float, 6> box = boxes[0];
  for (const auto& b : boxes)
    for (std::size_t k = 0; k < 3; ++k) box[k] = std::min(box[k], b[k]), box[3 + k] = std::max(box[3 + k], b[3 + k]);
  return box;
}

}  // namespace

TGridBins::TGridBins(const std::array<float, 3>& lowIn, const std::array<float, 3>& high, float distance,
                     std::size_t expected, double pointsPerBin) {
  std::array<double, 3> extent{};
  double volume = 1;
  for (std::size_t k = 0; k < 3; ++k) {
    low[k] = std::isfinite(lowIn[k]) ? lowIn[k] : 0.0f;
    extent[k] = std::isfinite(high[k] - lowIn[k]) ? std::max(0.0, static_cast<double>(high[k]) - lowIn[k]) : 0.0;
    volume *= std::max(extent[k], 1e-3);
  }
  const double wanted = std::clamp(static_cast<double>(expected) / pointsPerBin, 1.0, kMaxBins);
  double size = std::max(static_cast<double>(distance), std::cbrt(volume / wanted));
  if (!(size > 0) || !std::isfinite(size)) size = 1.0;
  for (std::size_t k = 0; k < 3; ++k) {
    const double n = std::clamp(std::ceil(extent[k] / size), 1.0, 1048576.0);
    count[k] = static_cast<int>(n);
    inverse[k] = static_cast<float>(1.0 / size);
  }
  // Thin boxes could still ask for too many bins: widen the bins until they fit.
  while (static_cast<double>(count[0]) * count[1] * count[2] > kMaxBins) {
    for (std::size_t k = 0; k < 3; ++k) {
      count[k] = std::max(1, (count[k] + 1) / 2);
      inverse[k] *= 0.5f;
    }
  }
}

void TPackedSectionGrid::Build(const float* first, std::size_t stride, std::size_t count, float distance) {
  mDistance = std::isfinite(distance) && distance > 0 ? distance : 0.0f;
  mPoints.resize(count);
  if (count == 0) {
    mBins = TGridBins();
    mStart.assign(2, 0);
    return;
  }
  auto point = [&](std::size_t i) { return first + i * stride; };
  const long n = static_cast<long>(count);

  const std::array<float, 6> box = BoundsOfPoints(first, stride, count);
  const std::array<float, 3> low{box[0], box[1], box[2]}, high{box[3], box[4], box[5]};
  mBins = TGridBins(low, high, mDistance, count, kPointsPerBin);

  // Counts per bin, then each bin's end, then the points dealt into their bins from the ends
  // down: each bin's entry is left at its start. Within a bin the order depends on the threads,
  // which no answer does.
  const std::size_t total = mBins.Total();
  mStart.assign(total + 1, 0);
  mBinOf.resize(count);
  numeric::ForEachBlock(n, kPointsPerBlock, [&](long, long from, long to) {
    for (long i = from; i < to; ++i) {
      const float* p = point(static_cast<std::size_t>(i));
      const std::size_t b = mBins.Of(p[0], p[1], p[2]);
      mBinOf[static_cast<std::size_t>(i)] = static_cast<std::uint32_t>(b);
      std::atomic_ref<std::uint32_t>(mStart[b]).fetch_add(1, std::memory_order_relaxed);
    }
  });
  const long binBlocks = numeric::BlockCount(static_cast<long>(total), kPointsPerBlock * 4);
  std::vector<std::uint32_t> sums(static_cast<std::size_t>(binBlocks));
  numeric::ForEachBlock(static_cast<long>(total), kPointsPerBlock * 4, [&](long block, long from, long to) {
    std::uint32_t running = 0;
    for (long b = from; b < to; ++b) running = mStart[static_cast<std::size_t>(b)] += running;
    sums[static_cast<std::size_t>(block)] = running;
  });
  std::uint32_t before = 0;
  for (std::uint32_t& s : sums) before = (s += before);
  numeric::ForEachBlock(static_cast<long>(total), kPointsPerBlock * 4, [&](long block, long from, long to) {
    if (block == 0) return;
    const std::uint32_t add = sums[static_cast<std::size_t>(block - 1)];
    for (long b = from; b < to; ++b) mStart[static_cast<std::size_t>(b)] += add;
  });
  mStart[total] = static_cast<std::uint32_t>(count);
  numeric::ForEachBlock(n, kPointsPerBlock, [&](long, long from, long to) {
    for (long i = from; i < to; ++i) {
      const float* p = point(static_cast<std::size_t>(i));
      const std::uint32_t slot =
          std::atomic_ref<std::uint32_t>(mStart[mBinOf[static_cast<std::size_t>(i)]]).fetch_sub(1, std::memory_order_relaxed) - 1;
      mPoints[slot] = {p[0], p[1], p[2]};
    }
  });
}

bool TPackedSectionGrid::AnyCloser(float x, float y, float z, float limit2) const {
  if (mPoints.empty()) return false;
  const TGridBins::TRange r = mBins.Around(x, y, z, Reach(mDistance));
  const int z0 = r.first[2], z1 = r.last[2];
  for (int i = r.first[0]; i <= r.last[0]; ++i)
    for (int j = r.first[1]; j <= r.last[1]; ++j) {
      // The bins z0 … z1 of a row lie together.
      const std::size_t row = mBins.Index(i, j, 0);
      const std::uint32_t end = mStart[row + static_cast<std::size_t>(z1) + 1];
      for (std::uint32_t p = mStart[row + static_cast<std::size_t>(z0)]; p < end; ++p) {
        const std::array<float, 3>& q = mPoints[p];
        const float dx = x - q[0], dy = y - q[1], dz = z - q[2];
        if (dx * dx + dy * dy + dz * dz < limit2) return true;
      }
    }
  return false;
}

}  // namespace qrvs::builder
