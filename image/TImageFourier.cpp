// Fourier transform, inverse and power spectrum of an image, and the radial Fourier filters.

#include "app/UserMessages.h"
#include "image/ImageTransforms.h"
#include "image/TImage.h"

#include <cmath>
#include <numbers>

// Call this once after each successful TransformForward, when mData already holds the spectrum:
// mIsComplex is copied from the array, and a second call would turn mGamma back.
void TImage::SetForwardTransformState() {
  mIsRealSpace = false;
  // An angle of 120 becomes 60, and the same step in SetInverseTransformState makes it 120 again.
  mGamma = 180.0f - mGamma;  // the reciprocal cell angle
  mLogDisplay = true;
  mData->ResetStatistics();
  mFixedLimits = false;
  mIsComplex = mData->mIsComplex;
  mContrast = 1.0f;
  mBrightness = 0.5f;
  UpdateTransformedCalibration();
}

void TImage::SetInverseTransformState() {
  mGamma = 180.0f - mGamma;
  mLogDisplay = false;
  mIsComplex = mData->mIsComplex;
  UpdateTransformedCalibration();
  mFixedLimits = false;
  mIsRealSpace = true;
  mData->ResetStatistics();
  mContrast = 1.0f;
  mBrightness = 0.5f;
}

// ---- Fourier transform and power spectrum --------------------------------------------------------

std::unique_ptr<TImage> TImage::FourierTransform() const {
  auto t = std::make_unique<TImage>(this, nullptr);
  // Remembers that the source was real, so that InverseFourierTransform can later drop the
  // imaginary parts.
  t->mInverseIsReal = t->mTransformOfReal = mIsRealSpace && !mIsComplex;
  t->mComplexDisplay = ComplexDisplay::kIntensity;
  if (!TransformForward(*t->mData)) return nullptr;
  t->SetForwardTransformState();
  return t;
}

std::unique_ptr<TImage> TImage::InverseFourierTransform() const {
  auto t = std::make_unique<TImage>(this, nullptr);
  t->mTransformOfReal = false;
  // The transform of a real image gives back a real one; any other keeps its imaginary parts.
  if (!TransformBack(*t->mData, !mInverseIsReal)) return nullptr;
  t->SetInverseTransformState();
  t->mComplexDisplay = ComplexDisplay::kIntensity;
  return t;
}

// The state is set by hand here because SetForwardTransformState would mark the result as
// reciprocal space.
std::unique_ptr<TImage> TImage::PowerSpectrum() const {
  auto t = std::make_unique<TImage>(this, nullptr);
  TArray& a = *t->mData;
  if (!TransformForward(a)) return nullptr;
  a.ConvertToRealSpaceStorage();
  a.Intensity(false);
  a.mStorageMode = kRealSpaceStorage;
  a.ResetStatistics();
  // A power spectrum counts as an ordinary real image for every operation that demands one.
  t->mIsRealSpace = true;
  t->mLogDisplay = true;
  t->mIsComplex = false;
  t->UpdateTransformedCalibration();
  return t;
}

// ---- Radial Fourier filters ----------------------------------------------------------------------

namespace {

// Multiplies every element of the spectrum by factor(|g|²) [squared reciprocal units], |g| taken
// through the spectrum's metric (on an oblique image the axes a* and b* meet at γ*). A
// real-space image is transformed forward first and back afterwards. Every stored element is
// visited once, whatever the parity of the sizes.
template <typename Factor>
void FilterSpectrum(TImage& image, bool keepMean, Factor factor) {
  TArray& a = *image.mData;
  if (a.IsEmpty()) return;
  // Noted before the transform, because TransformBack needs to know whether the original image had
  // imaginary parts to keep.
  const bool wasComplex = a.mIsComplex;
  const bool transform = image.mIsRealSpace;
  const TReciprocalCell2D<double> metric = SpectrumMetric(image);
  if (transform) {
    image.mComplexDisplay = ComplexDisplay::kIntensity;
    image.mInverseIsReal = image.mTransformOfReal = !image.mIsComplex;
    if (!TransformForward(a)) return;
    image.SetForwardTransformState();
  }
  TArray& s = *image.mData;
  const long parts = s.mIsComplex ? 2 : 1;
  const long origin = OriginElement(s) * parts;
  // The zero-frequency element carries the mean. It is saved before the loop because a high-pass
  // factor can clear it.
  const float saved[2] = {s.mData[origin], parts == 2 ? s.mData[origin + 1] : 0.0f};
  for (long y = 0; y < s.mHeight; ++y) {
    const auto k = static_cast<double>(SignedFrequency(y, s.mHeight, s.mStorageMode));
    for (long x = 0; x < s.mWidth; ++x) {
      const auto h = static_cast<double>(SignedFrequency(x, s.mWidth, s.mStorageMode));
      const float f = factor(static_cast<float>(metric.G2(h, k)));
      if (f == 1.0f) continue;
      float* e = s.mData + (x + y * s.mWidth) * parts;
      // Zero is stored rather than multiplied in, since an infinite or NaN value times 0 would
      // stay NaN.
      for (long q = 0; q < parts; ++q) e[q] = f == 0.0f ? 0.0f : e[q] * f;
    }
  }
  if (keepMean) {
    s.mData[origin] = saved[0];
    if (parts == 2) s.mData[origin + 1] = saved[1];
  }
  s.ResetStatistics();
  // An image that came in as a spectrum is filtered in place and stays a spectrum.
  if (!transform) return;
  image.mTransformOfReal = false;
  if (!TransformBack(s, wasComplex)) return;
  image.SetInverseTransformState();
  image.mComplexDisplay = ComplexDisplay::kModulus;
}

}  // namespace

// A spectrum already has reciprocal scales and angle. For a real-space image they are derived: 256
// pixels of scale 0.5 at 90 degrees give a* = 1 / (256 * 0.5) = 0.0078125. The cosine changes sign
// because the reciprocal angle is 180 degrees minus mGamma.
TReciprocalCell2D<double> SpectrumMetric(const TImage& image) {
  if (!image.mIsRealSpace) return {image.mXScale, image.mYScale, CellAngleCosine(image.mGamma)};
  const double sine = CellAngleSine(image.mGamma);
  return {1.0 / (static_cast<double>(image.mWidth) * image.mXScale * sine),
          1.0 / (static_cast<double>(image.mHeight) * image.mYScale * sine), -CellAngleCosine(image.mGamma)};
}

void TImage::AnnularLowPassFilter(float radius, short edge) {
  // The edge is four steps of a* per unit, used in all directions. With a* = 0.01, edge 2 and
  // radius 0.25, t is 0.08: the factor is 1 up to 0.25, the cosine argument reaches pi/4 at 0.29
  // and pi/2 at 0.33, and beyond that the factor is 0.
  const auto t = static_cast<float>(4.0 * edge * SpectrumMetric(*this).aStar);
  const float r2 = radius * radius;
  const float outer2 = (radius + t) * (radius + t);
  FilterSpectrum(*this, false, [=](float d2) {
    if (d2 <= r2) return 1.0f;
    // Testing edge first keeps a zero t out of the division below.
    if (edge <= 0 || d2 > outer2) return 0.0f;
    return CosSquared(std::numbers::pi_v<float> * (std::sqrt(d2) - radius) / (2 * t));
  });
}

void TImage::AnnularHighPassFilter(float radius, short edge, bool keepMean) {
  const auto t = static_cast<float>(4.0 * edge * SpectrumMetric(*this).aStar);
  const float r2 = radius * radius;
  const float inner = radius - t;
  FilterSpectrum(*this, keepMean, [=](float d2) {
    if (d2 >= r2) return 1.0f;
    // When the edge is wider than the radius, inner is negative and its square would wrongly act
    // as a limit. Radius 0.05 with t 0.08 gives inner -0.03, so no element is cleared here and the
    // origin is only damped.
    if (edge <= 0 || (inner > 0 && d2 < inner * inner)) return 0.0f;
    return CosSquared(std::numbers::pi_v<float> * (radius - std::sqrt(d2)) / (2 * t));
  });
}

// Both limits belong to the ring and its edges are sharp. An inner radius of 0 lets the mean
// through even without keepMean.
void TImage::AnnularLowHighPassFilter(float inner, float outer, bool keepMean) {
  const float a2 = inner * inner;
  const float b2 = outer * outer;
  FilterSpectrum(*this, keepMean, [=](float d2) { return d2 < a2 || d2 > b2 ? 0.0f : 1.0f; });
}

void TImage::GaussianLowPassFilter(float width) {
  // A zero width would give 0/0, a NaN, at the origin.
  if (width == 0 || !std::isfinite(width)) {
    PutMessage("The width of a Gaussian filter must be a number other than 0");
    return;
  }
  const float s2 = width * width;
  // The factor falls to 1/e, about 0.37, where |g| equals width; the sign of width drops out in
  // the square.
  FilterSpectrum(*this, false, [=](float d2) { return std::exp(-d2 / s2); });
}

void TImage::GaussianHighPassFilter(float width, bool keepMean) {
  if (width == 0 || !std::isfinite(width)) {
    PutMessage("The width of a Gaussian filter must be a number other than 0");
    return;
  }
  // Double precision keeps the small factors near the origin: for d2 / s2 = 1e-9 a
  // single-precision exponential rounds to 1 and the factor would be 0.
  const double s2 = static_cast<double>(width) * width;
  FilterSpectrum(*this, keepMean,
                 [=](float d2) { return static_cast<float>(1.0 - std::exp(-static_cast<double>(d2) / s2)); });
}
