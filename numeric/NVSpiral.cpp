/*
 * Builds a list of grid points by sweeping rings of growing radius and recording each cell on its
 * first hit, so the list runs outwards from the centre. Both constructors leave the two coordinate
 * lists equally long, so one index serves both.
 */
#include "numeric/NVSpiral.h"

#include "numeric/Rounding.h"

#include <cmath>
#include <numbers>
#include <utility>

NVSpiral::NVSpiral(int radius) : mCentre(radius) {
  if (radius < 1 || radius > kMaxRadius) return;
  const int size = 2 * radius;
  const long capacity = numeric::near(static_cast<float>(size) * static_cast<float>(size) * std::numbers::pi_v<float>);
  mXs.reserve(static_cast<std::size_t>(capacity));
  mYs.reserve(static_cast<std::size_t>(capacity));
  std::vector<unsigned char> taken(static_cast<std::size_t>(size) * static_cast<std::size_t>(size), 0);
  const float degree = static_cast<float>(2.0 * std::numbers::pi / 360.0);
  const float step = 0.01f;
  const long rings = numeric::near(static_cast<float>((radius + 1) / static_cast<double>(step)));
  const float r = static_cast<float>(radius);
  const float r2 = r * r;
  for (long l = 0; l < rings; ++l) {
    const float h = static_cast<float>(l) * step;
    // The ring count reaches past the radius (radius 1 gives 200 rings), so rings from h = radius
    // on are skipped here.
    if (!(r > h)) continue;
    for (int m = 0; m < 360; ++m) {
      const float angle = static_cast<float>(m) * degree;
      const long cx = numeric::near(std::cos(angle) * h);
      const long sy = numeric::near(std::sin(angle) * h);
      const float d2 = static_cast<float>(cx * cx + sy * sy);
      if (!(r2 > d2)) continue;
      const long x = radius + cx, y = radius + sy;
      if (x <= 0 || x >= size || y <= 0 || y >= size) continue;
      unsigned char& cell = taken[static_cast<std::size_t>(x + y * size)];
      // Rings lie 0.01 apart, so many samples round to one cell; the flag keeps just the first.
      if (cell) continue;
      cell = 1;
      mXs.push_back(static_cast<std::int32_t>(x));
      mYs.push_back(static_cast<std::int32_t>(y));
    }
  }
}

NVSpiral::NVSpiral(std::vector<std::int32_t> xs, std::vector<std::int32_t> ys, int centre)
    : mXs(std::move(xs)), mYs(std::move(ys)), mCentre(centre) {
  // Cuts to the shorter list: 5 xs with 3 ys leave 3 points.
  if (mYs.size() < mXs.size()) mXs.resize(mYs.size());
  if (mXs.size() < mYs.size()) mYs.resize(mXs.size());
}
