/*
 * Enumerates index triples that satisfy the zone law, orders them by reciprocal length and builds
 * the Cartesian frame that looks along a zone. FindShortestGVector takes the second entry of
 * SortedZoneVectors, which measures and sorts what ZoneCandidates lists. SetXtalToXSection stands
 * apart from the search and accepts any plane normal not parallel to the zone. No state is kept
 * between calls.
 */
#include "crystal/ZoneVectors.h"
#include "numeric/ShellSort.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// Whole-number indices of the zone, truncated toward zero; not-a-number gives 0 and the clamp
// keeps the products with the free indices exact in single precision.
float TruncatedZoneIndex(float value) {
  if (!(value == value)) return 0;
  return std::trunc(std::clamp(value, -1.0e6f, 1.0e6f));
}

// The index -numerator/denominator when that single-precision quotient is whole; 0, never -0.
bool SolvedZoneIndex(float numerator, float denominator, float& index) {
  // The denominator must not be 0; ZoneCandidates passes only components it has tested. For 4 / 2
  // the index is −2, while 3 / 2 gives −1.5 and is rejected with index untouched.
  const float q = -numerator / denominator;
  if (q != std::trunc(q)) return false;
  // Adding 0.0f turns the −0 that a zero numerator can give into +0.
  index = std::trunc(q) + 0.0f;
  return true;
}

// The zone law's small solutions in the search's order (the zero vector among them).
std::vector<TVector> ZoneCandidates(const TVector& zone) {
  const float u = TruncatedZoneIndex(zone.x), v = TruncatedZoneIndex(zone.y),
              w = TruncatedZoneIndex(zone.z);
  std::vector<TVector> out;
  // Each pass adds at most one vector, so 21 × 21 = 441 places suffice.
  out.reserve((2 * kZoneIndexLimit + 1) * (2 * kZoneIndexLimit + 1));
  auto add = [&out](float h, float k, float l) { out.emplace_back(h, k, l, 0.0f); };
  for (int outer = -kZoneIndexLimit; outer <= kZoneIndexLimit; ++outer)
    for (int inner = -kZoneIndexLimit; inner <= kZoneIndexLimit; ++inner) {
      // The branches below pick the free indices by which zone components are nonzero, solving for
      // one whose component can be divided by. The solved index is not held to the limit: [10 1 0]
      // with h = 3 gives k = −30.
      const float a = static_cast<float>(outer), b = static_cast<float>(inner);
      float third = 0;
      if (u != 0 && v != 0 && w != 0) {
        if (SolvedZoneIndex(u * a + v * b, w, third)) add(a, b, third);
      } else if (u != 0 && v != 0) {
        if (SolvedZoneIndex(u * b, v, third)) add(b, third, a);
      } else if (u != 0 && w != 0) {
        if (SolvedZoneIndex(u * b, w, third)) add(b, a, third);
      } else if (u != 0) {
        add(0, a, b);
      } else if (v != 0 && w != 0) {
        if (SolvedZoneIndex(v * b, w, third)) add(a, b, third);
      } else if (v != 0) {
        add(a, 0, b);
      } else {
        // Reached by [0 0 w] and also by an all-zero zone.
        add(a, b, 0);
      }
    }
  return out;
}

// Clears the fourth component, so the fourth column of a matrix adds nothing in Apply.
TVector Direction(const TVector& v) { return TVector(v.x, v.y, v.z, 0.0f); }

// m·v over all four components, summed from zero in column order.
TVector Apply(const TMatrix& m, const TVector& v) {
  const float in[4] = {v.x, v.y, v.z, v.w};
  float out[4];
  for (int i = 0; i < 4; ++i) {
    float s = 0;
    for (int j = 0; j < 4; ++j) s += m.m[i][j] * in[j];
    out[i] = s;
  }
  return TVector(out[0], out[1], out[2], out[3]);
}

}  // namespace

void SortZoneVectors(std::vector<TVector>& vectors, std::vector<float>& keys) {
  const long count = static_cast<long>(std::min(vectors.size(), keys.size()));
  // Works on the shorter length, so surplus entries of the longer array stay where they are. Both
  // arrays swap in step, which keeps each key with its vector.
  numeric::ShellSortPositions(
      count, [&](long a, long b) { return keys[std::size_t(a)] > keys[std::size_t(b)]; },
      [&](long a, long b) {
        std::swap(keys[std::size_t(a)], keys[std::size_t(b)]);
        std::swap(vectors[std::size_t(a)], vectors[std::size_t(b)]);
      });
}

std::vector<TVector> SortedZoneVectors(const TReciprocalCell& r, const TVector& zone,
                                       std::vector<float>* keys) {
  std::vector<TVector> vectors = ZoneCandidates(zone);
  std::vector<float> lengths;
  lengths.reserve(vectors.size());
  for (const TVector& g : vectors) lengths.push_back(r.G2(g.x, g.y, g.z));
  SortZoneVectors(vectors, lengths);
  if (keys) *keys = std::move(lengths);
  return vectors;
}

bool FindShortestGVector(const TReciprocalCell& r, const TVector& zone, TVector& g) {
  const float u = TruncatedZoneIndex(zone.x), v = TruncatedZoneIndex(zone.y),
              w = TruncatedZoneIndex(zone.z);
  // These fixed answers do not consult r. They test truncated components, so [1.7 0 0] matches
  // here while [2 0 0] goes through the search.
  if (u == 1 && v == 0 && w == 0) return g = TVector(0, 0, 1, 0), true;
  if (u == 0 && v == 0 && w == 1) return g = TVector(0, 1, 0, 0), true;
  if (u == 0 && v == 1 && w == 0) return g = TVector(1, 0, 0, 0), true;
  const std::vector<TVector> sorted = SortedZoneVectors(r, zone);
  // The zero vector is always a candidate and sorts first, so one entry means no other solution.
  // For [1 20 401] the sum h + 20k stays within ±210, and only 0 is divisible by 401.
  if (sorted.size() < 2) return false;
  g = sorted[1];
  return true;
}

bool SetXtalToXSection(const TMatrix& T, const TVector& zone, const TVector& g, TMatrix& toSection,
                       TVector& xAxis, TVector& yAxis, TVector* zAxis) {
  TMatrix tInverse, tTransposed;
  if (!InvertMatrix(T, tInverse)) return false;
  TransposeMatrix(T, tTransposed);
  TVector n = Apply(tInverse, Direction(g));
  TVector z = Apply(tTransposed, Direction(zone));
  if (!NormalizeVector(n) || !NormalizeVector(z)) return false;
  // A plane normal parallel to the zone gives a zero cross product, which the normalization then
  // refuses.
  TVector x = n * z;
  if (!NormalizeVector(x)) return false;
  // Already of unit length, as z and x are perpendicular units. It points to the side of n: for a
  // cubic cell, zone [0 0 1] and g (0 1 0), x is (1, 0, 0) and y is (0, 1, 0).
  const TVector y = z * x;
  TMatrix rows;
  const TVector* axes[3] = {&x, &y, &z};
  for (int i = 0; i < 3; ++i) {
    rows.m[i][0] = axes[i]->x;
    rows.m[i][1] = axes[i]->y;
    rows.m[i][2] = axes[i]->z;
  }
  // The first output written, after the last check that can fail; that keeps the outputs untouched
  // on false.
  toSection = rows * tInverse;
  for (int i = 0; i < 3; ++i) toSection.m[i][3] = toSection.m[3][i] = 0.0f;
  toSection.m[3][3] = 1.0f;
  xAxis = x;
  yAxis = y;
  if (zAxis) *zAxis = z;
  return true;
}
