#pragma once
// The boxes the section views show and the unit cells that can reach into them. Box coordinates
// [Å]: x along the section from 0 to its width, y across it with the interface plane at 0, z
// along the viewing direction from 0 to the box depth (the zone's repeat, or a fixed depth).
// Each crystal gets the matrix that carries box coordinates into its lattice frame and the range
// of cell indices the section builders loop over: one cell beyond the box's corners each way.

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "numeric/TMatrix.h"
#include "numeric/TVector.h"

namespace qrvs::builder {

class TBuilderState;
struct Xtal;

// Lowest and highest cell indices along a, b and c.
struct TCellRange {
  std::array<std::int32_t, 3> low{}, high{};
  // The number of cells in the range.
  double Cells() const;
};

// What the interface view's preparation leaves: the box depths of A and B, the box-to-lattice
// matrices and the cell ranges.
struct TInterfaceBoxes {
  float depthA = 0, depthB = 0;  // [Å]
  TMatrix boxToA = TMatrix(1.0f), boxToB = TMatrix(1.0f);
  TCellRange rangeA, rangeB;
};

// The matrix from box coordinates to a crystal's lattice (fractional): the transpose of its
// interface-to-lattice frame after the in-plane turn about the viewing direction and the tilt of
// the interface about x [degrees]; nothing for a singular frame.
std::optional<TMatrix> BoxToLattice(const TMatrix& interfaceToLattice, float turn, float tilt);

// The cells one beyond the lattice points given: trunc(min − 1) … trunc(max + 1) along each
// axis, truncated toward zero.
TCellRange CellRangeOfPoints(const std::vector<TVector>& lattice);

// The cross-section of the current crystal along `zone`: the depth (the zone's repeat or the
// fixed depth) becomes the state's slab depth; `section` is the section matrix, whose transpose
// carries box coordinates into the lattice. Nothing, after a message, for a zone of no length or a
// range of more candidate atoms (cells times the unit cell's atoms) than the atom tables could
// ever use.
std::optional<TCellRange> SetFieldOfViewAxes(TBuilderState& state, const TVector& zone, const TMatrix& section);
// The interface view: A's half of the box above the interface when A is on top (below it
// otherwise), B's the other half; with `segmented` both span the whole height. The box-to-lattice
// matrices are the transposes of the interface-to-lattice matrices, turned back by each
// crystal's rotation about the viewing axis and the interface's tilt. Nothing, after a message,
// for a zone of no length, a singular matrix or too many cells.
std::optional<TInterfaceBoxes> SetInterfaceAxes(TBuilderState& state, bool segmented);

}  // namespace qrvs::builder
