#include "numeric/Directions.h"

#include "numeric/Rounding.h"
#include "numeric/TVector.h"

#include <algorithm>
#include <cmath>

void ReduceVector(TVector& v) {
  float* c[4] = {&v.x, &v.y, &v.z, &v.w};
  float unit = 10000.0f;
  for (float* p : c)
    if (*p != 0) unit = std::min(unit, std::fabs(*p));
  for (float* p : c) {
    const float q = std::fabs(*p) / unit;
    if (q != std::trunc(q)) return;
  }
  for (float* p : c) *p /= unit;
}

void SetNearestZone(TVector& v, ZoneRounding rounding) {
  const bool whole = rounding == ZoneRounding::kWholeIndices;
  if (whole)
    for (float* c : {&v.x, &v.y, &v.z})
      if (std::fabs(*c) < 0.001f) *c = 0;
  float a[3] = {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)};
  float smallest = 1000.0f;
  float largest = -1000.0f;
  for (float& e : a) {
    if (e < 0.001f) e = 0;
    if (e == 0) continue;
    smallest = std::min(smallest, e);
    largest = std::max(largest, e);
  }
  // The unit is the smallest component unless the components span more than a decade; then an
  // intermediate component well above the smallest, or else the largest, sets the scale, so that a
  // tiny component does not blow the others up to huge indices.
  float unit = smallest;
  if (largest / smallest > 10.0f) {
    unit = largest;
    for (float e : a)
      if (e > smallest && e < largest) {
        unit = e > 10.0f * smallest ? e : smallest;
        break;
      }
  }
  const float q[3] = {a[0] / unit, a[1] / unit, a[2] / unit};
  float factor = 1.0f / unit;
  for (int k = 1; k <= 20; ++k) {
    bool nearInteger = true;
    for (float e : q) {
      const float m = static_cast<float>(k) * e;
      if (std::fabs(m - std::trunc(m + 0.5f)) >= 0.1f) nearInteger = false;
    }
    if (nearInteger) {
      factor = static_cast<float>(k) / unit;
      break;
    }
  }
  v.x *= factor;
  v.y *= factor;
  v.z *= factor;
  if (whole) {
    v.x = numeric::RoundHalfAway(v.x);
    v.y = numeric::RoundHalfAway(v.y);
    v.z = numeric::RoundHalfAway(v.z);
  }
}
