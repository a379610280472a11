#pragma once
// The bond kinds of a crystal: which pairs of elements are bonded at which length, and which of
// those kinds are drawn.
//
// Two atoms of the unit cell are bonded when their Cartesian distance d, the shortest over the
// 27 images of the cell around them, lies between 0.5·s and max(1.15·s + 0.45 Å, nearest), s the
// sum of their covalent radii and nearest the shortest distance of the first atom to another.
// A pair within 0.5 % of a kind's length range of the same elements is of that kind, else it
// opens a new kind. The drawn kinds are, per element, its shortest bond and each following bond
// to the same partner less than 10 % longer than the last one drawn, and every bond shorter than
// the two covalent radii together.
//
// Pairs are found in a grid of the cell on all cores; the kinds and their order are those of a
// search of every pair i < j in index order, on any number of threads.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "builder/Xtal.h"
#include "numeric/TMatrix.h"

namespace qrvs::builder {

class TBuilderState;

inline constexpr int kNumBondElements = 92;
using TBondRadii = std::array<float, kNumBondElements>;

// The covalent radii [Å] of Z = 1..92 at index Z − 1: the bundled 'ElDt' 1001 table (kept after
// the first call), else the element table's radii.
const TBondRadii& BondRadii();

// Rebuilds the crystal's bond list from its unit-cell atoms with the radii, sets minDistance (100
// Å with fewer than two atoms) and marks the drawn kinds (SortBonds). Atoms of no element 1..92
// have no bonds.
void CreateBonds(Xtal& crystal, const TBondRadii& radii = BondRadii());
void SortBonds(Xtal& crystal, const TBondRadii& radii = BondRadii());

// Makes the current crystal (A or B) a copy of the other one, with its own bonds, lattice and
// types. False, with "Crystal B is not defined " (or A), when the other one is not defined, or
// when the current crystal is neither A nor B.
bool SetSameCrystal(TBuilderState& state);

// The atoms' neighbour grid: wrapped fractional positions binned so that a bin is at least
// `cutoff` wide across, and each atom's neighbours found in the 27 bins around its own.
class TNeighbourGrid {
public:
  // cell: rows the Cartesian a, b, c [Å]. fractional: positions, any values (wrapped here).
  TNeighbourGrid(const TMatrix& cell, const std::vector<std::array<double, 3>>& fractional, double cutoff);
  // Calls visit(j, distance) for every atom j > i within the cutoff of atom i, the shortest image
  // once per j, in ascending j.
  template <class Visit>
  void ForNeighbours(std::size_t i, Visit&& visit, std::vector<std::pair<std::size_t, double>>& scratch) const;

private:
  std::array<double, 3> mEdge[3];
  std::array<int, 3> mBins{1, 1, 1};
  double mCutoff2 = 0;
  std::vector<std::array<double, 3>> mCartesian;
  std::vector<std::array<int, 3>> mBin;
  std::vector<std::uint32_t> mStart, mOrder;
};

// The number of atom pairs closer than the cutoff (the grid's own count, no bond rules).
long CountNeighbourPairs(const TMatrix& cell, const std::vector<std::array<double, 3>>& fractional, double cutoff);

template <class Visit>
void TNeighbourGrid::ForNeighbours(std::size_t i, Visit&& visit,
                                   std::vector<std::pair<std::size_t, double>>& scratch) const {
  scratch.clear();
  const auto& b = mBin[i];
  const auto& p = mCartesian[i];
  for (int ox = -1; ox <= 1; ++ox)
    for (int oy = -1; oy <= 1; ++oy)
      for (int oz = -1; oz <= 1; ++oz) {
        const int o[3] = {ox, oy, oz};
        int nb[3], shift[3];
        for (int k = 0; k < 3; ++k) {
          const int v = b[static_cast<std::size_t>(k)] + o[k], n = mBins[static_cast<std::size_t>(k)];
          shift[k] = v < 0 ? -1 : v >= n ? 1 : 0;
          nb[k] = v - shift[k] * n;
          // With fewer than three bins, an offset past the cell reaches only an image.
          if (n == 1) shift[k] = o[k], nb[k] = 0;
        }
        double d0[3];
        for (int k = 0; k < 3; ++k)
          d0[k] = shift[0] * mEdge[0][static_cast<std::size_t>(k)] + shift[1] * mEdge[1][static_cast<std::size_t>(k)] +
                  shift[2] * mEdge[2][static_cast<std::size_t>(k)] - p[static_cast<std::size_t>(k)];
        const std::size_t bin =
            (static_cast<std::size_t>(nb[0]) * static_cast<std::size_t>(mBins[1]) + static_cast<std::size_t>(nb[1])) *
                static_cast<std::size_t>(mBins[2]) +
            static_cast<std::size_t>(nb[2]);
        for (std::uint32_t s = mStart[bin]; s < mStart[bin + 1]; ++s) {
          const std::size_t j = mOrder[s];
          if (j <= i) continue;
          const auto& q = mCartesian[j];
          const double dx = q[0] + d0[0], dy = q[1] + d0[1], dz = q[2] + d0[2];
          const double d2 = dx * dx + dy * dy + dz * dz;
          if (d2 < mCutoff2) scratch.emplace_back(j, d2);
        }
      }
  std::sort(scratch.begin(), scratch.end());
  for (std::size_t k = 0; k < scratch.size(); ++k)
    if (k == 0 || scratch[k].first != scratch[k - 1].first) visit(scratch[k].first, std::sqrt(scratch[k].second));
}

}  // namespace qrvs::builder
