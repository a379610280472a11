/*
 * Groups a cell's atoms into sites, draws an occupant by occupancy, and displaces atoms thermally.
 * Grouping compares coordinates to 1e-5, so it belongs before displacement.
 */
#include "specimen/TAtomicSite.h"

#include <cmath>
#include <numbers>

#include "numeric/RandomNumbers.h"
#include "numeric/Rounding.h"

bool TAtomicSite::isAtSite(const TCellAtom& atom) const {
  const TCellAtom& here = mOccupants.front();
  return std::abs(here.x - atom.x) < 1e-5 && std::abs(here.y - atom.y) < 1e-5 && std::abs(here.z - atom.z) < 1e-5;
}

const TCellAtom* TAtomicSite::getAtom(long i) const {
  if (i >= 0 && i < count()) return &mOccupants[std::size_t(i)];
  double r = ran1();
  // Subtracts occupancies until the draw is covered: with 0.6 and 0.3, a draw of 0.7 leaves 0.1
  // and picks the second, while 0.95 leaves 0.05 and gives a vacancy.
  for (const TCellAtom& occupant : mOccupants) {
    if (occupant.occupancy >= r) return &occupant;
    r -= occupant.occupancy;
  }
  return nullptr;
}

std::vector<TAtomicSite> CreateAtomSites(const std::vector<TCellAtom>& atoms) {
  std::vector<TAtomicSite> sites;
  for (const TCellAtom& atom : atoms) {
    // A fully occupied atom never joins an existing site, even at the same position.
    if (atom.occupancy != 1.0f) {
      bool joined = false;
      for (auto& site : sites)
        if (site.isAtSite(atom)) {
          site.addAtom(atom);
          joined = true;
          break;
        }
      if (joined) continue;
    }
    sites.emplace_back(atom);
  }
  return sites;
}

bool HasPartialOccupancy(const std::vector<TCellAtom>& atoms) {
  for (const TCellAtom& atom : atoms)
    if (!(atom.occupancy == 1.0f)) return true;
  return false;
}

void CreateGaussianAtomDisplacements(std::vector<TCellAtom>& atoms, double a, double b, double c) {
  const double perRootB = 1.0 / std::sqrt(8.0 * std::numbers::pi * std::numbers::pi);
  for (TCellAtom& atom : atoms) {
    // The default B of 0.5 gives a width of about 0.08 A; a negative B counts by its size.
    const double rootB = atom.thermal != 0 ? std::sqrt(std::abs(double(atom.thermal))) : std::sqrt(0.5);
    const double width = rootB * perRootB;
    // Dividing by the edge turns A into a fraction.
    atom.x = numeric::one(float(atom.x + GuassianRandomNumber() * width / a));
    atom.y = numeric::one(float(atom.y + GuassianRandomNumber() * width / b));
    atom.z = numeric::one(float(atom.z + GuassianRandomNumber() * width / c));
  }
}
