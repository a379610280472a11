/*
 * Fits a plane to the masked pixels of a patch and takes all or part of it off the pixel values.
 * The subtracting routines check patch and mask with Usable, then reach SolvePlane through
 * FitPeakBackgroundPlane, which may go on to the reweighting loop of FitBiweightBackground. They
 * write pixels only once the fit is over, and then reset the statistics of the array they changed.
 * They differ in whether the offset c is removed, whether results are clipped at zero, and what is
 * done when no plane can be solved. No state is kept between calls.
 */
#include "peaks/PeakBackground.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "numeric/TArray.h"
#include "numeric/TMatrix.h"
#include "numeric/TVector.h"
#include "peaks/DiffractionSpotCriteria.h"
#include "peaks/LatticeSolvers.h"


namespace {

// Equal sizes and one real float per pixel let a single index j * width + i address the same pixel
// in patch and mask; the loops below rely on it without further checks.
bool Usable(const TArray& patch, const TArray& mask) {
  return patch.mData != nullptr && mask.mData != nullptr && !patch.mIsComplex && !mask.mIsComplex &&
         patch.mWidth == mask.mWidth && patch.mHeight == mask.mHeight;
}

// The (weighted) normal equations over the masked pixels, in single precision as measured. A
// re-weighted pass that leaves too few pixels to fix the plane fails quietly: the robust fit then
// keeps the plane of the pass before.
std::optional<TBackgroundPlane> SolvePlane(const TArray& patch, const TArray& mask, const std::vector<float>* weights) {
  float n = 0, sx = 0, sy = 0, sxx = 0, syy = 0, sxy = 0, sv = 0, sxv = 0, syv = 0;
  for (long j = 0; j < patch.mHeight; ++j)
    for (long i = 0; i < patch.mWidth; ++i) {
      const long k = j * patch.mWidth + i;
      // The negated comparison also leaves out pixels whose mask value is NaN.
      if (!(mask.mData[k] > 0.001f)) continue;
      const float w = weights != nullptr ? (*weights)[std::size_t(k)] : 1.0f;
      const float x = float(i), y = float(j), v = patch.mData[k];
      n += w;
      sx += w * x;
      sy += w * y;
      sxx += w * x * x;
      syy += w * y * y;
      sxy += w * x * y;
      sv += w * v;
      sxv += w * x * v;
      syv += w * y * v;
    }
  // The unknowns are ordered a, b, c, so the solution returns as p.x, p.y, p.z. In a weighted pass
  // n is the sum of the weights, not a pixel count.
  TMatrix m;
  m.m[0][0] = sxx, m.m[0][1] = sxy, m.m[0][2] = sx;
  m.m[1][0] = sxy, m.m[1][1] = syy, m.m[1][2] = sy;
  m.m[2][0] = sx, m.m[2][1] = sy, m.m[2][2] = n;
  TVector b;
  b.x = sxv, b.y = syv, b.z = sv;
  TVector p;
  if (!(weights != nullptr ? Solve3LinearEquationQuietly(m, b, p) : Solve3LinearEquation(m, b, p))) return std::nullopt;
  return TBackgroundPlane{p.x, p.y, p.z};
}

float PlaneAt(const TBackgroundPlane& p, long i, long j) { return p.a * float(i) + p.b * float(j) + p.c; }

}  // namespace

// Each pass solves with the current weights, measures the weighted mean absolute residual s, and
// turns the residuals into the weights of the next pass. The vector w serves both purposes: within
// a pass it changes from weights to residuals and back to weights.
std::optional<TBackgroundPlane> FitBiweightBackground(const TArray& patch, const TArray& mask,
                                                      const TSpotCriteria& criteria) {
  if (!Usable(patch, mask)) return std::nullopt;
  const bool useAll = criteria.useAllDiffractionSpots;
  std::vector<float> w(static_cast<std::size_t>(patch.mCount), 1.0f);
  float s0 = 1e8f;
  std::optional<TBackgroundPlane> last;
  if (criteria.numbBiwt < 0) return last;
  const long W = patch.mWidth, H = patch.mHeight;
  for (long pass = 0; pass <= criteria.numbBiwt; ++pass) {
    const std::optional<TBackgroundPlane> p = SolvePlane(patch, mask, &w);
    // The weights stay as they were, so the remaining passes fail in the same way and the last
    // solved plane, if there is one, is returned.
    if (!p) continue;
    float swr = 0;
    double sw = 0;
    for (long j = 0; j < H; ++j)
      for (long i = 0; i < W; ++i) {
        const long k = j * W + i;
        float& wk = w[std::size_t(k)];
        if (!(mask.mData[k] > 0.001f)) {
          // This value never reaches the fit: SolvePlane and the sums here skip the same pixels by
          // their mask.
          wk = 10000;
          continue;
        }
        const float r = std::fabs(patch.mData[k] - PlaneAt(*p, i, j));
        // The old weight must enter both sums before the residual overwrites it.
        swr += wk * r;
        sw += wk;
        wk = r;
      }
    float s = 0.5f, scale = 0.5f;
    if (sw > 1e-6) {
      s = static_cast<float>(swr / sw);
      // The floor keeps a nearly perfect fit from rejecting pixels over tiny deviations. With s =
      // 0.01 the scale is 0.05, so a residual of 0.1 counts as 2 scales instead of 10.
      scale = std::max(s, 0.05f);
    }
    TBackgroundPlane plane = *p;
    // Raises c to at least the slope part at the patch centre, using integer halves. For a 9 × 9
    // patch with a = 1, b = 0.5 and c = 2 that part is 4 + 2 = 6, so c becomes 6. Only the
    // returned plane changes; the residuals above came from the unraised one.
    if (useAll) plane.c = std::max(p->c, float(W / 2) * p->a + float(H / 2) * p->b);
    last = plane;
    // Convergence is judged on s itself, not on the floored scale.
    if (std::fabs(s0 - s) < criteria.biweightTol || !criteria.useBiweight) return last;
    s0 = s;
    for (float& wk : w) {
      const float t = wk / scale;
      // With btune 6 and btune2 1/36, for example, a residual of 3 scales gets the weight (1 −
      // 9/36)² = 0.5625, and one of 6 scales or more gets 0.
      wk = t < criteria.btune ? (1 - t * t * criteria.btune2) * (1 - t * t * criteria.btune2) : 0.0f;
    }
  }
  return last;
}

std::optional<TBackgroundPlane> FitPeakBackgroundPlane(const TArray& patch, const TArray& mask, bool robust,
                                                       const TSpotCriteria& criteria) {
  if (!Usable(patch, mask)) return std::nullopt;
  std::optional<TBackgroundPlane> plane = SolvePlane(patch, mask, nullptr);
  if (!plane || !robust) return plane;
  // A plane with all three coefficients within 1e-6 of zero is returned as it is. If the robust
  // fit gives nothing, the plain plane stands.
  if (std::fabs(plane->a) > 1e-6f || std::fabs(plane->b) > 1e-6f || std::fabs(plane->c) > 1e-6f)
    if (const std::optional<TBackgroundPlane> robustPlane = FitBiweightBackground(patch, mask, criteria)) plane = robustPlane;
  return plane;
}

bool FitAndSubtractPeakBackground(TArray& patch, const TArray& mask, const TSpotCriteria& criteria) {
  if (!Usable(patch, mask)) return false;
  float largest = -100000;
  // Every pixel of the patch is tested, including those the mask leaves out of the fit.
  for (long k = 0; k < patch.mCount; ++k) largest = std::max(largest, patch.mData[k]);
  if (largest > criteria.peakIsSaturated) return false;
  const std::optional<TBackgroundPlane> p = FitPeakBackgroundPlane(patch, mask, true, criteria);
  if (!p) return false;
  for (long j = 0; j < patch.mHeight; ++j)
    for (long i = 0; i < patch.mWidth; ++i) patch.mData[j * patch.mWidth + i] -= PlaneAt(*p, i, j);
  patch.ResetStatistics();
  return true;
}

namespace {

// The unsolvable case of the clearing routines: values ≤ 0 (and, with the mask, masked pixels)
// become 0.
void ClearWithoutPlane(TArray& patch, const TArray& mask, bool useMask) {
  for (long k = 0; k < patch.mCount; ++k)
    if (patch.mData[k] <= 0 || (useMask && mask.mData[k] >= 0.9f)) patch.mData[k] = 0;
  patch.ResetStatistics();
}

float SubtractClipped(TArray& patch, const TArray& mask, bool withOffset, bool useMask, const TSpotCriteria& criteria) {
  if (!Usable(patch, mask)) return 0;
  const std::optional<TBackgroundPlane> p = FitPeakBackgroundPlane(patch, mask, true, criteria);
  if (!p) {
    ClearWithoutPlane(patch, mask, useMask);
    return 0;
  }
  // The offset is dropped from a copy, because c is returned even when it was not subtracted. A
  // value of 12 over a slope part of 3 with c = 4 becomes 5 with the offset and 9 without; both
  // return 4.
  TBackgroundPlane q = *p;
  if (!withOffset) q.c = 0;
  for (long j = 0; j < patch.mHeight; ++j)
    for (long i = 0; i < patch.mWidth; ++i) {
      const long k = j * patch.mWidth + i;
      const float d = patch.mData[k] - PlaneAt(q, i, j);
      patch.mData[k] = d <= 0 || (useMask && mask.mData[k] >= 0.9f) ? 0.0f : d;
    }
  patch.ResetStatistics();
  return p->c;
}

}  // namespace

void FitAndSubtractPeakBackMask(TArray& patch, const TArray& mask, const TSpotCriteria& criteria) {
  if (!Usable(patch, mask)) return;
  const std::optional<TBackgroundPlane> p = FitPeakBackgroundPlane(patch, mask, true, criteria);
  if (!p) {
    ClearWithoutPlane(patch, mask, true);
    return;
  }
  for (long j = 0; j < patch.mHeight; ++j)
    for (long i = 0; i < patch.mWidth; ++i) {
      const long k = j * patch.mWidth + i;
      // Unlike SubtractClipped, this keeps negative differences. A pixel of mask 0.5 both takes
      // part in the fit and keeps its difference.
      patch.mData[k] = mask.mData[k] < 0.9f ? patch.mData[k] - PlaneAt(*p, i, j) : 0.0f;
    }
  patch.ResetStatistics();
}

float FitAndSubtractPeakBackZeroMask(TArray& patch, const TArray& mask, bool withOffset, const TSpotCriteria& criteria) {
  return SubtractClipped(patch, mask, withOffset, true, criteria);
}

float FitAndSubtractPeakBackZero(TArray& patch, const TArray& mask, bool withOffset, const TSpotCriteria& criteria) {
  return SubtractClipped(patch, mask, withOffset, false, criteria);
}

float FitRamp(const TArray& patch, const TArray& mask, TArray& ramp, const TSpotCriteria& criteria) {
  if (!Usable(patch, mask) || ramp.mWidth != patch.mWidth || ramp.mHeight != patch.mHeight || ramp.mIsComplex) return 0;
  const std::optional<TBackgroundPlane> p = FitPeakBackgroundPlane(patch, mask, true, criteria);
  if (!p) return 0;
  // The ramp is 0 at pixel (0, 0), so the returned c is the plane's level at that corner.
  for (long j = 0; j < patch.mHeight; ++j)
    for (long i = 0; i < patch.mWidth; ++i) ramp.mData[j * patch.mWidth + i] = p->a * float(i) + p->b * float(j);
  ramp.ResetStatistics();
  return p->c;
}

float FitAndSubtractPeakRamp(TArray& patch, const TArray& mask, const TSpotCriteria& criteria) {
  if (!Usable(patch, mask)) return 0;
  const std::optional<TBackgroundPlane> p = FitPeakBackgroundPlane(patch, mask, true, criteria);
  if (!p) return 0;
  // Same ramp as in FitRamp, removed in place: the background level c stays in the pixels, and the
  // caller gets it to remove if needed.
  for (long j = 0; j < patch.mHeight; ++j)
    for (long i = 0; i < patch.mWidth; ++i) patch.mData[j * patch.mWidth + i] -= p->a * float(i) + p->b * float(j);
  patch.ResetStatistics();
  return p->c;
}
