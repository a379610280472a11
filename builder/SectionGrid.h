#pragma once
// Points of a view frame [Å] binned in a box so that a bin is at least the search distance wide:
// whether a position has a point closer than that distance is answered from the 27 bins around
// it. Points may be added one at a time while the grid is queried (the random displacement adds
// each atom once it is placed). Points outside the box fall into its edge bins, which keeps the
// answers exact, only slower.

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace qrvs::builder {

class TSectionGrid {
public:
  // The box low..high, the search distance, and how many points are expected (for the bin size).
  TSectionGrid(const std::array<float, 3>& low, const std::array<float, 3>& high, float distance, std::size_t expected);

  void Add(float x, float y, float z);
  // True when some point added lies at a squared distance (single precision, plain differences)
  // below limit2; limit2 must not exceed the square of the search distance.
  bool AnyCloser(float x, float y, float z, float limit2) const;
  // The same, followed by Add of the position when none is closer; answers whether it was added.
  bool AddUnlessCloser(float x, float y, float z, float limit2);
  std::size_t size() const { return mPoints.size(); }

private:
  int BinAlong(std::size_t axis, float v) const;
  std::array<int, 3> BinOf(float x, float y, float z) const;
  std::size_t Index(const std::array<int, 3>& b) const;

  float mDistance = 0;
  std::array<float, 3> mLow{};
  std::array<float, 3> mInverse{};  // bins per Å
  std::array<int, 3> mBins{1, 1, 1};
  // A point and the point added before it to the same bin (−1 for none).
  struct TEntry {
    float x, y, z;
    std::int32_t next;
  };
  std::vector<std::int32_t> mHead;  // the last point added to each bin, −1 for none
  std::vector<TEntry> mPoints;
};

}  // namespace qrvs::builder
