#include "refinement/ResidualColourIndex.h"

#include <cmath>

std::uint8_t ResidualColourIndex(float residual) {
  const float a = std::fabs(residual);
  if (!(a >= 1.0f)) return 193;  // NaN too: no colour for a value without meaning
  if (a < 1.2f) return 144;
  const float e = std::exp(a);
  const float f = residual > 0 ? 144.0f - e : 144.0f + e;
  if (f > 176.0f) return 176;
  if (f < 129.0f) return 129;
  return static_cast<std::uint8_t>(f);
}
