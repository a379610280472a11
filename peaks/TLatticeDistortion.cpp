/*
 * Evaluates and fits a lattice whose points lie at a polynomial in h and k. Evaluation,
 * nearest-point search and fit share one term list, so they agree on what each coefficient means.
 * Each pass of the fit assigns the peaks to points with the coefficients of the pass before, then
 * solves for x and y separately. The public functions only set the term count, 6 or 13.
 */
#include <cmath>
#include <vector>

#include "peaks/LatticeSolvers.h"
#include "peaks/TLattice.h"
#include "peaks/TPeakArray.h"

namespace {

// Terms 1, h and k come first, so coefficients 0 to 2 are the origin, u and v; the first six terms
// are the whole quadratic model. At (2, 1) those six are 1, 2, 1, 4, 1, 2. count must not exceed
// 13.
void DistortionTerms(long h, long k, int count, float* f) {
  const float H = float(h), K = float(k);
  const float all[13] = {1, H, K, H * H, K * K, H * K, H * H * H, H * H * K, H * K * K, K * K * K, H * H * H * H,
                         K * K * K * K, H * H * K * K};
  for (int i = 0; i < count; ++i) f[i] = all[i];
}

float DistortedCoordinate(long h, long k, const float* c, int count) {
  float f[13];
  DistortionTerms(h, k, count, f);
  float sum = 0;
  for (int i = 0; i < count; ++i) sum += c[i] * f[i];
  return sum;
}

// Inverts the linear part by Cramer's rule, rounds, then compares the nine distorted points around
// the result. With origin (10, 10), u = (20, 0), v = (0, 20) and no higher terms, (51, 29) has D =
// 400 and indices 2.05 and 0.95, giving (2, 1) and squared distance 2.
float NearestDistortedPoint(const float* cx, const float* cy, float x, float y, long& h, long& k, int count) {
  const float D = cx[1] * cy[2] - cy[1] * cx[2];
  long H = 0, K = 0;
  if (D != 0) {
    H = std::lround((cy[2] * (x - cx[0]) - cx[2] * (y - cy[0])) / D);
    K = std::lround((cx[1] * (y - cy[0]) - cy[1] * (x - cx[0])) / D);
  }
  h = H, k = K;
  float best = 999999;
  for (long a = -1; a <= 1; ++a)
    for (long b = -1; b <= 1; ++b) {
      const float dx = x - DistortedCoordinate(H + a, K + b, cx, count);
      const float dy = y - DistortedCoordinate(H + a, K + b, cy, count);
      if (const float d2 = dx * dx + dy * dy; d2 < best) best = d2, h = H + a, k = K + b;
    }
  return best;
}

// Three passes of the weighted least-squares fit of a count-term model.
bool RefineDistortion(TLattice& lattice, const TPeakArray& peaks, float tolerance, float* cx, float* cy, int count) {
  // The fit runs on a copy: the lattice and the coefficients are written only when every pass
  // solved both systems.
  TLattice l = lattice;
  // The higher coefficients start at 0, so the first pass assigns peaks by the undistorted
  // lattice.
  std::vector<float> mx(std::size_t(count), 0.0f), my(std::size_t(count), 0.0f);
  mx[0] = l.origin.x, mx[1] = l.u.x, mx[2] = l.v.x;
  my[0] = l.origin.y, my[1] = l.u.y, my[2] = l.v.y;
  for (int pass = 0; pass < 3; ++pass) {
    std::vector<std::vector<float>> a(std::size_t(count), std::vector<float>(std::size_t(count), 0.0f));
    std::vector<float> bx(std::size_t(count), 0.0f), by(std::size_t(count), 0.0f);
    float f[13];
    for (long i = 0; i < peaks.Count(); ++i) {
      long h = 0, k = 0;
      if (!(NearestDistortedPoint(mx.data(), my.data(), peaks.x[i], peaks.y[i], h, k, count) < tolerance)) continue;
      DistortionTerms(h, k, count, f);
      const float w = peaks.value[i];
      for (int r = 0; r < count; ++r) {
        for (int c = 0; c < count; ++c) a[r][c] += w * f[r] * f[c];
        bx[r] += w * peaks.x[i] * f[r];
        by[r] += w * peaks.y[i] * f[r];
      }
    }
    // The first term is 1, so this entry is the sum of the weights. Dividing both sides of the
    // equations by it keeps the solution and takes the overall scale of the peak values out of the
    // matrix.
    const float S = a[0][0];
    if (!(S > 0)) return false;
    for (int r = 0; r < count; ++r) {
      for (int c = 0; c < count; ++c) a[r][c] /= S;
      bx[r] /= S, by[r] /= S;
    }
    std::vector<std::vector<float>> copy = a;
    if (SolveLinearEquations(a, bx) != 1 || SolveLinearEquations(copy, by) != 1) return false;
    l.origin.x = bx[0], l.u.x = bx[1], l.v.x = bx[2];
    l.origin.y = by[0], l.u.y = by[1], l.v.y = by[2];
    for (float v : bx)
      if (!std::isfinite(v)) return false;
    for (float v : by)
      if (!std::isfinite(v)) return false;
    mx = bx, my = by;
  }
  for (int i = 0; i < count; ++i) cx[i] = mx[std::size_t(i)], cy[i] = my[std::size_t(i)];
  lattice = l;
  return true;
}

}  // namespace

float RealXYValueQ(long h, long k, const float* c) { return DistortedCoordinate(h, k, c, 6); }
float RealXYValueC(long h, long k, const float* c) { return DistortedCoordinate(h, k, c, 13); }

float RealHKValueQ(const float* cx, const float* cy, float x, float y, long& h, long& k) {
  return NearestDistortedPoint(cx, cy, x, y, h, k, 6);
}
float RealHKValueC(const float* cx, const float* cy, float x, float y, long& h, long& k) {
  return NearestDistortedPoint(cx, cy, x, y, h, k, 13);
}

bool TLattice::RefineQuad(const TPeakArray& peaks, float tolerance, float* cx, float* cy) {
  return RefineDistortion(*this, peaks, tolerance, cx, cy, 6);
}

bool TLattice::RefineCubic(const TPeakArray& peaks, float tolerance, float* cx, float* cy) {
  return RefineDistortion(*this, peaks, tolerance, cx, cy, 13);
}
