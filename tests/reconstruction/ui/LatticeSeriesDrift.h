#pragma once
// Drifts of the lattice focal series the reconstruction tests write (tools/make_lattice_focal_series.py).

#include <array>
#include <cmath>
#include <cstdint>
#include <utility>

namespace lattice_series {

// Drifts drawn at random (seeded) within ±range pixels along each axis, to a hundredth of a pixel:
// the first image at (0, 0).
inline std::array<std::pair<float, float>, 11> RandomDrift(float range, std::uint32_t seed) {
  std::array<std::pair<float, float>, 11> drift{};
  const auto next = [&seed, range] {
    seed = seed * 1664525u + 1013904223u;
    return std::round(100 * range * (2 * float(seed >> 8) / float(1 << 24) - 1)) / 100;
  };
  for (std::size_t k = 1; k < drift.size(); ++k) {
    const float x = next();
    drift[k] = {x, next()};
  }
  return drift;
}

// An error of a shift less the nearest whole number of cells (side in pixels).
inline float ModuloCell(float error, float side) { return error - side * std::round(error / side); }

}  // namespace lattice_series
