// Detector sums, radial bins and the source blur.

#include "multislice/STEMDetectors.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "numeric/TArray.h"
#include "numeric/TArray3D.h"
#include "numeric/VectorKernels.h"
#include "multislice/STEMProbe.h"

// Prepares two independent views of the same pixels: runs holds the annulus between the two angles
// as half-open index ranges, for fast sums, and bin holds the ring number of each pixel, for
// radial profiles. Both use the wave's own storage order, so nothing needs to be reordered later.
TSTEMDetector MakeSTEMDetector(const TProbeGridMetric& metric, double wavelength, double innerMrad, double outerMrad,
                               int bins, double binStep) {
  TSTEMDetector d;
  d.width = metric.nx;
  d.height = metric.ny;
  d.bins = std::max(0, bins);
  // The default ring width is one frequency step along x: an extent of 20 Å gives 0.05 per Å.
  d.binStep = binStep > 0 ? binStep : 1.0 / metric.extentX;
  // Angles become spatial frequencies as tan(θ)/λ: 50 mrad at 0.025 Å is about 2.0 per Å. Both
  // limits belong to the detector.
  const double kin = std::tan(innerMrad * 0.001) / wavelength, kout = std::tan(outerMrad * 0.001) / wavelength;
  const double kin2 = kin * kin, kout2 = kout * kout;
  d.bin.assign(std::size_t(d.width * d.height), -1);
  for (long r = 0; r < d.height; ++r)
    for (long c = 0; c < d.width; ++c) {
      const double g2 = metric.G2(TProbeGridMetric::Frequency(c, d.width), TProbeGridMetric::Frequency(r, d.height));
      const std::int32_t index = std::int32_t(r * d.width + c);
      if (kin2 <= g2 && g2 <= kout2) {
        // Indices rise through the loops, so runs come out ascending and disjoint, and one may
        // continue from a row's end into the next row. Pixels 5, 6, 7 and 9 give [5, 8) and [9,
        // 10). PropagateAndSum depends on this order.
        if (!d.runs.empty() && d.runs.back().second == index)
          ++d.runs.back().second;
        else
          d.runs.emplace_back(index, index + 1);
      }
      // Rounds to the nearest ring, so ring 0 is only half a step wide: with a step of 0.05, a
      // frequency of 0.12 falls into ring 2.
      const long b = long(std::sqrt(g2) / d.binStep + 0.5);
      // Pixels beyond the last ring keep -1, which AddBins skips.
      if (b < d.bins) d.bin[std::size_t(index)] = std::int32_t(b);
    }
  return d;
}

namespace {

// Σ (re² + im²) of count complex values, in double precision (each square exact).
double StemSumOfSquares(const float* w, long count) {
  long i = 0;
  double sum = 0;
#ifdef __SSE2__
  __m128d low = _mm_setzero_pd(), high = _mm_setzero_pd();
  // Each pass takes two complex values and widens them to double before squaring; low collects the
  // first value of each pair and high the second.
  for (; i + 2 <= count; i += 2) {
    const __m128 v = _mm_loadu_ps(w + 2 * i);
    const __m128d first = _mm_cvtps_pd(v), second = _mm_cvtps_pd(_mm_movehl_ps(v, v));
    low = _mm_add_pd(low, _mm_mul_pd(first, first));
    high = _mm_add_pd(high, _mm_mul_pd(second, second));
  }
  double lanes[4];
  _mm_storeu_pd(lanes, low);
  _mm_storeu_pd(lanes + 2, high);
  sum = (lanes[0] + lanes[1]) + (lanes[2] + lanes[3]);
#endif
  // Handles the odd value left over, or the whole range when SSE2 is not available.
  for (; i < count; ++i) {
    const double re = w[2 * i], im = w[2 * i + 1];
    sum += re * re + im * im;
  }
  return sum;
}

}  // namespace

double TSTEMDetector::Sum(const TArray& wave, double scale) const {
  // A wave of another grid has none of the detector's pixels.
  if (!wave.mIsComplex || wave.mData == nullptr || wave.mCount != width * height) return 0;
  const float* w = wave.mData;
  double sum = 0;
  // Runs count complex values, while the data are interleaved floats, hence the factor 2.
  for (const auto& [first, end] : runs) sum += StemSumOfSquares(w + 2 * long(first), long(end) - long(first));
  return sum * scale;
}

// Gives the effect of wave *= propagator followed by Sum in a single pass. The whole wave is
// multiplied in place, not just the detector's pixels, so the caller can go on with it.
double TSTEMDetector::PropagateAndSum(TArray& wave, const TArray& propagator, double scale) const {
  const long count = wave.mCount;
  // Arrays that do not match this grid take the general path, where Sum returns 0 for a wave of
  // another size.
  if (!wave.mIsComplex || !propagator.mIsComplex || propagator.mCount != count || count != width * height) {
    wave *= propagator;
    return Sum(wave, scale);
  }
  float* w = wave.mData;
  const float* p = propagator.mData;
  // Each run is summed while the product just written is still in the nearest cache.
  double sum = 0;
  // Everything before this index is already multiplied. Each pixel must be multiplied exactly
  // once: with the run [5, 8) on 16 pixels the pieces are [0, 5), [5, 8) and [8, 16).
  long at = 0;
  for (const auto& [first, end] : runs) {
    CVectorCVectorMultiply(w + 2 * at, p + 2 * at, w + 2 * at, long(first) - at);
    CVectorCVectorMultiply(w + 2 * long(first), p + 2 * long(first), w + 2 * long(first), long(end) - long(first));
    sum += StemSumOfSquares(w + 2 * long(first), long(end) - long(first));
    at = end;
  }
  // The rest after the last run; with an empty detector this is the whole wave.
  CVectorCVectorMultiply(w + 2 * at, p + 2 * at, w + 2 * at, count - at);
  return sum * scale;
}

// Adds to what out already holds, so contributions of several waves can be accumulated; the caller
// clears it first. It needs room for bins values, and the wave must be complex and on this
// detector's grid.
void TSTEMDetector::AddBins(const TArray& wave, double scale, double* out) const {
  const float* w = wave.mData;
  const long n = width * height;
  for (long p = 0; p < n; ++p) {
    const std::int32_t b = bin[std::size_t(p)];
    if (b < 0) continue;
    const double re = w[2 * p], im = w[2 * p + 1];
    out[b] += (re * re + im * im) * scale;
  }
}

// The pixels stay in the order of the transformed wave, which the storage mode records.
TArray TSTEMDetector::Mask() const {
  TArray mask(width, height, kRealArray);
  for (const auto& [first, end] : runs) std::fill(mask.mData + first, mask.mData + end, 1.0f);
  mask.mStorageMode = kReciprocalSpaceStorage;
  return mask;
}

// Mask values act as weights, so a pixel of 0.5 counts half. Arrays of different size give 0.
float STEMDetectorIntensity(const TArray& wave, const TArray& mask) {
  if (wave.mCount != mask.mCount || !wave.mData || !mask.mData) return 0;
  double sum = 0;
  for (long p = 0; p < wave.mCount; ++p) {
    if (mask.mData[p] == 0) continue;
    const double re = wave.mData[2 * p], im = wave.mIsComplex ? wave.mData[2 * p + 1] : 0.0;
    sum += (re * re + im * im) * mask.mData[p];
  }
  return float(sum);
}

// Writes one radial profile into the volume, along z at the probe position (x, y). The transform
// is done on a copy, as the wave is still the caller's.
void STEMDetectorIntensity3D(TArray3D& volume, long x, long y, const TArray& wave) {
  TArray w(wave);
  w.FFT();
  w.Intensity(false);
  const long width = w.mWidth, height = w.mHeight, h = std::min(width, height) / 2, nz = volume.mNz;
  if (nz < 1 || x < 0 || y < 0 || x >= volume.mNx || y >= volume.mNy) return;
  // The nz planes span half the shorter side: for 256 × 256 pixels and 64 planes each ring is 2
  // pixels wide, and a distance of 5 pixels goes to ring 3.
  const double u = double(h) / double(nz);
  std::vector<double> rings(std::size_t(h), 0.0);
  for (long r = 0; r < height; ++r)
    for (long c = 0; c < width; ++c) {
      // Distance from the zero frequency once the transform is centred on (width/2, height/2).
      const double dx = double(TProbeGridMetric::Frequency(c, width)), dy = double(TProbeGridMetric::Frequency(r, height));
      const long k = long(std::hypot(dx, dy) / u + 0.5);
      // Keeps the index inside rings; the corners of the grid can lie farther out.
      if (k < h) rings[std::size_t(k)] += w.mData[r * width + c];
    }
  // In a complex volume only the real parts are written.
  const long stride = volume.mIsComplex ? 2 : 1;
  for (long k = 0; k < nz && k < h; ++k)
    volume.mData[stride * (k * volume.mNx * volume.mNy + y * volume.mNx + x)] =
        float(rings[std::size_t(k)] / (double(width) * double(height)));
}

namespace {

// The unnormalised source kernel, its centre at (0, 0) with wrapped offsets.
TArray StemSourceKernel(long width, long height, double dx, double dy, double angleDegrees, double w) {
  TArray kernel(width, height, kRealArray);
  const double a = angleDegrees * std::numbers::pi / 180.0, ca = std::cos(a), sa = std::sin(a);
  // Makes w the full width at half maximum: at a distance of w/2 the exponent is -ln 2, which
  // gives 0.5.
  const double f = 4 * std::log(2.0) / (w * w);
  for (long r = 0; r < height; ++r)
    for (long c = 0; c < width; ++c) {
      // Columns past the middle stand for negative offsets: of 8 columns, 0 to 4 stay and 5 to 7
      // become -3 to -1. With its centre at pixel 0 the kernel blurs without shifting the image.
      const double cc = double(c > width / 2 ? c - width : c), rr = double(r > height / 2 ? r - height : r);
      // Rows step along an axis at the given angle, so they also move in x: at 120°, two rows of 1
      // Å lead to x = -1 and y = 1.73.
      const double x = cc * dx + rr * dy * ca, y = rr * dy * sa;
      const double t = (x * x + y * y) * f;
      // Cuts the tail off at about three times w, where the value is near 1e-11.
      if (t < 25) kernel.mData[r * width + c] = float(std::exp(-t));
    }
  return kernel;
}

}  // namespace

// Blurs by a product of transforms, so the convolution is cyclic: intensity leaving one edge
// enters at the opposite one, as suits a periodic cell. A source size of zero, a negative one or
// NaN leaves the image alone.
void ApplySTEMPointSpreadFunction(TArray& image, double dx, double dy, double angleDegrees, double sourceSize) {
  if (!(sourceSize > 0) || image.mCount == 0) return;
  TArray kernel = StemSourceKernel(image.mWidth, image.mHeight, dx, dy, angleDegrees, sourceSize);
  // The sum must be taken before the kernel is overwritten by its transform.
  const double sum = kernel.Sum();
  if (!(sum > 0)) return;
  const bool wasComplex = image.mIsComplex;
  image.MakeComplex();
  kernel.MakeComplex();
  image.FFT();
  kernel.FFT();
  image *= kernel;
  image.IFFT(wasComplex, true);
  image.mStorageMode = kRealSpaceStorage;
  // Scales the kernel's weights to a total of 1, so the blur redistributes intensity instead of
  // adding to it.
  image *= float(1.0 / sum);
  image.ResetStatistics();
}

// The same kernel on a rectangular grid, scaled to a sum of 1, with its centre at pixel (0, 0) and
// not in the middle of the array.
TArray STEMPointSpreadFunction(long width, long height, double dx, double dy, double sourceSize) {
  TArray kernel = StemSourceKernel(width, height, dx, dy, 90.0, sourceSize);
  const double sum = kernel.Sum();
  if (sum > 0) kernel *= float(1.0 / sum);
  kernel.ResetStatistics();
  return kernel;
}
