#include "peaks/PeakBackground.h"

#include <cmath>
#include <vector>

#include "peaks/DiffractionSpotCriteria.h"
#include "numeric/TArray.h"

namespace {

// One weighted least-squares plane through the masked pixels, in double precision.
std::optional<TBackgroundPlane> WeightedBackgroundPlane(const TArray& image, const TArray& mask,
                                                        const std::vector<double>* weights) {
  double S = 0, Sx = 0, Sy = 0, Sxx = 0, Sxy = 0, Syy = 0, Sv = 0, Sxv = 0, Syv = 0;
  long used = 0;
  for (long j = 0; j < image.mHeight; ++j)
    for (long i = 0; i < image.mWidth; ++i) {
      const long n = j * image.mWidth + i;
      if (!(mask.mData[n] > 0.001f)) continue;
      const double w = weights ? (*weights)[std::size_t(n)] : 1.0;
      const double x = double(i), y = double(j), v = image.mData[n];
      S += w, Sx += w * x, Sy += w * y, Sxx += w * x * x, Sxy += w * x * y, Syy += w * y * y;
      Sv += w * v, Sxv += w * x * v, Syv += w * y * v;
      if (w > 0) ++used;
    }
  if (used < 3) return std::nullopt;
  // Cramer's rule on [[Sxx Sxy Sx] [Sxy Syy Sy] [Sx Sy S]]·(a b c) = (Sxv Syv Sv).
  const auto det3 = [](double a, double b, double c, double d, double e, double f, double g, double h, double k) {
    return a * (e * k - f * h) - b * (d * k - f * g) + c * (d * h - e * g);
  };
  const double D = det3(Sxx, Sxy, Sx, Sxy, Syy, Sy, Sx, Sy, S);
  if (!(std::fabs(D) > 1e-12 * (1 + S * S * S))) return std::nullopt;
  TBackgroundPlane p;
  p.a = float(det3(Sxv, Sxy, Sx, Syv, Syy, Sy, Sv, Sy, S) / D);
  p.b = float(det3(Sxx, Sxv, Sx, Sxy, Syv, Sy, Sx, Sv, S) / D);
  p.c = float(det3(Sxx, Sxy, Sxv, Sxy, Syy, Syv, Sx, Sy, Sv) / D);
  return p;
}

bool SameElementCount(const TArray& image, const TArray& mask) {
  return !image.mIsComplex && !mask.mIsComplex && image.mWidth == mask.mWidth && image.mHeight == mask.mHeight &&
         image.mData && mask.mData;
}

}  // namespace

std::optional<TBackgroundPlane> FitPeakBackgroundPlane(const TArray& image, const TArray& mask, bool robust) {
  if (!SameElementCount(image, mask)) return std::nullopt;
  std::optional<TBackgroundPlane> plane = WeightedBackgroundPlane(image, mask, nullptr);
  if (!plane || !robust || (plane->a == 0 && plane->b == 0)) return plane;
  // Tukey biweights on the residuals scaled by their weighted mean magnitude, so that a spot
  // reaching into the background pixels does not tilt the plane.
  std::vector<double> w(std::size_t(image.mCount), 1.0);
  for (int pass = 0; pass < gNumbBiwt; ++pass) {
    double sum = 0, weight = 0;
    std::vector<double> r(std::size_t(image.mCount), 0.0);
    for (long j = 0; j < image.mHeight; ++j)
      for (long i = 0; i < image.mWidth; ++i) {
        const long n = j * image.mWidth + i;
        if (!(mask.mData[n] > 0.001f)) continue;
        r[std::size_t(n)] = std::fabs(image.mData[n] - (plane->a * float(i) + plane->b * float(j) + plane->c));
        sum += w[std::size_t(n)] * r[std::size_t(n)];
        weight += w[std::size_t(n)];
      }
    const double scale = weight > 0 ? sum / weight : 0;
    if (!(scale > 0)) break;  // an exact plane
    for (long n = 0; n < image.mCount; ++n) {
      const double q = r[std::size_t(n)] / scale;
      const double t = q * q * gBtune2;
      w[std::size_t(n)] = t < 1 ? (1 - t) * (1 - t) : 0.0;
    }
    const std::optional<TBackgroundPlane> next = WeightedBackgroundPlane(image, mask, &w);
    if (!next) break;
    plane = next;
  }
  return plane;
}

bool FitAndSubtractPeakBackground(TArray& image, const TArray& mask) {
  if (!SameElementCount(image, mask)) return false;
  for (long n = 0; n < image.mCount; ++n)
    if (image.mData[n] > gPeakIsSaturated) return false;
  if (const auto p = FitPeakBackgroundPlane(image, mask))
    for (long j = 0; j < image.mHeight; ++j)
      for (long i = 0; i < image.mWidth; ++i) image.mData[j * image.mWidth + i] -= p->a * float(i) + p->b * float(j) + p->c;
  image.ResetStatistics();
  return true;
}

void FitAndSubtractPeakBackMask(TArray& image, const TArray& mask) {
  if (!SameElementCount(image, mask)) return;
  const TBackgroundPlane p = FitPeakBackgroundPlane(image, mask, false).value_or(TBackgroundPlane{});
  for (long j = 0; j < image.mHeight; ++j)
    for (long i = 0; i < image.mWidth; ++i) {
      const long n = j * image.mWidth + i;
      image.mData[n] = mask.mData[n] < 0.9f ? image.mData[n] - (p.a * float(i) + p.b * float(j) + p.c) : 0.0f;
    }
  image.ResetStatistics();
}

namespace {

float SubtractPlaneClipped(TArray& image, const TArray& mask, bool withOffset, bool zeroMasked) {
  if (!SameElementCount(image, mask)) return 0;
  const TBackgroundPlane p = FitPeakBackgroundPlane(image, mask).value_or(TBackgroundPlane{});
  const float c = withOffset ? p.c : 0.0f;
  for (long j = 0; j < image.mHeight; ++j)
    for (long i = 0; i < image.mWidth; ++i) {
      const long n = j * image.mWidth + i;
      const float d = image.mData[n] - (p.a * float(i) + p.b * float(j) + c);
      const bool keep = zeroMasked ? d > 0 && mask.mData[n] < 0.9f : d >= 0;
      image.mData[n] = keep ? d : 0.0f;
    }
  image.ResetStatistics();
  return p.c;
}

}  // namespace

float FitAndSubtractPeakBackZeroMask(TArray& image, const TArray& mask, bool withOffset) {
  return SubtractPlaneClipped(image, mask, withOffset, true);
}

float FitAndSubtractPeakBackZero(TArray& image, const TArray& mask, bool withOffset) {
  return SubtractPlaneClipped(image, mask, withOffset, false);
}
