/*
 * Copies crystal records with their bonds remade, and derives the list of distinct atom types from
 * the basis.
 */
#include "builder/Xtal.h"

#include <algorithm>

#include "builder/Bonds.h"

namespace qrvs::builder {

void CopyXtal(Xtal* destination, const Xtal* source) {
  if (destination != source) *destination = *source;
  // This also runs when both pointers name one record, which then loses its reciprocal lattice
  // too.
  destination->recipLattice.reset();
  CreateBonds(*destination);
}

void RebuildTypeList(Xtal* crystal) {
  crystal->typeList.clear();
  for (const AtomRec& atom : crystal->basis) {
    const bool known = std::any_of(crystal->typeList.begin(), crystal->typeList.end(),
                                   [&atom](const AtomRec& t) { return t.type == atom.type; });
    if (!known) crystal->typeList.push_back(atom);
  }
  crystal->numTypes = static_cast<std::int16_t>(crystal->typeList.size());
}

}  // namespace qrvs::builder
