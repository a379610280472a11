/*
 * Thins a volume in place to its local peaks; a voxel zeroed by an earlier visit is skipped when
 * the scan reaches it, so the result depends on the scan order.
 */
#include "propagation/NeighbourhoodMaxima.h"

#include <algorithm>

void KeepNeighbourhoodMaxima(std::vector<float>& values, long nx, long ny, long nz, long hx, long hy, long hz,
                             float sx, float sy, float sz, float r2) {
  auto R = [&](long x, long y, long z) -> float& { return values[std::size_t(x + nx * (y + ny * z))]; };
  auto inside = [&](long dx, long dy, long dz) {
    const float a = float(dx) * sx, b = float(dy) * sy, e = float(dz) * sz;
    return a * a + b * b + e * e < r2;
  };
  for (long z = 0; z < nz; ++z)
    for (long y = 0; y < ny; ++y)
      for (long x = 0; x < nx; ++x) {
        if (!(R(x, y, z) > 0)) continue;
        // The visited voxel is above 0 and lies in its own neighbourhood when r2 > 0, so this
        // floor is then always replaced; with r2 <= 0 no voxel is inside and nothing changes.
        float best = -1000.0f;
        long bx = x, by = y, bz = z;
        const long x0 = std::max(0L, x - hx), x1 = std::min(nx - 1, x + hx), y0 = std::max(0L, y - hy),
                   y1 = std::min(ny - 1, y + hy), z0 = std::max(0L, z - hz), z1 = std::min(nz - 1, z + hz);
        for (long a = x0; a <= x1; ++a)
          for (long b = y0; b <= y1; ++b)
            for (long e = z0; e <= z1; ++e)
              if (inside(a - x, b - y, e - z) && R(a, b, e) > best) {
                best = R(a, b, e);
                bx = a, by = b, bz = e;
              }
        // Negative neighbours are raised to 0 here too.
        for (long a = x0; a <= x1; ++a)
          for (long b = y0; b <= y1; ++b)
            for (long e = z0; e <= z1; ++e)
              if (inside(a - x, b - y, e - z) && !(a == bx && b == by && e == bz)) R(a, b, e) = 0;
      }
}
