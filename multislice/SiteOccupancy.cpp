/*
 * Groups partly occupied atoms by position once, then draws any number of random configurations
 * from the groups. The sites hold indices, not atoms, so Draw must get the same list in the same
 * order as the constructor.
 */
#include "multislice/SiteOccupancy.h"

#include <algorithm>
#include <cmath>

#include "numeric/RandomNumbers.h"

namespace {

bool SameOccupancySite(const TPotentialAtom& a, const TPotentialAtom& b) {
  return std::fabs(a.x - b.x) < 1e-5 && std::fabs(a.y - b.y) < 1e-5 && std::fabs(a.z - b.z) < 1e-5;
}

}  // namespace

TSiteOccupancy::TSiteOccupancy(const std::vector<TPotentialAtom>& atoms) {
  for (std::size_t i = 0; i < atoms.size(); ++i) {
    const TPotentialAtom& atom = atoms[i];
    if (atom.occupancy == 1.0f) {
      mSites.push_back({i});
      continue;
    }
    mPartial = true;
    bool joined = false;
    // An atom is compared with the first member of each site, and full atoms are passed over, so
    // they never share a site with partial ones.
    for (auto& site : mSites) {
      const TPotentialAtom& first = atoms[site.front()];
      if (first.occupancy != 1.0f && SameOccupancySite(first, atom)) {
        site.push_back(i);
        joined = true;
        break;
      }
    }
    if (!joined) mSites.push_back({i});
  }
}

std::vector<TPotentialAtom> TSiteOccupancy::Draw(const std::vector<TPotentialAtom>& atoms) const {
  std::vector<bool> present(atoms.size(), false);
  for (const auto& site : mSites) {
    if (site.size() == 1 && atoms[site.front()].occupancy == 1.0f) {
      present[site.front()] = true;
      continue;
    }
    // One deviate per site: occupant k when it falls within its share of [0, 1).
    double r = ran1();
    for (const std::size_t i : site) {
      // A negative occupancy counts as 0; subtracting it would raise r. With shares 0.3 and 0.5, r
      // = 0.6 leaves 0.3 after the first and picks the second; r = 0.9 picks none.
      const double share = std::max(0.0, double(atoms[i].occupancy));
      if (r < share) {
        present[i] = true;
        break;
      }
      r -= share;
    }
  }
  std::vector<TPotentialAtom> drawn;
  drawn.reserve(atoms.size());
  for (std::size_t i = 0; i < atoms.size(); ++i) {
    if (!present[i]) continue;
    TPotentialAtom atom = atoms[i];
    atom.occupancy = 1.0f;
    drawn.push_back(atom);
  }
  return drawn;
}
