// Detector sums, radial bins and the source blur.

#include "simulation/STEMDetectors.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "numeric/TArray.h"
#include "numeric/TArray3D.h"
#include "simulation/STEMProbe.h"

// Settles the geometry once: which pixels lie between the two angles, and which radial bin each
// pixel falls in. Sum and AddBins then only follow these lists.
TSTEMDetector MakeSTEMDetector(const TProbeGridMetric& metric, double wavelength, double innerMrad, double outerMrad,
                               int bins, double binStep) {
  TSTEMDetector d;
  d.width = metric.nx;
  d.height = metric.ny;
  d.bins = std::max(0, bins);
  // Without a given step, a bin is as wide as 1 / extentX.
  d.binStep = binStep > 0 ? binStep : 1.0 / metric.extentX;
  const double kin = std::tan(innerMrad * 0.001) / wavelength, kout = std::tan(outerMrad * 0.001) / wavelength;
  const double kin2 = kin * kin, kout2 = kout * kout;
  // -1 stands for "in no bin" and stays for pixels beyond the last one; AddBins skips them.
  d.bin.assign(std::size_t(d.width * d.height), -1);
  for (long r = 0; r < d.height; ++r)
    for (long c = 0; c < d.width; ++c) {
      const double g2 = metric.G2(TProbeGridMetric::Frequency(c, d.width), TProbeGridMetric::Frequency(r, d.height));
      const std::int32_t index = std::int32_t(r * d.width + c);
      // Both limits belong to the detector, so a pixel exactly on the edge shared by two detectors
      // counts in each.
      if (kin2 <= g2 && g2 <= kout2) d.pixels.push_back(index);
      // Rounds to the nearest bin: 2.4 steps fall in bin 2, 2.6 in bin 3, and bin 0 reaches only
      // half a step out.
      const long b = long(std::sqrt(g2) / d.binStep + 0.5);
      if (b < d.bins) d.bin[std::size_t(index)] = std::int32_t(b);
    }
  return d;
}

// The wave must be complex and on the detector's grid, with its frequencies in the same order as
// the pixel list.
double TSTEMDetector::Sum(const TArray& wave, double scale) const {
  const float* w = wave.mData;
  double sum = 0;
  for (std::int32_t p : pixels) {
    const double re = w[2 * p], im = w[2 * p + 1];
    sum += re * re + im * im;
  }
  return sum * scale;
}

// Adds to what out already holds, so the caller clears it first and provides at least bins
// entries.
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

TArray TSTEMDetector::Mask() const {
  TArray mask(width, height, kRealArray);
  for (std::int32_t p : pixels) mask.mData[p] = 1.0f;
  mask.mStorageMode = kReciprocalSpaceStorage;
  return mask;
}

// The mask is a weight, not just a switch: 0.5 counts a pixel by half. Arrays of different size or
// without data give 0.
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

void STEMDetectorIntensity3D(TArray3D& volume, long x, long y, const TArray& wave) {
  // The transform works on a copy; the caller's wave stays as it was.
  TArray w(wave);
  w.FFT();
  w.Intensity(false);
  const long width = w.mWidth, height = w.mHeight, h = std::min(width, height) / 2, nz = volume.mNz;
  if (nz < 1 || x < 0 || y < 0 || x >= volume.mNx || y >= volume.mNy) return;
  // Ring width in pixels: 256 x 256 with 64 layers gives h = 128 and u = 2, so a pixel at distance
  // 5 goes to ring 3.
  const double u = double(h) / double(nz);
  std::vector<double> rings(std::size_t(h), 0.0);
  for (long r = 0; r < height; ++r)
    for (long c = 0; c < width; ++c) {
      // Distance from the zero frequency once the transform is centred on (width/2, height/2).
      const double dx = double(TProbeGridMetric::Frequency(c, width)), dy = double(TProbeGridMetric::Frequency(r, height));
      const long k = long(std::hypot(dx, dy) / u + 0.5);
      if (k < h) rings[std::size_t(k)] += w.mData[r * width + c];
    }
  // A complex volume holds two floats per voxel, and only the real one is written.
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
  // Makes the kernel fall to one half at distance w / 2, so w is the full width at half maximum.
  const double f = 4 * std::log(2.0) / (w * w);
  for (long r = 0; r < height; ++r)
    for (long c = 0; c < width; ++c) {
      // Offsets wrap past the middle: with width 8, column 4 stays 4 and column 5 becomes -3.
      const double cc = double(c > width / 2 ? c - width : c), rr = double(r > height / 2 ? r - height : r);
      const double x = cc * dx + rr * dy * ca, y = rr * dy * sa;
      const double t = (x * x + y * y) * f;
      // Further out the value is below 1.4e-11 and is not computed.
      if (t < 25) kernel.mData[r * width + c] = float(std::exp(-t));
    }
  return kernel;
}

}  // namespace

void ApplySTEMPointSpreadFunction(TArray& image, double dx, double dy, double angleDegrees, double sourceSize) {
  if (!(sourceSize > 0) || image.mCount == 0) return;
  TArray kernel = StemSourceKernel(image.mWidth, image.mHeight, dx, dy, angleDegrees, sourceSize);
  // Taken before the transform overwrites the kernel; dividing by it later keeps the image's
  // total.
  const double sum = kernel.Sum();
  if (!(sum > 0)) return;
  const bool wasComplex = image.mIsComplex;
  image.MakeComplex();
  kernel.MakeComplex();
  image.FFT();
  kernel.FFT();
  // A product of transforms is a cyclic convolution, so the blur wraps round the edges; the
  // kernel's centre at (0, 0) keeps the image from shifting.
  image *= kernel;
  image.IFFT(wasComplex, true);
  image.mStorageMode = kRealSpaceStorage;
  image *= float(1.0 / sum);
  image.ResetStatistics();
}

TArray STEMPointSpreadFunction(long width, long height, double dx, double dy, double sourceSize) {
  // At 90 degrees the rows stand square to the columns. The peak stays at pixel (0, 0), not in the
  // middle.
  TArray kernel = StemSourceKernel(width, height, dx, dy, 90.0, sourceSize);
  const double sum = kernel.Sum();
  if (sum > 0) kernel *= float(1.0 / sum);
  kernel.ResetStatistics();
  return kernel;
}
