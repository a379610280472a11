/*
 * Draws two families of parallel lines, one along each lattice vector, each line stepped from the
 * origin by whole multiples of the other vector.
 */
#include "cip/ui/LatticeGridDrawing.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "peaks/TLattice.h"

void DrawLatticeRows(platform::TPort& port, const TLattice& l, float W, float H,
                     const std::function<void(float x, float y, float& h, float& v)>& toPort) {
  // The shorter vector decides how many lines are needed: a 512 × 512 image with a shortest vector
  // of 20 gives 51.2, so n = 52. The floor of 1 keeps a zero vector from dividing by zero.
  const float reach = (W + H) / std::max(1.0f, std::min(std::hypot(l.u.x, l.u.y), std::hypot(l.v.x, l.v.y)));
  const long n = std::min(long(reach) + 1, 2000L);
  const auto clampToPort = [](float p) { return std::int32_t(std::lround(std::clamp(p, -30000.0f, 30000.0f))); };
  for (long i = -n; i <= n; ++i)
    for (const bool alongU : {true, false}) {
      const float ax = alongU ? l.u.x : l.v.x, ay = alongU ? l.u.y : l.v.y;
      const float bx = alongU ? l.v.x : l.u.x, by = alongU ? l.v.y : l.u.y;
      float h0, v0, h1, v1;
      toPort(l.origin.x + float(i) * bx - float(n) * ax, l.origin.y + float(i) * by - float(n) * ay, h0, v0);
      toPort(l.origin.x + float(i) * bx + float(n) * ax, l.origin.y + float(i) * by + float(n) * ay, h1, v1);
      port.MoveTo(clampToPort(h0), clampToPort(v0));
      port.LineTo(clampToPort(h1), clampToPort(v1));
    }
}
