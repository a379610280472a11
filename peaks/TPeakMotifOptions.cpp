/*
 * Picks a saturation level from an image's maximum, keeps the shared lattice tolerance, and
 * decides from a cell's angle and side lengths which plane groups suit it.
 */
#include "peaks/TPeakMotifOptions.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "crystal/PlaneGroup.h"

namespace {
float gLatticeFractionalTolerance = 0.2f;
}  // namespace

float TPeakMotifOptions::SaturationLevelFor(float maximum) {
  // A maximum equal to a limit stays in that format: 255 gives 255, 256 gives 32767, and 70000
  // gives 70001.
  if (maximum <= 255) return 255;
  if (maximum <= 32767) return 32767;
  if (maximum <= 65535) return 65535;
  return maximum + 1;
}

float ReturnLatticeTol() { return gLatticeFractionalTolerance; }
void SetLatticeTol(float tolerance) { gLatticeFractionalTolerance = tolerance; }

std::array<bool, 22> PlaneGroupsSuitingLattice(double ux, double uy, double vx, double vy) {
  const double lu = std::hypot(ux, uy), lv = std::hypot(vx, vy);
  const double dot = ux * vx + uy * vy;
  // A zero vector has no angle and counts as 90°, which avoids a division by zero. The clamp keeps
  // rounding from pushing the cosine beyond ±1, where acos gives NaN.
  const double gamma = dot == 0 || lu == 0 || lv == 0
                           ? 90.0
                           : std::acos(std::clamp(dot / (lu * lv), -1.0, 1.0)) * 180 / std::numbers::pi;
  const double mean = (lu + lv) / 2;
  const double delta = mean > 0 ? std::fabs((lu - lv) / mean) : 0;
  // Lengths 10 and 10.2 at 90° give a delta of 0.2 / 10.1, about 0.02, so that lattice is both
  // rectangular and square.
  const bool rectangular = std::fabs(90 - gamma) < 4, square = rectangular && delta < 0.03,
             hexagonal = std::fabs(60 - gamma) < 4;
  std::array<bool, 22> suits{};
  for (const TPlaneGroupSetting& s : PlaneGroupSettings()) {
    bool on = true;
    if (s.lattice == PlaneLattice::kRectangular) on = rectangular;
    if (s.lattice == PlaneLattice::kSquare) on = square;
    if (s.lattice == PlaneLattice::kHexagonal) on = hexagonal;
    suits[std::size_t(s.code - 1)] = on;
  }
  return suits;
}
