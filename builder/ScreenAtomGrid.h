#pragma once
// A uniform grid of the screen atoms for the pointer's hit test, so that a click, a drag or the
// position line on a canvas of a million atoms looks at a few cells instead of every atom. An
// atom counts where the hit test counts it: closer to its centre than |radius − 2| pixels.
//
// The list is dealt out in consecutive parts, one per core, and each part gets a grid of its
// own, made without waiting for the others: each atom sits in the cell of its centre, the cell
// side is at least the reach of nearly all atoms of the part, so a point needs the cells of its
// 3 × 3 neighbourhood at most; the few atoms that reach farther are kept aside and tried at every
// point. The grid is a copy: it answers for the atoms as they were when it was made.

#include <cstdint>
#include <vector>

#include "builder/ScreenAtom.h"

namespace qrvs::builder {

class TScreenAtomGrid {
public:
  TScreenAtomGrid() = default;
  explicit TScreenAtomGrid(const std::vector<ScreenAtomRec>& atoms) { Build(atoms); }

  // Made anew from the atoms, in the memory of the last grid.
  void Build(const std::vector<ScreenAtomRec>& atoms);

  // Appends to `hits` every atom whose disc holds the canvas point (h, v) (h right, v up), by
  // descending index (front-most first in a list sorted far to near). Nothing else is looked at:
  // the caller filters by element, occupancy and layer.
  void AtomsAt(std::int64_t h, std::int64_t v, std::vector<std::int32_t>& hits) const;

private:
  struct TPlace {
    std::int32_t h, v;
    std::uint32_t reach;  // |radius − 2| [pixels]
  };
  struct TEntry {
    std::int32_t index;
    std::int32_t h, v;
    std::uint32_t reach;
  };
  static bool Holds(const TEntry& e, std::int64_t h, std::int64_t v) {
    const std::int64_t dh = h - e.h, dv = v - e.v, r = e.reach;
    return dh * dh + dv * dv < r * r;
  }
  // The grid of the atoms first … last − 1.
  struct TPart {
    std::int64_t left = 0, bottom = 0;  // canvas point of cell (0, 0)
    std::int64_t columns = 0, rows = 0;
    std::int32_t shift = 2;
    std::uint32_t reach = 0;           // the farthest reach of an atom in the cells
    std::vector<std::uint32_t> start;  // entries of cell c: start[c] … start[c + 1] − 1
    std::vector<TEntry> entries;       // by cell, ascending index within a cell
    std::vector<TEntry> far;           // the atoms that reach beyond a cell
    std::vector<TPlace> places;        // kept between builds
    std::vector<std::uint32_t> cellOf;

    void Build(const std::vector<ScreenAtomRec>& atoms, std::int64_t first, std::int64_t last);
    void AtomsAt(std::int64_t h, std::int64_t v, std::vector<std::int32_t>& hits) const;
  };

  std::vector<TPart> mParts;
};

}  // namespace qrvs::builder
