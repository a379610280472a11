#pragma once
// Random occupation of partly occupied sites. Atoms of occupancy below 1 that share a position
// form a site; in each configuration the site holds one of them, atom k with probability equal to
// its occupancy, or stays empty with the probability that remains. Fully occupied atoms are always
// there. A configuration is drawn from the calling thread's generator (numeric/RandomNumbers.h),
// one deviate per partly occupied site in site order, so a seeded worker draws the same
// configuration whichever thread it runs on.

#include <cstddef>
#include <vector>

#include "specimen/ProjectedPotential.h"

class TSiteOccupancy {
public:
  // Groups the atoms into sites (positions equal within 1e-5 of the cell in each coordinate).
  explicit TSiteOccupancy(const std::vector<TPotentialAtom>& atoms);

  // Whether any atom is partly occupied (occupancy other than 1).
  bool HasPartialOccupancy() const { return mPartial; }
  std::size_t SiteCount() const { return mSites.size(); }

  // One configuration of `atoms` (the list the sites were made from): every present atom with
  // occupancy 1, in the order of the list.
  std::vector<TPotentialAtom> Draw(const std::vector<TPotentialAtom>& atoms) const;

private:
  // Indices into the atom list; a fully occupied atom is a site of its own.
  std::vector<std::vector<std::size_t>> mSites;
  bool mPartial = false;
};
