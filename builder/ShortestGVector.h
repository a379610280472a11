#pragma once
// The shortest reciprocal vector g = (h k l) perpendicular to a zone axis [u v w] (the Weiss
// zone law hu + kv + lw = 0), measured in a crystal's reciprocal metric: it orients the views
// along the zone.

#include <cstdint>
#include <vector>

#include "numeric/TVector.h"

namespace qrvs::builder {

struct Xtal;

struct GVector {
  std::int16_t h = 0, k = 0, l = 0;
};

// zone: its x, y, z truncated toward zero. [1 0 0], [0 0 1] and [0 1 0] give (0 0 1), (0 1 0)
// and (1 0 0) at once. Otherwise the small solutions of the zone law (free indices -10..10, a
// solved index taken only when its single-precision quotient is whole) are sorted by length and
// the shortest non-zero one is written to g (w = 0). False, g untouched, when only (0 0 0)
// obeys the law within that range (as for [1 20 401]).
bool FindShortestGVector(const Xtal& crystal, const TVector& zone, TVector& g);
// Sorts the first count entries of both arrays together by ascending length (a Shell sort whose
// passes decide the order of equal lengths: they are never exchanged with each other).
void SortGVectors(std::vector<GVector>& g, std::vector<float>& length, int count);

}  // namespace qrvs::builder
