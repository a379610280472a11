#pragma once
// A uniform grid of the screen atoms for the pointer's hit test, so that a click, a drag or the
// position line on a canvas of a million atoms looks at a few cells instead of every atom. An
// atom counts where the hit test counts it: closer to its centre than |radius − 2| pixels. Each
// atom sits in the cell of its centre; the cell side is at least the reach of nearly all atoms,
// so a point needs the cells of its 3 × 3 neighbourhood at most. The few atoms that reach
// farther are kept aside and tried at every point. The grid is a copy: it answers for the atoms
// as they were when it was made.

#include <cstdint>
#include <vector>

#include "builder/ScreenAtom.h"

namespace qrvs::builder {

class TScreenAtomGrid {
public:
  TScreenAtomGrid() = default;
  explicit TScreenAtomGrid(const std::vector<ScreenAtomRec>& atoms);

  // Appends to `hits` every atom whose disc holds the canvas point (h, v) (h right, v up), by
  // descending index (front-most first in a list sorted far to near). Nothing else is looked at:
  // the caller filters by element, occupancy and layer.
  void AtomsAt(std::int64_t h, std::int64_t v, std::vector<std::int32_t>& hits) const;

  // The number of atoms the grid was made from.
  std::size_t AtomCount() const { return mAtomCount; }
  // The side of a cell [pixels].
  std::int32_t CellSide() const { return std::int32_t{1} << mShift; }

private:
  struct TEntry {
    std::int32_t index;
    std::int32_t h, v;
    std::uint32_t reach;  // |radius − 2| [pixels]
  };
  static bool Holds(const TEntry& e, std::int64_t h, std::int64_t v) {
    const std::int64_t dh = h - e.h, dv = v - e.v, r = e.reach;
    return dh * dh + dv * dv < r * r;
  }

  std::size_t mAtomCount = 0;
  std::int64_t mLeft = 0, mBottom = 0;  // canvas point of cell (0, 0)
  std::int64_t mColumns = 0, mRows = 0;
  std::int32_t mShift = 2;
  std::uint32_t mReach = 0;  // the farthest reach of an atom in the cells
  std::vector<std::uint32_t> mStart;  // entries of cell c: mStart[c] … mStart[c + 1] − 1
  std::vector<TEntry> mEntries;       // by cell, ascending index within a cell
  std::vector<TEntry> mFar;           // the atoms that reach beyond a cell, ascending index
};

}  // namespace qrvs::builder
