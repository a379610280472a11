/*
 * Lists cell offsets around the centre of a square, alternating along a line in mode 1 and
 * otherwise walking a spiral and keeping each new cell; a size or count of zero or less leaves
 * both lists empty.
 */
#include "peaks/TSpiral.h"

#include <cmath>

TSpiral::TSpiral(int size, int count, int mode) {
  if (count <= 0 || size <= 0) return;
  const double c = size * 0.5;
  if (mode == 1) {
    xOffsets.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
      const int j = (i + 1) / 2;
      // Size 8 gives c = 4 and the order 4, 3, 5, 2, 6.
      const int f = i == 0 ? 0 : (i % 2 == 1 ? -j : j);
      xOffsets.push_back(static_cast<std::int32_t>(c + f));
    }
    return;
  }
  std::vector<char> taken(static_cast<std::size_t>(size) * static_cast<std::size_t>(size), 0);
  const long steps = 10L * count;
  for (long k = 0; k < steps && static_cast<long>(xOffsets.size()) < count; ++k) {
    const double kd = static_cast<double>(k);
    // The angle is k/10 and the radius k/100, so neighbouring steps often land in the same cell;
    // taken drops the repeats.
    const auto col = static_cast<long>(std::sin(kd / 10) * kd / 100 + c);
    const auto row = static_cast<long>(kd * std::cos(kd / 10) / 100 + c);
    if (col < 1 || col > size - 1 || row < 1 || row > size - 1) continue;
    char& cell = taken[static_cast<std::size_t>(row * size + col)];
    if (cell) continue;
    cell = 1;
    xOffsets.push_back(static_cast<std::int32_t>(col));
    yOffsets.push_back(static_cast<std::int32_t>(row));
  }
}
