#include "builder/CloseAtoms.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "builder/Bonds.h"

namespace qrvs::builder {

std::vector<std::int32_t> RemoveCloseScreenAtoms(std::vector<ScreenAtomRec>& atoms, float distance) {
  std::vector<std::int32_t> hidden;
  if (!(distance > 0.0f) || !std::isfinite(distance) || atoms.size() < 2) return hidden;
  // The neighbour grid is periodic: a box wider than the atoms by twice the distance keeps every
  // image farther away than the distance, so only the atoms themselves are found.
  std::array<double, 3> low, high;
  low.fill(std::numeric_limits<double>::max());
  high.fill(std::numeric_limits<double>::lowest());
  for (const ScreenAtomRec& a : atoms) {
    const double p[3] = {a.rx, a.ry, a.rz};
    for (std::size_t k = 0; k < 3; ++k) low[k] = std::min(low[k], p[k]), high[k] = std::max(high[k], p[k]);
  }
  std::array<double, 3> size;
  TMatrix box;
  for (std::size_t k = 0; k < 3; ++k) {
    box.m[k][k] = static_cast<float>(high[k] - low[k] + 2.0 * distance + 1.0);
    size[k] = box.m[k][k];
  }
  std::vector<std::array<double, 3>> fractional(atoms.size());
  for (std::size_t i = 0; i < atoms.size(); ++i) {
    const double p[3] = {atoms[i].rx, atoms[i].ry, atoms[i].rz};
    for (std::size_t k = 0; k < 3; ++k) fractional[i][k] = (p[k] - low[k] + distance) / size[k];
  }
  const TNeighbourGrid grid(box, fractional, distance);
  std::vector<std::pair<std::size_t, double>> scratch;
  for (std::size_t i = 0; i + 1 < atoms.size(); ++i) {
    if (!(atoms[i].occupancy > 0)) continue;
    grid.ForNeighbours(
        i,
        [&](std::size_t j, double) {
          if (!(atoms[j].occupancy > 0)) return;
          atoms[j].occupancy = 0;
          hidden.push_back(static_cast<std::int32_t>(j));
        },
        scratch);
  }
  std::sort(hidden.begin(), hidden.end());
  return hidden;
}

}  // namespace qrvs::builder
