/*
 * Indexes peaks on a lattice given by an origin and two vectors, fits the lattice to them by least
 * squares, and searches for cells of higher symmetry. The fits take a peak when its fractional
 * index lies close enough to a whole number, then regress its position on the whole numbers. Which
 * peaks count thus depends on the starting lattice, which must already be roughly right. The
 * refinements change the lattice in place and return a residual, where 0 can also mean that no fit
 * was made.
 */
#include "peaks/TLattice.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "app/UserMessages.h"
#include "peaks/LatticeSolvers.h"
#include "peaks/TPeakArray.h"
#include "numeric/TMatrix.h"
#include "numeric/TVector.h"

namespace {

// Halves go away from zero.
long NearestIndex(float t) { return std::lround(t); }

}  // namespace


// Solves (x, y) = origin + h·u + k·v by Cramer's rule. With the origin at 0, u = (10, 0) and v =
// (0, 5), the point (20, 15) has D = 50 and gives h = 2, k = 3. Parallel or zero vectors have no
// unique solution and leave before the division.
TLatticeIndices TLattice::IndicesOf(float x, float y) const {
  const float D = u.x * v.y - u.y * v.x;
  if (D == 0) return {};
  return {(v.y * (x - origin.x) - v.x * (y - origin.y)) / D, (u.x * (y - origin.y) - u.y * (x - origin.x)) / D};
}

// The tolerance is a fraction of a lattice step, not pixels: 0.1 along a vector of 50 pixels
// allows 5 pixels. h and k may be null and are written only on success.
bool TLattice::NearLatticePoint(float x, float y, float tolerance, long* h, long* k) const {
  const TLatticeIndices f = IndicesOf(x, y);
  const long H = NearestIndex(f.h), K = NearestIndex(f.k);
  // Written as a negated test so that NaN indices are refused too.
  if (!(std::fabs(f.h - float(H)) < tolerance && std::fabs(f.k - float(K)) < tolerance)) return false;
  if (h) *h = H;
  if (k) *k = K;
  return true;
}

bool TLattice::FitWeighted(const TPeakArray& peaks, float tolerance, const float* robustWeights, bool useValues,
                           bool quiet) {
  // Sums for the normal equations of x = ox + h·ux + k·vx and the same for y. Both share one
  // matrix, so only the right-hand sides differ.
  float S = 0, Sh = 0, Sk = 0, Shh = 0, Shk = 0, Skk = 0, Sx = 0, Sxh = 0, Sxk = 0, Sy = 0, Syh = 0, Syk = 0;
  for (long i = 0; i < peaks.Count(); ++i) {
    long H = 0, K = 0;
    if (!NearLatticePoint(peaks.x[i], peaks.y[i], tolerance, &H, &K)) continue;
    float w = useValues ? peaks.value[i] : 1.0f;
    if (robustWeights) w *= robustWeights[i];
    const float h = float(H), k = float(K), x = peaks.x[i], y = peaks.y[i];
    S += w, Sh += w * h, Sk += w * k, Shh += w * h * h, Shk += w * h * k, Skk += w * k * k;
    Sx += w * x, Sxh += w * x * h, Sxk += w * x * k, Sy += w * y, Syh += w * y * h, Syk += w * y * k;
  }
  // Stops when no peak was near the lattice, or when the weights do not add up to a positive total
  // to divide by.
  if (!(S > 0)) return false;
  TMatrix m(1.0f);
  const float rows[3][3] = {{1, Sh / S, Sk / S}, {Sh / S, Shh / S, Shk / S}, {Sk / S, Shk / S, Skk / S}};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) m.m[i][j] = rows[i][j];
  TVector solvedX, solvedY;
  const auto solve = quiet ? Solve3LinearEquationQuietly : Solve3LinearEquation;
  if (!solve(m, TVector(Sx / S, Sxh / S, Sxk / S, 0), solvedX)) return false;
  if (!solve(m, TVector(Sy / S, Syh / S, Syk / S, 0), solvedY)) return false;
  // Assigned only after both solutions exist, so a false return leaves the lattice as it was.
  origin.x = solvedX.x, u.x = solvedX.y, v.x = solvedX.z;
  origin.y = solvedY.x, u.y = solvedY.y, v.y = solvedY.z;
  return true;
}

float TLattice::Refine(const TPeakArray& peaks, float tolerance) {
  if (uSteps >= 1 && vSteps >= 1) return RefinePlane(peaks, tolerance);
  // A lattice line: along v when u has no period, along u otherwise.
  return RefineLine(peaks, tolerance, uSteps == 0 ? 1 : 0, false);
}

float TLattice::RefinePlane(const TPeakArray& peaks, float tolerance) {
  // Peaks are chosen and residuals measured on this copy, so the result tells how far the peaks
  // lay from the lattice before the fit.
  const TLattice before = *this;
  long used = 0;
  double sum = 0;
  for (long i = 0; i < peaks.Count(); ++i) {
    long H = 0, K = 0;
    if (!before.NearLatticePoint(peaks.x[i], peaks.y[i], tolerance, &H, &K)) continue;
    const double dx = peaks.x[i] - (before.origin.x + H * before.u.x + K * before.v.x);
    const double dy = peaks.y[i] - (before.origin.y + H * before.u.y + K * before.v.y);
    sum += dx * dx + dy * dy;
    ++used;
  }
  if (used < 2 || !FitWeighted(peaks, tolerance, nullptr, false)) return 0;
  // The root of the sum is divided by the count, not the sum itself: four peaks each 1 pixel off
  // give 2 / 4 = 0.5.
  return static_cast<float>(std::sqrt(sum) / double(used));
}

float TLattice::RefineLine(const TPeakArray& peaks, float tolerance, int which, bool flat) {
  // References into the chosen vector, so the fit writes straight to u or v; the other vector is
  // not touched.
  float& wx = which == 0 ? u.x : v.x;
  float& wy = which == 0 ? u.y : v.y;
  if (flat) origin.y = 0, wy = 0;
  // The peak's index along the line, when it lies within tolerance of a step and 3 pixels of
  // the line; the form of t is chosen with the vector as it stood before the fit.
  const float cx = wx, cy = wy;
  // Dividing by the longer component keeps the quotient stable for steep and flat lines alike. For
  // the vector (10, 1) from origin 0, the peak (31, 3) gives t = 3.1, index 3 and off = 0.1.
  const auto index = [&](float x, float y, float ox0, float oy0, float wx0, float wy0, long& I) {
    float t, off;
    if (std::fabs(cy) < std::fabs(cx)) {
      t = (x - ox0) / wx0;
      off = std::fabs(t * wy0 - (y - oy0));
    } else {
      if (cy == 0) return false;
      t = (y - oy0) / wy0;
      off = std::fabs(t * wx0 - (x - ox0));
    }
    I = std::lround(t);
    return std::isfinite(t) && std::fabs(t - float(I)) < tolerance && off < 3;
  };
  double n = 0, sI = 0, sII = 0, sx = 0, sxI = 0, sy = 0, syI = 0;
  for (long i = 0; i < peaks.Count(); ++i) {
    long I = 0;
    if (!index(peaks.x[i], peaks.y[i], origin.x, origin.y, cx, cy, I)) continue;
    const double d = double(I);
    n += 1, sI += d, sII += d * d, sx += peaks.x[i], sxI += peaks.x[i] * d, sy += peaks.y[i], syI += peaks.y[i] * d;
  }
  if (n < 2) return 0;
  const double mI = sI / n, mII = sII / n, mx = sx / n, mxI = sxI / n, my = sy / n, myI = syI / n;
  // The variance of the indices. Peaks at x = 5, 15, 25 with indices 0, 1, 2 have mI = 1, mII =
  // 5/3 and det = 2/3, which yields origin 5 and step 10.
  const double det = mII - mI * mI;
  // Every used peak on one index leaves the spacing undetermined: the lattice stays.
  if (std::fabs(det) < 1e-10) {
    PutMessage("\nDeteminant = 0 in Solve2LinearEquation");
    return 0;
  }
  const float nox = static_cast<float>((mx * mII - mI * mxI) / det), nwx = static_cast<float>((mxI - mI * mx) / det);
  const float noy = flat ? 0.0f : static_cast<float>((my * mII - mI * myI) / det);
  const float nwy = flat ? 0.0f : static_cast<float>((myI - mI * my) / det);
  // A zero vector could index nothing afterwards, so the fitted values are dropped.
  if (nwx == 0 && nwy == 0) return 0;
  origin.x = nox, wx = nwx, origin.y = noy, wy = nwy;
  double sum = 0;
  long used = 0;
  for (long i = 0; i < peaks.Count(); ++i) {
    long I = 0;
    // Peaks are selected afresh on the new line, so the residual may cover others than those
    // fitted.
    if (!index(peaks.x[i], peaks.y[i], origin.x, origin.y, wx, wy, I)) continue;
    const double dx = peaks.x[i] - (origin.x + I * wx), dy = peaks.y[i] - (origin.y + I * wy);
    sum += dx * dx + dy * dy;
    ++used;
  }
  return used > 0 ? static_cast<float>(std::sqrt(sum) / double(used)) : 0.0f;
}

float TLattice::RefineOnGraph(const TPeakArray& peaks, float tolerance, float scale) {
  if (!(scale > 0)) scale = 1;
  // Brings the lattice into the units of the peaks for the fit: at scale 2 a step of 20 is
  // compared with peaks about 10 apart. The result is kept in a variable so that the scaling is
  // undone whether or not a fit was made; the residual stays in peak units.
  origin.x /= scale, u.x /= scale;
  origin.y = 0, u.y = 0, v.x = 0, v.y = 0;
  const float result = u.x != 0 ? RefineLine(peaks, tolerance, 0, true) : 0.0f;
  origin.x *= scale, u.x *= scale;
  return result;
}

float TLattice::RefineUV(const TPeakArray& peaks, float tolerance) {
  // Both passes work on a copy, so a failure in either leaves this lattice unchanged. The second
  // pass selects its peaks again with the improved lattice.
  TLattice fitted = *this;
  for (int pass = 0; pass < 2; ++pass)
    if (!fitted.FitWeighted(peaks, tolerance, nullptr, true)) return 0;
  origin = fitted.origin, u = fitted.u, v = fitted.v;
  long used = 0;
  double sum = 0;
  for (long i = 0; i < peaks.Count(); ++i) {
    long H = 0, K = 0;
    if (!NearLatticePoint(peaks.x[i], peaks.y[i], tolerance, &H, &K)) continue;
    const double dx = peaks.x[i] - (origin.x + H * u.x + K * v.x), dy = peaks.y[i] - (origin.y + H * u.y + K * v.y);
    sum += dx * dx + dy * dy;
    ++used;
  }
  return used > 0 ? static_cast<float>(std::sqrt(sum) / double(used)) : 0.0f;
}

float TLattice::RefineBiweight(const TPeakArray& peaks, float tolerance, float tuning) {
  const long n = peaks.Count();
  // Full weights make the first pass a fit weighted by peak value alone.
  std::vector<float> b(static_cast<std::size_t>(n), 1.0f), r(static_cast<std::size_t>(n), 1000.0f);
  float scale = 0;
  for (int pass = 0; pass < 10; ++pass) {
    // On a clean lattice the residuals shrink pass by pass to rounding, and the weights may come
    // to leave too few peaks to fix the lattice: the fit of the pass before then stands.
    if (!FitWeighted(peaks, tolerance, b.data(), true, pass > 0)) return pass > 0 ? scale : 0;
    double weightedResidual = 0, weight = 0;
    for (long i = 0; i < n; ++i) {
      long H = 0, K = 0;
      if (!NearLatticePoint(peaks.x[i], peaks.y[i], tolerance, &H, &K)) {
        // A peak off the lattice gets a large residual, which normally takes its weight to 0. It
        // is indexed again on the next pass and can come back.
        r[i] = 1000;
        continue;
      }
      const float dx = peaks.x[i] - (origin.x + float(H) * u.x + float(K) * v.x);
      const float dy = peaks.y[i] - (origin.y + float(H) * u.y + float(K) * v.y);
      r[i] = (std::fabs(dx) + std::fabs(dy)) / 2;
      weightedResidual += double(b[i]) * r[i] * peaks.value[i];
      weight += double(b[i]) * peaks.value[i];
    }
    // The mean residual under this pass's weights is the yardstick for the next weights, and the
    // value returned at the end.
    scale = weight > 0 ? static_cast<float>(weightedResidual / weight) : 0;
    for (long i = 0; i < n; ++i) {
      // A perfect fit leaves the scale at 0: the peaks on the lattice keep full weight.
      const float ratio = scale > 0 ? r[i] / scale : (r[i] == 0 ? 0.0f : tuning);
      // With tuning 6 and scale 0.5, a residual of 1.5 has ratio 3 and weight (1 - 9/36)² = 0.56;
      // from 3 pixels on the weight is 0.
      b[i] = ratio < tuning ? std::pow(1 - ratio * ratio / (tuning * tuning), 2.0f) : 0.0f;
    }
  }
  return scale;
}

// On entry x and y hold a spot's position and z and w its index pair. On success x and y of a
// become the origin, those of b and c the two lattice vectors. Spots (10, 10), (30, 10) and (10,
// 25) with indices (0, 0), (1, 0) and (0, 1) give origin (10, 10) and vectors (20, 0) and (0, 15).
bool FindInitialReciprocalLattice(TVector& a, TVector& b, TVector& c) {
  // The index pairs must span the plane: the three index points may not lie on one line (a
  // zero pair or parallel pairs leave the system without a unique solution).
  const double det = (double(b.z) - a.z) * (double(c.w) - a.w) - (double(c.z) - a.z) * (double(b.w) - a.w);
  if (det == 0) return false;
  std::vector<std::vector<float>> m(6, std::vector<float>(6, 0));
  std::vector<float> rhs(6);
  const TVector* spots[3] = {&a, &b, &c};
  for (int s = 0; s < 3; ++s) {
    const TVector& p = *spots[s];
    // The unknowns are ordered origin, first vector, second vector, x before y; the unpacking
    // below relies on this.
    m[2 * s] = {1, 0, p.z, 0, p.w, 0};
    m[2 * s + 1] = {0, 1, 0, p.z, 0, p.w};
    rhs[2 * s] = p.x;
    rhs[2 * s + 1] = p.y;
  }
  if (SolveLinearEquations(m, rhs) != 1) return false;
  for (float v : rhs)
    if (!std::isfinite(v)) return false;
  // Written only once the whole solution is known to be finite, so a false return leaves the
  // arguments alone.
  a.x = rhs[0], a.y = rhs[1];
  b.x = rhs[2], b.y = rhs[3];
  c.x = rhs[4], c.y = rhs[5];
  return true;
}

TCellSymmetry psymcheck(float ux, float uy, float vx, float vy) {
  TCellSymmetry s;
  const float lu = std::hypot(ux, uy), lv = std::hypot(vx, vy);
  if (!(lu > 0) || !(lv > 0)) return s;
  // Rounding can push the cosine of nearly parallel vectors just past 1, where acos would give
  // NaN.
  const float angle = std::acos(std::clamp((ux * vx + uy * vy) / (lu * lv), -1.0f, 1.0f));
  const float ratio = std::fabs((lu - lv) / lu);
  constexpr float kTwoDegrees = 0.034906585f, kHalfPi = std::numbers::pi_v<float> / 2, kThirdPi = 1.0471976f;
  s.rectangular = std::fabs(angle - kHalfPi) < kTwoDegrees;
  s.square = s.rectangular && ratio < 0.02f;
  // Only angles near 60° count; the same lattice described by vectors at 120° is not flagged.
  s.hexagonal = ratio < 0.02f && std::fabs(angle - kThirdPi) < kTwoDegrees;
  return s;
}

// Adding whole multiples of one vector to the other keeps the lattice and the cell area. For u =
// (10, 0) and v = (10, 10), at 45°, the step -1 turns v into (0, 10), a square cell.
std::vector<TLatticeCell> trace2D(float ux, float uy, float vx, float vy) {
  const TCellSymmetry own = psymcheck(ux, uy, vx, vy);
  std::vector<TLatticeCell> cells;
  const auto consider = [&](TLatticeCell cell) {
    const TCellSymmetry s = psymcheck(cell.ux, cell.uy, cell.vx, cell.vy);
    // A cell is kept when it gains a symmetry the given one lacks, even if it loses another.
    if (s.rectangular > own.rectangular || s.square > own.square || s.hexagonal > own.hexagonal) cells.push_back(cell);
  };
  for (int i = -8; i <= 8; ++i)
    if (i != 0) consider({ux + float(i) * vx, uy + float(i) * vy, vx, vy});
  for (int i = -8; i <= 8; ++i)
    if (i != 0) consider({ux, uy, vx + float(i) * ux, vy + float(i) * uy});
  return cells;
}

std::vector<TLattice> EquivalentUnitCellChoices(const TLattice& lattice) {
  const std::vector<TLatticeCell> cells = trace2D(lattice.u.x, lattice.u.y, lattice.v.x, lattice.v.y);
  if (cells.empty()) return {};
  constexpr std::size_t kMaxAlternatives = 7;
  std::vector<TLattice> choices{lattice};
  // Cells are taken in the order trace2D found them, not ranked, so with the lattice itself in
  // front the list holds at most 8 entries.
  for (std::size_t i = 0; i < cells.size() && i < kMaxAlternatives; ++i) {
    TLattice l = lattice;
    l.u = {cells[i].ux, cells[i].uy}, l.v = {cells[i].vx, cells[i].vy};
    l.HandlesFromVectors();
    choices.push_back(l);
  }
  return choices;
}
