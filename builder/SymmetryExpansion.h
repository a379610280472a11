#pragma once
// The atoms of one unit cell from the basis: every basis atom under every operator, reduced into
// the cell. Images of one basis atom that fall on the same site are kept once; a basis atom on a
// site that an atom of its element and occupancy already holds is reported and skipped (atoms of
// one element with other occupancies are disorder partners and are kept); a site whose other
// atoms add up to an occupancy above 1 is reported. Two fractional positions are
// the same site when they lie within 0.1 Å of each other along each cell edge separately, the
// differences taken to the nearest lattice translation (an atom at 0.0001 and one at 0.9999 of a
// 4 Å edge are one site).
//
// Atoms are ordered by basis atom and, for each, by operator. The expansion is the crystal
// model's (crystal/CellExpansion.h) with an image tested against the images of its own basis
// atom only.

#include <cstdint>
#include <string>

#include "builder/Xtal.h"

namespace qrvs::builder {

class TBuilderState;

// Decodes the crystal's operator texts into symop and fills atoms from basis. With one operator
// and more than 1000 basis atoms the site tests are skipped. Each expansion starts with the site
// warnings on; an answer "stop" to one of them leaves the remaining basis atoms untested (images
// of one atom are still merged). A cell that reaches the atom capacity stops there with
// TooManyAtoms (no duplicate summary) and answers false. A text that cannot be read, a 193rd
// operator, or no operator at all refuses the expansion with a message naming the text: atoms
// and operators stay as they were, and the answer is false. With `refusal`, that message goes there
// instead, for a caller that says it together with what it was reading.
bool ApplySymops(const TBuilderState& state, Xtal& crystal, std::string* refusal = nullptr);

}  // namespace qrvs::builder
