// Changing the number of pixels of an image while keeping what it shows: Fourier (band-limited)
// interpolation by spectral transfer, and linear or bilinear interpolation with periodic
// neighbours.

#include "app/UserMessages.h"
#include "image/TImage.h"
#include "numeric/Rounding.h"
#include "numeric/WrapIndex.h"
#include "platform/FormatText.h"

#include <cmath>
#include <string>

namespace {

// Signed frequency of storage index i of n: i up to n div 2, i − n above.
long SignedIndex(long i, long n) { return i <= n / 2 ? i : i - n; }

// The Fourier interpolation shared by the enlarging and resampling operations. The new array is
// made first, so a failed allocation leaves the image as it was. Every coefficient of the old
// spectrum that passes inBand(h, k) is written, times factor, to the same signed frequency of a
// spectrum of the new size; the inverse transform is normalised by the new pixel count, so with
// factor = new count / old count the mean value is unchanged. The result is complex only when
// the old array was.
template <typename Band>
TArray SpectralTransfer(TArray& old, long newWidth, long newHeight, float factor, Band inBand) {
  TArray spectrum(newWidth, newHeight, kComplexArray);
  const bool wasComplex = old.mIsComplex;
  old.FFT();
  for (long k = 0; k < old.mHeight; ++k)
    for (long l = 0; l < old.mWidth; ++l) {
      const long h = SignedIndex(l, old.mWidth);
      const long kk = SignedIndex(k, old.mHeight);
      if (!inBand(h, kk)) continue;
      const float* from = old.GetRealHK(l, k);
      float* to = spectrum.GetRealHK(h, kk);
      to[0] = from[0] * factor;
      to[1] = from[1] * factor;
    }
  spectrum.mStorageMode = kReciprocalSpaceStorage;
  spectrum.IFFT(wasComplex, true);
  return spectrum;
}

// near(x) of a computed pixel count; counts that are not finite or lie beyond any array an image
// can hold give −1, which every caller refuses as a size below 1.
long PixelCount(float x) {
  constexpr float kLargest = 1.0e9f;
  if (!std::isfinite(x) || std::fabs(x) > kLargest) return -1;
  return numeric::near(x);
}

constexpr auto kEveryCoefficient = [](long, long) { return true; };

void ReportSize(long width, long height) {
  PutMessage("Cannot resample the image to " + std::to_string(width) + " x " +
             std::to_string(height) + " pixels");
}

}  // namespace

bool TImage::ReSize(long newWidth, long newHeight) {
  if (newWidth < 1 || newHeight < 1) {
    ReportSize(newWidth, newHeight);
    return false;
  }
  const long w = mWidth;
  const long h = mHeight;
  if (newWidth == w && newHeight == h) return true;
  if (newWidth > w && newHeight > h && newWidth == newHeight) {
    const auto factor = static_cast<float>(newWidth) * static_cast<float>(newHeight) /
                        (static_cast<float>(w) * static_cast<float>(h));
    ReplaceData(SpectralTransfer(*mData, newWidth, newHeight, factor, kEveryCoefficient));
  } else if (!mData->ReSize(newWidth, newHeight)) {
    throw TOutOfMemory();
  }
  mWidth = newWidth;
  mHeight = newHeight;
  // A calibrated image keeps its calibrated extent.
  if (mCalibrationUnit != CalibrationUnit::kPixels) {
    mXScale = mXScale * static_cast<float>(w) / static_cast<float>(newWidth);
    mYScale = mYScale * static_cast<float>(h) / static_cast<float>(newHeight);
  }
  SetShearedObjectRect();
  mSizeChanged = true;
  return true;
}

bool TImage::Scale(float fx, float fy) {
  return ReSize(PixelCount(static_cast<float>(mWidth) * fx / 100.0f),
                PixelCount(static_cast<float>(mHeight) * fy / 100.0f));
}

bool TImage::AdjustZoom(float factor) {
  if (factor == 1.0f) return true;
  // The extent before the zoom is what the new pixels share.
  const float width = PhysicalWidth(), height = PhysicalHeight();
  if (!ReSize(PixelCount(factor * static_cast<float>(mWidth)),
              PixelCount(static_cast<float>(mHeight) * factor)))
    return false;
  SetExtent(width, height);
  return true;
}

void TImage::Oversample(int n) {
  if (n < 1) {
    PutMessage("Cannot oversample an image " + std::to_string(n) + " times");
    return;
  }
  if (n == 1) return;
  const long newWidth = n * mWidth;
  const long newHeight = mHeight < 2 ? 1 : n * mHeight;
  const float factor = mHeight < 2 ? static_cast<float>(n) : static_cast<float>(n * n);
  ReplaceData(SpectralTransfer(*mData, newWidth, newHeight, factor, kEveryCoefficient));
  mWidth = newWidth;
  mHeight = newHeight;
  mXScale /= static_cast<float>(n);
  if (newHeight > 1) mYScale /= static_cast<float>(n);
  SetShearedObjectRect();
  mSizeChanged = true;
}

bool TImage::AdjustSampling(float sampling) {
  const long newWidth = sampling > 0 ? PixelCount(PhysicalWidth() / sampling) : 0;
  const long newHeight = mHeight < 2 ? 1 : (sampling > 0 ? PixelCount(PhysicalHeight() / sampling) : 0);
  if (!(sampling > 0) || !std::isfinite(sampling) || newWidth < 1 || newHeight < 1) {
    PutMessage("Cannot resample the image to a sampling of " +
               platform::FormatText("%f", static_cast<double>(sampling)) + " per pixel");
    return false;
  }
  const long halfWidth = newWidth / 2;
  const long halfHeight = newHeight / 2;
  const float factor = (static_cast<float>(newWidth) / static_cast<float>(mWidth)) *
                       (static_cast<float>(newHeight) / static_cast<float>(mHeight));
  // Coefficients outside the new band are dropped: a reduction low-pass filters the image.
  const auto inBand = [halfWidth, halfHeight](long h, long k) {
    return -halfWidth < h && h <= halfWidth && -halfHeight < k && k <= halfHeight;
  };
  try {
    ReplaceData(SpectralTransfer(*mData, newWidth, newHeight, factor, inBand));
  } catch (const TOutOfMemory&) {
    PutMessage("Unable to allocate space for the new image");
    return false;
  }
  mWidth = newWidth;
  mHeight = newHeight;
  mXScale = sampling;
  if (newHeight > 1) mYScale = sampling;
  SetShearedObjectRect();
  mSizeChanged = true;
  return true;
}

bool TImage::AdjustSampling() {
  const double sx = mXScale;
  const double sy = mYScale;
  if (std::fabs((sx - sy) / sx) < 0.01) return true;
  if (!(sx > 0) || !(sy > 0)) {
    PutMessage("The image has no sampling to make equal in x and y");
    return false;
  }
  const bool alongY = sx > sy;  // x is the coarser axis: the rows are resampled
  const long count = alongY ? 2 * (PixelCount(PhysicalHeight() / static_cast<float>(sx)) / 2)
                            : 2 * (PixelCount(PhysicalWidth() / static_cast<float>(sy)) / 2);
  if (count < 2) {
    PutMessage("Equal sampling in x and y would leave the image without pixels");
    return false;
  }
  const TArray& old = *mData;
  const long parts = old.mIsComplex ? 2 : 1;
  const long newWidth = alongY ? mWidth : count;
  const long newHeight = alongY ? count : mHeight;
  TArray resampled(newWidth, newHeight, old.mIsComplex ? kComplexArray : kRealArray);
  resampled.mStorageMode = old.mStorageMode;
  const double step = alongY ? sx / sy : sy / sx;
  const long oldCount = alongY ? mHeight : mWidth;
  for (long k = 0; k < count; ++k) {
    const double q = static_cast<double>(k) * step;
    const long i0 = numeric::WrapIndex(static_cast<long>(q), oldCount);
    const long i1 = (i0 + 1) % oldCount;
    const auto f = static_cast<float>(q - std::trunc(q));
    // Line k of the new array from lines i0 and i1 of the old, along the resampled axis.
    const long others = alongY ? mWidth : mHeight;
    for (long j = 0; j < others; ++j)
      for (long p = 0; p < parts; ++p) {
        const auto at = [&](long line) {
          return old.mData[(alongY ? j + line * mWidth : line + j * mWidth) * parts + p];
        };
        const long target = alongY ? j + k * newWidth : k + j * newWidth;
        resampled.mData[target * parts + p] = (1 - f) * at(i0) + f * at(i1);
      }
  }
  if (alongY)
    mYScale = mXScale;
  else
    mXScale = mYScale;
  ReplaceData(std::move(resampled));
  mWidth = newWidth;
  mHeight = newHeight;
  SetShearedObjectRect();
  mSizeChanged = true;
  return true;
}

bool TImage::AdjustSamplingToEqualXY() { return AdjustSampling(); }
