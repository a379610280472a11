/*
 * Builds the search pattern by walking an outward spiral in small steps and listing each window
 * pixel when it is first met, so the list runs roughly from the centre outwards.
 */
#include "latticeimage/WindowSpiral.h"

#include "latticeimage/NuvarReport.h"

#include <cmath>
#include <cstdint>
#include <vector>

NVSpiral MakeWindowSpiral() {
  NuvarReport("SprialInit: creating spiral.\n");
  bool taken[26][26] = {};
  std::vector<std::int32_t> xs, ys;
  xs.reserve(kWindowSpiralPoints);
  ys.reserve(kWindowSpiralPoints);
  for (int k = 0; k <= 3999 && static_cast<int>(xs.size()) < kWindowSpiralPoints; ++k) {
    const double a = k / 10.0;
    const int px = static_cast<int>(13 + k * std::sin(a) / 100);
    const int py = static_cast<int>(13 + k * std::cos(a) / 100);
    // The range test must precede the lookup in taken, whose indices end at 25.
    if (px < 1 || px > 25 || py < 1 || py > 25 || taken[px][py]) continue;
    taken[px][py] = true;
    xs.push_back(px);
    ys.push_back(py);
  }
  if (static_cast<int>(xs.size()) < kWindowSpiralPoints)
    NuvarReport("Spiral not filled! Only first %i of %i pos filled.\n", static_cast<int>(xs.size()), kWindowSpiralPoints);
  return NVSpiral(std::move(xs), std::move(ys), kWindowSpiralCentre);
}
