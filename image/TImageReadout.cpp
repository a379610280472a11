// Pixel values at a position, averaged over a small disk. Transforms are addressed by their
// displayed position: the centre of the display is the zero frequency.

#include "image/TImage.h"
#include "numeric/Rounding.h"
#include "numeric/WrapIndex.h"

#include <cmath>
#include <limits>

namespace {

struct TElement {
  float re = 0;
  float im = 0;
};

// Element (x, y) of the array as stored; positions outside a real-space image read as 0, and
// a transform's positions wrap.
TElement ElementAt(const TArray& a, long x, long y, bool wrap) {
  if (wrap) {
    x = numeric::WrapIndex(x, a.mWidth);
    y = numeric::WrapIndex(y, a.mHeight);
  } else if (x < 0 || y < 0 || x >= a.mWidth || y >= a.mHeight) {
    return {};
  }
  const long i = x + y * a.mWidth;
  if (a.mIsComplex) return {a.mData[2 * i], a.mData[2 * i + 1]};
  return {a.mData[i], 0};
}

}  // namespace

template <typename Sample>
float TImage::DiskAverage(long r, Sample sample) const {
  float sum = 0;
  long count = 0;
  const auto r2 = static_cast<float>(r * r);
  for (long j = -r; j <= r; ++j)
    for (long i = -r; i <= r; ++i)
      if (static_cast<float>(i * i + j * j) <= r2) {
        sum += sample(i, j);
        ++count;
      }
  return count > 0 ? sum / static_cast<float>(count) : std::numeric_limits<float>::quiet_NaN();
}

float TImage::GetPixelReal(float x, float y, long r) const {
  const TArray& a = *mData;
  return DiskAverage(r, [&](long i, long j) {
    if (mIsRealSpace) return a.GetComplexPixelReal(x + static_cast<float>(i), y + static_cast<float>(j));
    return ElementAt(a, numeric::near(x + static_cast<float>(i)) - a.mWidth / 2,
                     numeric::near(y + static_cast<float>(j)) - a.mHeight / 2, true).re;
  });
}

float TImage::GetPixelImag(float x, float y, long r) const {
  const TArray& a = *mData;
  return DiskAverage(r, [&](long i, long j) {
    if (mIsRealSpace) return a.GetComplexPixelImag(x + static_cast<float>(i), y + static_cast<float>(j));
    return ElementAt(a, numeric::near(x + static_cast<float>(i)) - a.mWidth / 2,
                     numeric::near(y + static_cast<float>(j)) - a.mHeight / 2, true).im;
  });
}

namespace {

// The element at a displayed position (x, y) of an image.
TElement Shown(const TArray& a, bool realSpace, long x, long y) {
  if (realSpace) return ElementAt(a, x, y, false);
  return ElementAt(a, x - a.mWidth / 2, y - a.mHeight / 2, true);
}

}  // namespace

float TImage::GetPixelReal(long x, long y, long r) const {
  return DiskAverage(r, [&](long i, long j) { return Shown(*mData, mIsRealSpace, x + i, y + j).re; });
}

float TImage::GetPixelImag(long x, long y, long r) const {
  return DiskAverage(r, [&](long i, long j) { return Shown(*mData, mIsRealSpace, x + i, y + j).im; });
}

float TImage::GetPixelPhase(long x, long y, long r) const {
  return DiskAverage(r, [&](long i, long j) {
    if (!mData->mIsComplex) return 0.0f;
    const TElement e = Shown(*mData, mIsRealSpace, x + i, y + j);
    return std::atan2(e.im, e.re);
  });
}

float TImage::GetPixelAmplitude(long x, long y, long r) const {
  const TArray& a = *mData;
  return DiskAverage(r, [&](long i, long j) {
    if (!a.mIsComplex) {
      // A real transform stored in centred order is read where it is stored.
      if (!mIsRealSpace && a.mStorageMode == kRealSpaceStorage)
        return ElementAt(a, x + i, y + j, true).re;
      return Shown(a, mIsRealSpace, x + i, y + j).re;
    }
    const TElement e = Shown(a, mIsRealSpace, x + i, y + j);
    return std::sqrt(e.re * e.re + e.im * e.im);
  });
}
