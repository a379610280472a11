#pragma once
// A crystal replaced by a larger one holding the same atoms in P1: the cell enlarged about its
// centre with the old unit cell kept closed on its faces (ChangeBoundingVolume), or a block of
// na x nb x nc cells made one cell (ExtendCrystal). Both stop at the atom capacity less 10 with
// TooManyAtoms.

#include <cstdint>
#include <vector>

#include "builder/Xtal.h"

namespace qrvs::builder {

class TBuilderState;

// The crystal's unit-cell atoms followed by the copies that close its faces, edges and corners:
// a coordinate within 0.001 of 0 is also present at exactly 1. The copies of one atom follow it
// in a fixed order (x; y; z; x and y; ...). The crystal is not changed. At the capacity less 10
// (tested before each source atom) TooManyAtoms is called and the atoms so far are returned.
std::vector<AtomRec> AddFaceAtoms(const TBuilderState& state, const Xtal& crystal);

// The cell scaled by f1, f2, f3 (each > 0, at most 100) about its centre, holding the closed old
// unit cell at its old Cartesian places, in P1.
void ChangeBoundingVolume(TBuilderState& state, Xtal& crystal, float f1, float f2, float f3);

// The na x nb x nc supercell (each 1..100) in P1; atoms ordered by cell (a outermost, c innermost)
// and within a cell as before. When the block would reach the capacity less 10, TooManyAtoms is
// called and the crystal stays as it was.
void ExtendCrystal(TBuilderState& state, Xtal& crystal, std::int16_t na, std::int16_t nb, std::int16_t nc);

}  // namespace qrvs::builder
