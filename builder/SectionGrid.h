#pragma once
// Points of a view frame [Å] binned in a box so that a bin is at least the search distance wide:
// whether a position has a point closer than that distance is answered from the 27 bins around
// it (the random displacement chains its placed atoms through the same bins). Points outside the
// box fall into its edge bins, which keeps the answers exact, only slower.

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace qrvs::builder {

// The bins of a box low..high for a search distance: how many along each axis and how many per Å,
// each bin at least the distance wide and, in a crystal's density, holding about pointsPerBin of
// `expected` points, never so many that the bins outgrow the memory.
struct TGridBins {
  std::array<float, 3> low{};
  std::array<float, 3> inverse{};  // bins per Å
  std::array<int, 3> count{1, 1, 1};
  TGridBins() = default;
  TGridBins(const std::array<float, 3>& low, const std::array<float, 3>& high, float distance, std::size_t expected,
            double pointsPerBin);
  // The bin along an axis; positions outside the box fall into its edge bins.
  int Along(std::size_t axis, float v) const {
    const float f = (v - low[axis]) * inverse[axis];
    // Clamping keeps the order of the bins: a point between two others stays between their bins.
    return !(f > 0) ? 0 : f >= static_cast<float>(count[axis] - 1) ? count[axis] - 1 : static_cast<int>(f);
  }
  // The bin of a position.
  std::size_t Of(float x, float y, float z) const { return Index(Along(0, x), Along(1, y), Along(2, z)); }
  // The first and last bins along each axis that the cube of half side `reach` around a position
  // touches.
  struct TRange {
    std::array<int, 3> first, last;
  };
  TRange Around(float x, float y, float z, float reach) const {
    return {{Along(0, x - reach), Along(1, y - reach), Along(2, z - reach)},
            {Along(0, x + reach), Along(1, y + reach), Along(2, z + reach)}};
  }
  std::size_t Index(int i, int j, int k) const {
    return (static_cast<std::size_t>(i) * static_cast<std::size_t>(count[1]) + static_cast<std::size_t>(j)) *
               static_cast<std::size_t>(count[2]) +
           static_cast<std::size_t>(k);
  }
  std::size_t Total() const {
    return static_cast<std::size_t>(count[0]) * static_cast<std::size_t>(count[1]) * static_cast<std::size_t>(count[2]);
  }
};

// True when a point numbered below `before` lies at a squared distance (single precision, plain
// differences) below limit2 from x, y, z: points with x, y, z and `next` (the point put before it
// into the same bin, −1 for none), chained from the heads of the bins, looked for in the bins that
// the cube of half side `reach` around the position touches (widened by the rounding of single
// precision, and at least as wide as the distance: two or three bins along each axis).
template <class TChained>
bool AnyChainedCloserBefore(const TGridBins& bins, const std::int32_t* heads, const TChained* points, float reach,
                            float x, float y, float z, float limit2, std::size_t before) {
  const TGridBins::TRange r = bins.Around(x, y, z, reach);
  const int z0 = r.first[2], z1 = r.last[2];
  for (int i = r.first[0]; i <= r.last[0]; ++i)
    for (int j = r.first[1]; j <= r.last[1]; ++j) {
      const std::int32_t* row = heads + bins.Index(i, j, 0);
      for (int k = z0; k <= z1; ++k)
        for (std::int32_t p = row[k]; p >= 0;) {
          const TChained& q = points[static_cast<std::size_t>(p)];
          if (static_cast<std::size_t>(p) < before) {
            const float dx = x - q.x, dy = y - q.y, dz = z - q.z;
            if (dx * dx + dy * dy + dz * dz < limit2) return true;
          }
          p = q.next;
        }
    }
  return false;
}

// Points all known when the grid is made: they are binned on all cores and each bin's points are
// stored together, so that a large set asked many times is read from few places. Made again in
// the memory of the last one.
class TPackedSectionGrid {
public:
  // The points x, y, z at first, first + stride, … (count of them; stride in floats), with the
  // search distance.
  void Build(const float* first, std::size_t stride, std::size_t count, float distance);
  // True when some point lies at a squared distance (single precision, plain differences) below
  // limit2; limit2 must not exceed the square of the search distance.
  bool AnyCloser(float x, float y, float z, float limit2) const;

private:
  float mDistance = 0;
  TGridBins mBins;
  // The points of bin b are mPoints[mStart[b]] … mPoints[mStart[b + 1] − 1], in no set order.
  std::vector<std::uint32_t> mStart;
  std::vector<std::array<float, 3>> mPoints;
  std::vector<std::uint32_t> mBinOf;  // while building: each point's bin
};

}  // namespace qrvs::builder
