#pragma once
// A table of integer pixel offsets ordered outwards from a centre: the search pattern of the
// lattice-image analysis and of the script function Spiral. Each point is kept as a grid
// position (xs, ys) in a square table whose centre lies at (centre, centre); x(i), y(i) give the
// offset from the centre.
//
// The radius form visits the radii 0, 0.01, 0.02, … below the radius and on each the angles 0,
// 1, … 359 degrees, rounds (ρ cos a, ρ sin a) to the nearest integers (halves away from zero)
// and records each offset the first time it is met when it lies strictly inside the circle and
// strictly inside the 2R × 2R table. The sums are formed in single precision, as the order of
// points on the same ring depends on where float rounding falls.

#include <cstdint>
#include <vector>

class NVSpiral {
public:
  // The largest radius the radius form accepts: its occupancy table is (2R)² bytes.
  static constexpr int kMaxRadius = 4096;

  // The radius form; a radius below 1 or above kMaxRadius gives an empty table.
  explicit NVSpiral(int radius);
  // A table built elsewhere (the analysis window's 400-point form), with its centre.
  NVSpiral(std::vector<std::int32_t> xs, std::vector<std::int32_t> ys, int centre);

  int Count() const { return static_cast<int>(mXs.size()); }
  // Offset of point i from the centre, 0 ≤ i < Count().
  int x(int i) const { return mXs[static_cast<std::size_t>(i)] - mCentre; }
  int y(int i) const { return mYs[static_cast<std::size_t>(i)] - mCentre; }
  // Table position of point i (centre included).
  int GetX(int i) const { return mXs[static_cast<std::size_t>(i)]; }
  int GetY(int i) const { return mYs[static_cast<std::size_t>(i)]; }

private:
  std::vector<std::int32_t> mXs;
  std::vector<std::int32_t> mYs;
  int mCentre = 0;
};
