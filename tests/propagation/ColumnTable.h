#pragma once
// Five atom columns whose values lie on circles through the common point (1, 0) with known focus
// offsets: the angle th(l) from the common point at focus value l has 1/th = 0.01 (l − offset)
// − 0.3184711, so that the line of 1/th reaches −0.3184711 at the offset (angles stay within
// (−2π, 0] for up to 12 focus values).

#include "image/TImage.h"

#include <cmath>
#include <iterator>

namespace {

struct TColumn {
  float x, y;      // position
  float radius;    // of its circle
  float beta;      // direction from the centre to the common point (1, 0)
  float offset;    // focus offset [steps]
};

const TColumn kColumns[] = {
    {10.0f, 12.0f, 0.10f, 0.3f, 3.0f},  {20.4f, 8.6f, 0.15f, 1.2f, 4.5f},  {30.0f, 30.0f, 0.20f, -0.7f, 5.0f},
    {12.6f, 40.4f, 0.25f, 2.4f, 6.0f}, {40.0f, 22.0f, 0.30f, -2.0f, 7.0f},
};

// The table of the columns over v focus values: each value on its circle through (1, 0), at the
// angle th(l) from the common point with 1/th = 0.01 (l − offset) − 0.3184711, so that the line
// of 1/th reaches −0.3184711 at the offset.
TImage Table(long v) {
  const long n = std::size(kColumns);
  TImage table(v + 1, n, nullptr, 90.0f, ImageDataType::kComplex32);
  float* f = table.Pixels();
  for (long k = 0; k < n; ++k) {
    const TColumn& c = kColumns[k];
    const double xo = 1 - c.radius * std::cos(c.beta), yo = -c.radius * std::sin(c.beta);
    f[2 * (k * (v + 1))] = c.x;
    f[2 * (k * (v + 1)) + 1] = c.y;
    for (long l = 0; l < v; ++l) {
      const double th = 1 / (0.01 * (l - c.offset) - 0.3184711);
      const double angle = c.beta + th;
      f[2 * (k * (v + 1) + l + 1)] = float(xo + c.radius * std::cos(angle));
      f[2 * (k * (v + 1) + l + 1) + 1] = float(yo + c.radius * std::sin(angle));
    }
  }
  return table;
}

}  // namespace
