/*
 * Converts between plane normals, screen matrices and lattice directions, and prepares what the
 * view shows of them: a label and the outline area of the axes. Directions travel as vectors with
 * w = 0. ViewZone reduces its result through SetNearestZone, while the normal of a plane is only
 * scaled and may keep fractions. Calculating that normal also overwrites the matrices in the
 * shared view geometry.
 */
#include "builder/ZoneAxes.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "builder/CellGeometry.h"
#include "builder/TBuilderState.h"
#include "numeric/Directions.h"
#include "numeric/Rounding.h"

namespace qrvs::builder {

TVector CalculateRealZoneFromReciprocal(TBuilderState& state, const Xtal& crystal, const TVector& g) {
  // A crystal without a slot is calculated with the matrices already in the view geometry.
  if (const TCrystalSlot* slot = state.SlotOf(crystal)) {
    state.geometry.tMatrix = slot->T;
    state.geometry.sMatrix = slot->S;
  }
  TVector r(g.x, g.y, g.z, 0);
  if (g.x == 0 && g.y == 0 && g.z == 0) return r;
  if (!RecipToRlVector(TVector(g.x, g.y, g.z, 0), r, state.geometry.sMatrix)) return TVector(g.x, g.y, g.z, 0);
  const float lg = LengthOfRecipVector(TVector(g.x, g.y, g.z, 0), crystal);
  const float lr = LengthOfRealVector(r, crystal);
  if (lg > 0 && lr > 0) {
    const float f = 1.0f / lg / lr;
    r.x *= f, r.y *= f, r.z *= f;
  }
  float m = 10000.0f;
  // Zero components are passed over, since one of them as divisor would spoil the result: (0.5,
  // −0.25, 0) gives m = 0.25 and becomes (2, −1, 0).
  for (float c : {r.x, r.y, r.z})
    if (c != 0) m = std::min(m, std::fabs(c));
  r.x /= m, r.y /= m, r.z /= m;
  r.w = 0;
  return r;
}

void SetNearestZone(float& u, float& v, float& w) {
  TVector z(u, v, w, 0);
  ::SetNearestZone(z, ZoneRounding::kWholeIndices);
  u = z.x;
  v = z.y;
  w = z.z;
}

TVector ViewZone(const TMatrix& m) {
  TMatrix t, inverse;
  TransposeMatrix(m, t);
  if (!InvertMatrix(t, inverse)) return TVector(0, 0, 0, 0);
  float u = inverse.m[2][0], v = inverse.m[2][1], w = inverse.m[2][2];
  SetNearestZone(u, v, w);
  return TVector(u, v, w, 0);
}

std::optional<std::string> ZoneLabel(float u, float v, float w) {
  long i[3] = {static_cast<long>(u), static_cast<long>(v), static_cast<long>(w)};
  const int zeros = (i[0] == 0) + (i[1] == 0) + (i[2] == 0);
  // Only a direction along one axis is shortened: 0 0 −3 becomes 0 0 −1, but 2 2 0 stays.
  if (zeros == 2)
    for (long& c : i)
      if (c != 0) c = c > 0 ? 1 : -1;
  for (long c : i)
    if (c < -1999 || c > 1999) return std::nullopt;
  char text[64];
  std::snprintf(text, sizeof text, "[UVW]: %ld %ld %ld", i[0], i[1], i[2]);
  return std::string(text);
}

platform::Rect AxisOutlineArea(const TMatrix& m, bool rescale, float& scale, std::int32_t xRes, std::int32_t yRes) {
  const float ex = std::fabs(m.m[0][0]) + std::fabs(m.m[0][1]) + std::fabs(m.m[0][2]);
  const float ey = std::fabs(m.m[1][0]) + std::fabs(m.m[1][1]) + std::fabs(m.m[1][2]);
  if (rescale) {
    const float e = std::max(ex, ey);
    // A matrix without extent on screen keeps the old scale rather than an infinite one.
    if (e > 0)
      scale = std::min(static_cast<float>(xRes) * 0.1f / e, static_cast<float>(yRes) * 0.1f / e);
  }
  // For ex = 2, scale = 30 and xRes = 800, hx is 40 and the area runs from 60 to 140 across.
  const auto hx = static_cast<std::int32_t>(ex * scale / 2 + 10);
  const auto hy = static_cast<std::int32_t>(ey * scale / 2 + 10);
  const std::int32_t w8 = xRes / 8, h8 = yRes / 8;
  return platform::MakeRect(w8 - hx, h8 - hy, w8 + hx, h8 + hy);
}

}  // namespace qrvs::builder
