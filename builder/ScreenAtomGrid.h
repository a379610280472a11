#pragma once
// A uniform grid of the screen atoms for the pointer's hit test, so that a click, a drag or the
// position line on a canvas of a million atoms looks at a few cells instead of every atom. An
// atom counts where the hit test counts it: closer to its centre than |radius − 2| pixels.
//
// Each atom sits in the cell of its centre; the cell side is at least the reach of nearly all
// atoms, so a point needs the cells of its 3 × 3 neighbourhood at most; the few atoms that reach
// farther are kept aside and tried at every point. The entries of a cell carry the atoms' places
// and reaches with their numbers, and the cells of a row follow each other, so that a point reads
// one stretch of entries a row and nothing else. Within a cell the atoms keep ascending index
// order, so the grid is the same on any number of threads. The grid is a copy: it answers for
// the atoms as they were when it was made.
//
// The grid is made on all cores as a counting sort in two stages, in one loop whose items wait
// for those they need: blocks of the list (their size set by its length alone) read their atoms
// and deal them out to bands of rows, each block in a stretch of its own, by the last grid's cells
// when they fit in them; the cells are chosen (and the blocks dealt out again when the cells have
// changed); then each band gathers its atoms from the blocks, in block order, and sorts them into
// its cells.

#include <array>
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
  // Reaches are grouped by their bit length: class k holds 2^(k−1) … 2^k − 1, class 0 the atoms
  // that reach nowhere.
  static constexpr int kClasses = 34;
  static constexpr std::int64_t kMaxBands = 64;
  static constexpr long kMaxBlock = 1 << 14;  // atoms of a block: its counts fit in 16 bits

  struct TEntry {
    std::int32_t h, v;
    std::uint32_t reach;  // |radius − 2| [pixels]
    std::int32_t index;   // in the list
  };
  static bool Holds(const TEntry& p, std::int64_t h, std::int64_t v) {
    const std::int64_t dh = h - p.h, dv = v - p.v, r = p.reach;
    return dh * dh + dv * dv < r * r;
  }
  // Where the cells lie: cell (column, row) covers the canvas points left + column · 2^shift …
  // and bottom + row · 2^shift …; the rows are taken 2^bandShift at a time while sorting.
  struct TLayout {
    std::int64_t left = 0, bottom = 0;
    std::int64_t columns = 0, rows = 0;
    std::int32_t shift = 2, bandShift = 0;
    bool operator==(const TLayout&) const = default;
    std::int64_t Bands() const { return ((rows - 1) >> bandShift) + 1; }
    std::uint32_t Limit() const;  // the farthest reach kept in the cells
  };
  // What a block of the list found while its atoms were read, and where it dealt them out.
  struct TBlock {
    std::int32_t x0, y0, x1, y1;                 // the bounds of the centres
    std::array<std::uint16_t, kClasses> classes;  // atoms by the bit length of their reach
    std::vector<TEntry> far;                     // those that reach beyond a cell, ascending
    std::array<std::uint16_t, kMaxBands + 1> bandAt;  // where each band's atoms start in its stretch
    bool dealt = false;  // by the cells of the layout it was read by
  };
  void ReadBlock(const std::vector<ScreenAtomRec>& atoms, const TLayout* layout, long first, long last,
                 TBlock& block);
  void DealBlock(const std::vector<ScreenAtomRec>& atoms, const TLayout& layout, long first, long last, TBlock& block);
  bool ChooseLayout(std::int64_t atoms);
  void StartBands();
  void SortBand(std::int64_t band);

  TLayout mLayout;
  std::uint32_t mReach = 0;           // the farthest reach of an atom in the cells
  std::vector<std::uint32_t> mStart;  // entries of cell c: mStart[c] … mStart[c + 1] − 1
  std::vector<TEntry> mEntries;       // the atoms by cell, ascending index within a cell
  std::vector<TEntry> mFar;           // the atoms that reach beyond a cell, ascending
  // Kept between builds.
  long mBlockSize = 0;  // atoms read and dealt out by one thread at a time
  std::vector<TEntry> mDealt;  // each block's atoms by band, in the block's stretch
  std::vector<TBlock> mBlocks;
};

}  // namespace qrvs::builder
