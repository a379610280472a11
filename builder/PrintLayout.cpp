/*
 * Computes positions and text for a printed page without drawing anything. PrintedRect centres the
 * picture, AxisOutlineCorners scales and places the axis box, and PrintZoneText makes its label.
 */
#include "builder/PrintLayout.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace qrvs::builder {

platform::Rect PrintedRect(const platform::Rect& source, const platform::Rect& page) {
  const std::int32_t w = source.Width(), h = source.Height();
  const std::int32_t left = (page.Width() - w) / 2, top = (page.Height() - h) / 2;
  return platform::MakeRect(left, top, left + w, top + h);
}

std::array<platform::Point, 8> AxisOutlineCorners(const TMatrix& m, std::int32_t xRes, std::int32_t yRes) {
  // The sums of absolute values are the box's full width and height, whichever way its axes point.
  const float dA = std::fabs(m.m[0][0]) + std::fabs(m.m[0][1]) + std::fabs(m.m[0][2]);
  const float dB = std::fabs(m.m[1][0]) + std::fabs(m.m[1][1]) + std::fabs(m.m[1][2]);
  const float extent = std::max(dA, dB);
  // On a 600 × 400 canvas an extent of 8 gives min(40 / 8, 60 / 8) = 5, so the box spans at most
  // 40 pixels. Zero extent skips the division.
  const float k =
      extent > 0 ? std::min(0.1f * static_cast<float>(yRes) / extent, 0.1f * static_cast<float>(xRes) / extent) : 0.0f;
  auto axis = [&](int c) {
    return platform::Point{static_cast<std::int32_t>(k * m.m[0][c]), static_cast<std::int32_t>(k * m.m[1][c])};
  };
  const platform::Point a = axis(0), b = axis(1), c = axis(2);
  // Half the box's diagonal is its centre, subtracted below to bring that centre to the target
  // point; v runs upward, so 7/8 is near the top.
  const auto ox = static_cast<std::int32_t>(std::lround(k * (m.m[0][0] + m.m[0][1] + m.m[0][2]) / 2));
  const auto oy = static_cast<std::int32_t>(std::lround(k * (m.m[1][0] + m.m[1][1] + m.m[1][2]) / 2));
  const std::int32_t sh = xRes / 8 - ox, sv = 7 * yRes / 8 - oy;
  auto at = [&](std::int32_t h, std::int32_t v) { return platform::Point{h + sh, v + sv}; };
  return {at(0, 0),
          at(a.h, a.v),
          at(b.h, b.v),
          at(c.h, c.v),
          at(a.h + b.h, a.v + b.v),
          at(a.h + c.h, a.v + c.v),
          at(b.h + c.h, b.v + c.v),
          at(a.h + b.h + c.h, a.v + b.v + c.v)};
}

std::optional<std::string> PrintZoneText(float u, float v, float w) {
  const long i[3] = {static_cast<long>(u), static_cast<long>(v), static_cast<long>(w)};
  // The limit applies after truncation: 999.9 passes and prints as 999.
  for (long x : i)
    if (x < -999 || x > 999) return std::nullopt;
  return "Zone: " + std::to_string(i[0]) + " " + std::to_string(i[1]) + " " + std::to_string(i[2]);
}

}  // namespace qrvs::builder
