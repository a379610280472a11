#pragma once
// Atomic sites of a specimen cell: the atoms that share one position, each with its occupancy,
// from which the frozen-phonon and STEM potentials draw one occupant (or none, a vacancy) in
// proportion to occupancy; and the random thermal displacement of a cell's atoms.

#include <vector>

#include "specimen/SpecimenCell.h"

class TAtomicSite {
 public:
  explicit TAtomicSite(const TCellAtom& first) { mOccupants.push_back(first); }

  // True when the atom lies within 1e-5 of the site's position in each coordinate (no wrapping).
  bool isAtSite(const TCellAtom& atom) const;
  void addAtom(const TCellAtom& atom) { mOccupants.push_back(atom); }
  long count() const { return long(mOccupants.size()); }

  // 0 <= i < count: the i-th occupant. Any other i draws one: occupant k with probability equal
  // to its occupancy, none (null) with the probability that remains. A lone partly occupied atom
  // is therefore present with probability equal to its occupancy.
  const TCellAtom* getAtom(long i) const;

 private:
  std::vector<TCellAtom> mOccupants;
};

// Fully occupied atoms get a site each; a partly occupied atom joins the first site at its
// position, or starts one.
std::vector<TAtomicSite> CreateAtomSites(const std::vector<TCellAtom>& atoms);

// True when any occupancy is not exactly 1.
bool HasPartialOccupancy(const std::vector<TCellAtom>& atoms);

// Displaces every atom by independent normal deviates along the three cell axes, of variance
// B / 8 pi^2 A^2 each (so that the Debye-Waller factor is exp(-B s^2)); B = 0 is taken as 0.5.
// Coordinates are brought back into [0, 1). `a`, `b`, `c` are the cell edges in A.
void CreateGaussianAtomDisplacements(std::vector<TCellAtom>& atoms, double a, double b, double c);
