/*
 * Resamples an image into rows of angle and columns of radius, takes a histogram of values for
 * each radius, subtracts a background chosen from it, and separately sums pixels by whole degree.
 * The first steps share the polar buffer and depend on their order: extremes and histograms have
 * to be taken before the background is removed in place. The degree sums read the source image,
 * not the polar result.
 */
#include "peaks/AngularProjection.h"

#include "image/TImage.h"
#include "numeric/Rounding.h"
#include "numeric/TArray.h"

#include <algorithm>
#include <cmath>
#include <numbers>

TAngularProjection TestAngularProjection(const TImage& image) {
  TAngularProjection out;
  const TArray& a = *image.mData;
  const long W = a.mWidth, H = a.mHeight, R = W / 2, M = H / 8;
  // M is the number of bins; at 0 the clamp of the bin index below would have its upper limit
  // under its lower one.
  if (R < 1 || M < 1) return out;
  out.polar = std::make_unique<TImage>(R, H, nullptr, 90.0f, ImageDataType::kFloat32);
  out.polar->mName = "Polar Projection of " + image.mName;
  float* P = out.polar->Pixels();
  for (long m = 0; m < H; ++m) {
    // Row 0 looks along −90° and each row adds 180/H degrees, so the last stops one step short of
    // +90°: at +89° for H = 180.
    const double theta = double(m) * std::numbers::pi / double(H) - std::numbers::pi / 2;
    for (long l = 0; l < R; ++l)
      P[m * R + l] = a.GetPixelIntensity(static_cast<float>(double(R) + double(l) * std::cos(theta)),
                                         static_cast<float>(double(H / 2) + double(l) * std::sin(theta)));
  }
  std::vector<float> lo(static_cast<std::size_t>(R), 1e23f), hi(static_cast<std::size_t>(R), -1e23f);
  for (long l = 0; l < R; ++l)
    for (long m = 0; m < H; ++m) {
      lo[std::size_t(l)] = std::min(lo[std::size_t(l)], P[m * R + l]);
      hi[std::size_t(l)] = std::max(hi[std::size_t(l)], P[m * R + l]);
    }
  out.histograms = std::make_unique<TImage>(M, R, nullptr, 90.0f, ImageDataType::kFloat32);
  out.histograms->mName = "Histograms of " + image.mName;
  float* G = out.histograms->Pixels();
  for (long l = 0; l < R; ++l) {
    const float range = hi[std::size_t(l)] - lo[std::size_t(l)];
    // A flat radius (always the centre) has no bins; values beyond the last bin count in it.
    if (!(range > 0)) continue;
    for (long m = 0; m < H; ++m) {
      const long bin = std::clamp(static_cast<long>(P[m * R + l] / range * float(M)), 0L, M - 1);
      G[l * M + bin] += 1;
    }
  }
  for (long l = 0; l < R; ++l) {
    double N = 0;
    for (long b = 0; b < M; ++b) N += G[l * M + b];
    const float range = hi[std::size_t(l)] - lo[std::size_t(l)];
    const float low = M > 1 ? G[l * M] + G[l * M + 1] : G[l * M];
    // When the two lowest bins hold more than 60% of the samples, the background is two bin
    // widths; otherwise it is the radius's maximum, which turns the whole radius to 0. With H =
    // 80, N is 80 and the low bins need at least 49. A flat radius has N = 0 and takes the maximum
    // as well.
    const float background = numeric::near(static_cast<float>(0.6 * N)) < static_cast<long>(low)
                                 ? 2 * range / float(M)
                                 : hi[std::size_t(l)];
    for (long m = 0; m < H; ++m) P[m * R + l] = std::max(0.0f, P[m * R + l] - background);
  }
  out.polar->mIsRealSpace = false;
  out.polar->mData->ResetStatistics();
  out.histograms->mData->ResetStatistics();
  // The sums run over whole degrees −90 … +90: the +90 direction (x = 0, y > 0) has its own.
  out.sum.assign(181, 0.0f);
  // Written this way the loop covers H rows for odd heights too: H = 5 runs from −2 to 2.
  for (long y = -(H / 2); y < -(H / 2) + H; ++y)
    for (long x = 0; x < W - R; ++x) {
      const long r2 = x * x + y * y;
      // Compared as squares: pixels nearer than 4 to the origin are left out, as are those at R or
      // beyond.
      if (r2 < 16 || r2 >= R * R) continue;
      const long deg = numeric::near(static_cast<float>(std::atan2(double(y), double(x)) * 180 / std::numbers::pi));
      out.sum[std::size_t(std::clamp(deg, -90L, 90L) + 90)] += *a.GetDataHK(x, y);
    }
  return out;
}
