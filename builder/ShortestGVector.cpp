/*
 * Lists the small integer solutions (h k l) of the zone law, measures each in the crystal's
 * reciprocal cell and sorts them by length. Each branch of the search yields (0 0 0) exactly once,
 * so after the sort it stands first and the answer second. The three unit axes skip the search and
 * never consult the crystal.
 */
#include "builder/ShortestGVector.h"

#include <cmath>
#include <utility>

#include "builder/CellGeometry.h"
#include "builder/Xtal.h"

namespace qrvs::builder {

namespace {

// Bounds the two free indices only, which gives at most 21 * 21 = 441 candidates. The solved index
// may lie outside: for [10 0 1], h = 2 gives l = -20.
constexpr int kRange = 10;

// The index -numerator / denominator when that single-precision quotient is whole.
bool Solve(int numerator, int denominator, int& out) {
  // The denominator must not be zero; the branches of the search see to that. 3 and 2 give -1.5,
  // refused with out untouched; 4 and 2 give -2.
  const float q = -static_cast<float>(numerator) / static_cast<float>(denominator);
  if (q != std::trunc(q)) return false;
  out = static_cast<int>(q);
  return true;
}

}  // namespace

void SortGVectors(std::vector<GVector>& g, std::vector<float>& length, int count) {
  for (int gap = count / 2; gap > 0; gap /= 2)
    for (int i = 0; i + gap < count; ++i)
      for (int j = i; j >= 0; j -= gap) {
        // Stopping at equal lengths matters, for g and -g are equally long: the gap sequence then
        // settles which of the two FindShortestGVector returns.
        if (length[static_cast<std::size_t>(j)] <= length[static_cast<std::size_t>(j + gap)]) break;
        std::swap(length[static_cast<std::size_t>(j)], length[static_cast<std::size_t>(j + gap)]);
        std::swap(g[static_cast<std::size_t>(j)], g[static_cast<std::size_t>(j + gap)]);
      }
}

bool FindShortestGVector(const Xtal& crystal, const TVector& zone, TVector& g) {
  const int u = static_cast<int>(zone.x), v = static_cast<int>(zone.y), w = static_cast<int>(zone.z);
  if (u == 1 && v == 0 && w == 0) return g = TVector(0, 0, 1, 0), true;
  if (u == 0 && v == 0 && w == 1) return g = TVector(0, 1, 0, 0), true;
  if (u == 0 && v == 1 && w == 0) return g = TVector(1, 0, 0, 0), true;

  std::vector<GVector> candidates;
  candidates.reserve((2 * kRange + 1) * (2 * kRange + 1));
  auto add = [&candidates](int h, int k, int l) {
    candidates.push_back({static_cast<std::int16_t>(h), static_cast<std::int16_t>(k),
                          static_cast<std::int16_t>(l)});
  };
  for (int outer = -kRange; outer <= kRange; ++outer)
    for (int inner = -kRange; inner <= kRange; ++inner) {
      int solved = 0;
      if (u != 0 && v == 0 && w == 0) {
        add(0, outer, inner);
      } else if (u != 0 && v == 0) {
        // For [1 0 2], l = -h / 2: h = 2 gives (2 k -1) for each k, and an odd h gives nothing.
        if (Solve(inner * u, w, solved)) add(inner, outer, solved);
      } else if (u != 0 && w == 0) {
        if (Solve(inner * u, v, solved)) add(inner, solved, outer);
      } else if (u != 0) {
        if (Solve(outer * u + inner * v, w, solved)) add(outer, inner, solved);
      } else if (v == 0) {
        add(outer, inner, 0);
      } else if (w == 0) {
        add(outer, 0, inner);
      } else {
        if (Solve(inner * v, w, solved)) add(outer, inner, solved);
      }
    }

  const TReciprocalCell r = ReciprocalCell(crystal);
  std::vector<float> length;
  length.reserve(candidates.size());
  for (const GVector& c : candidates) length.push_back(r.G2(c.h, c.k, c.l));
  const int count = static_cast<int>(candidates.size());
  SortGVectors(candidates, length, count);
  // [1 20 401] ends here: |h + 20k| is at most 210, so only (0 0 0) gives a whole l.
  if (count < 2) return false;
  const GVector& best = candidates[1];
  g = TVector(best.h, best.k, best.l, 0);
  return true;
}

}  // namespace qrvs::builder
