// Rotation by any angle, and the conversions between oblique and rectangular cells.

#include "app/UserMessages.h"
#include "image/TImage.h"
#include "numeric/Rounding.h"
#include "numeric/WrapIndex.h"

#include <cmath>
#include <algorithm>
#include <string>
#include <utility>

namespace {


// Row k of the image becomes the row read at positions l + shift(k), periodically along x and
// linearly interpolated; complex pixels on both parts.
template <typename Shift>
TArray ShearRows(const TArray& old, Shift shift) {
  TArray sheared(old.mWidth, old.mHeight, old.mIsComplex ? kComplexArray : kRealArray);
  sheared.mStorageMode = old.mStorageMode;
  const long w = old.mWidth;
  const long parts = old.ValuesPerElement();
  for (long k = 0; k < old.mHeight; ++k) {
    const float* row = old.mData + k * w * parts;
    float* out = sheared.mData + k * w * parts;
    const double t = shift(k);
    for (long l = 0; l < w; ++l) {
      double p = std::fmod(static_cast<double>(l) + t, static_cast<double>(w));
      if (p < 0) p += static_cast<double>(w);
      const double d = std::floor(p);
      const auto f = static_cast<float>(p - d);
      const long i0 = numeric::WrapIndex(static_cast<long>(d), w);
      const long i1 = numeric::WrapIndex(i0 + 1, w);
      for (long q = 0; q < parts; ++q)
        out[l * parts + q] = (1 - f) * row[i0 * parts + q] + f * row[i1 * parts + q];
    }
  }
  return sheared;
}

}  // namespace

void TImage::RotateClockWise(float angle) {
  if (angle == 90.0f) return RotateRight();
  if (angle == -90.0f) return RotateLeft();
  if (angle == 180.0f || angle == -180.0f) {
    // Two mirror images make the half turn; each changes gamma to 180 − gamma, so it stays.
    FlipVertical();
    FlipHorizontal();
    return;
  }
  const float a = DegreeToRad(angle);
  const float c = std::cos(a);
  const float s = std::sin(a);
  const long w = mWidth;
  const long h = mHeight;
  const long newW = numeric::near(std::fabs(static_cast<float>(w) * c) + std::fabs(static_cast<float>(h) * s));
  const long newH = numeric::near(std::fabs(static_cast<float>(w) * s) + std::fabs(static_cast<float>(h) * c));
  const TArray& old = *mData;
  const long parts = old.ValuesPerElement();
  std::unique_ptr<TArray> turned;
  try {
    turned = std::make_unique<TArray>(newW, newH, old.mIsComplex ? kComplexArray : kRealArray);
  } catch (const TOutOfMemory&) {
    PutMessage("Memory allocation error in 'TImage::Rotate'");
    return;
  }
  turned->mStorageMode = old.mStorageMode;
  // Whole-pixel centres: for an even size the pixel just before the middle.
  const long cx = (w - 1) / 2, cy = (h - 1) / 2;
  const long ncx = (newW - 1) / 2, ncy = (newH - 1) / 2;

  if (!old.mIsComplex || mIsRealSpace) {
    const auto oldAt = [&](long i, long j, long q) {
      return i < 0 || j < 0 || i >= w || j >= h ? 0.0f : old.mData[(i + j * w) * parts + q];
    };
    float lo = 1e27f, hi = -1e27f;
    double sum = 0;
    long used = 0;
    for (long l = 0; l < newH; ++l)
      for (long m = 0; m < newW; ++m) {
        const auto dm = static_cast<float>(m - ncx);
        const auto dl = static_cast<float>(l - ncy);
        const float u = dm * c + dl * s + static_cast<float>(cx);
        const float v = dl * c - dm * s + static_cast<float>(cy);
        const auto i = static_cast<long>(std::floor(u));
        const auto j = static_cast<long>(std::floor(v));
        float* out = turned->mData + (m + l * newW) * parts;
        if (j < -1 || j > h - 1 || i < -1 || i > w - 1) continue;  // stays 0
        const float fu = u - static_cast<float>(i);
        const float fv = v - static_cast<float>(j);
        for (long q = 0; q < parts; ++q)
          out[q] = (1 - fv) * ((1 - fu) * oldAt(i, j, q) + fu * oldAt(i + 1, j, q)) +
                   fv * ((1 - fu) * oldAt(i, j + 1, q) + fu * oldAt(i + 1, j + 1, q));
        if (!old.mIsComplex) {
          lo = std::min(lo, out[0]);
          hi = std::max(hi, out[0]);
          sum += out[0];
          ++used;
        }
      }
    if (!old.mIsComplex) {
      // The statistics of the pixels that came from the picture, not of the empty corners.
      mMinimum = lo;
      mMaximum = hi;
      mMean = used > 0 ? sum / static_cast<double>(used) : 0.0;
    }
  } else {
    // A transform turns about its zero frequency, addressed by signed indices. Both neighbours of
    // an interpolation must be stored frequencies, from W/2 − W + 1 to W/2 (likewise for rows),
    // so the positive and negative frequencies are treated alike.
    const long loH = w / 2 - w + 1, hiH = w / 2, loK = h / 2 - h + 1, hiK = h / 2;
    for (long k = 0; k < newH; ++k)
      for (long l = 0; l < newW; ++l) {
        const auto dh = static_cast<float>(l - ncx);
        const auto dk = static_cast<float>(k - ncy);
        const float u = c * dh + s * dk;
        const float r = -s * dh + c * dk;
        const auto i = static_cast<long>(std::floor(u));
        const auto j = static_cast<long>(std::floor(r));
        float* out = turned->GetRealHK(l - ncx, k - ncy);
        if (j < loK || j >= hiK || i < loH || i >= hiH) continue;
        const float fu = u - static_cast<float>(i);
        const float fr = r - static_cast<float>(j);
        const float* a00 = old.GetRealHK(i, j);
        const float* a10 = old.GetRealHK(i + 1, j);
        const float* a01 = old.GetRealHK(i, j + 1);
        const float* a11 = old.GetRealHK(i + 1, j + 1);
        for (long q = 0; q < 2; ++q)
          out[q] = (1 - fu) * (1 - fr) * a00[q] + fu * (1 - fr) * a10[q] + (1 - fu) * fr * a01[q] +
                   fu * fr * a11[q];
      }
  }
  ReplaceData(std::move(*turned));
  if (newW != w || newH != h) mSizeChanged = true;
  mWidth = newW;
  mHeight = newH;
  SetObjectRect(platform::MakeRect(0, 0, static_cast<std::int32_t>(newW), static_cast<std::int32_t>(newH)));
}

bool TImage::AdjustAngle() {
  if (std::fabs(mGamma - 90.0f) < 0.005f) return true;
  const float xScale = mXScale;
  const float yScale = mYScale;
  const double gamma = DegreeToRad(static_cast<double>(mGamma));
  // Shift per row [pixels]: the x offset of row k of the oblique lattice.
  double o = static_cast<double>(yScale) * -std::cos(gamma) / static_cast<double>(xScale);
  if (std::fabs(o - 0.5) < 1e-5) o = 0.5;
  TArray sheared = ShearRows(*mData, [o](long k) { return static_cast<double>(k) * o; });
  ReplaceData(std::move(sheared));
  mData->ResetStatistics();
  mGamma = 90.0f;
  mYScale = static_cast<float>(static_cast<double>(PhysicalHeight()) * std::sin(gamma)) / static_cast<float>(mHeight);
  SetObjectRect(platform::MakeRect(0, 0, static_cast<std::int32_t>(mWidth), static_cast<std::int32_t>(mHeight)));
  AdjustSampling();
  return true;
}

void TImage::MakeOblique() {
  if (mGamma <= 90.0f) return;
  const double a = PhysicalWidth();
  const double b = PhysicalHeight();
  const double gamma = DegreeToRad(static_cast<double>(mGamma));
  const double lean = b * std::cos(gamma) + a;
  // a + b must lean forward for the new cell to be acute.
  if (lean <= 0) return;
  const double newGamma = std::atan(b * std::sin(gamma) / lean);
  double cosNew = std::cos(newGamma);
  double sinNew = std::sin(newGamma);
  const float newDegrees = static_cast<float>(RadToDegree(newGamma));
  float newHeight = PhysicalHeight();
  if (std::fabs(newDegrees - 60.0f) >= 0.01f) {
    newHeight = static_cast<float>(b * std::sin(gamma) / sinNew);
  } else {
    // The hexagonal cell, where |a + b| = |b|.
    cosNew = -std::cos(gamma);
    sinNew = std::sin(gamma);
  }
  const double u = (b / static_cast<double>(mHeight)) / (a / static_cast<double>(mWidth)) *
                   (cosNew * std::sin(gamma) / sinNew - std::cos(gamma));
  TArray sheared = ShearRows(*mData, [u](long k) { return static_cast<double>(k) * u; });
  ReplaceData(std::move(sheared));
  mData->ResetStatistics();
  mGamma = std::fabs(newDegrees - 60.0f) >= 0.01f ? newDegrees : 60.0f;
  // The rows now step along the new edge.
  mYScale = newHeight / static_cast<float>(mHeight);
}

bool TImage::AdjustNumberOfUnits(short nx, short ny) {
  if (nx == 1 && ny == 1) return true;
  if (nx < 1 || ny < 1) {
    PutMessage("Cannot repeat the cell " + std::to_string(nx) + " x " + std::to_string(ny) + " times");
    return false;
  }
  try {
    mData->Repeat(nx, ny);  // new(x, y) = old(x mod W, y mod H) in a new block
  } catch (const TOutOfMemory&) {
    PutMessage("Unable to allocate sufficient memory");
    return false;
  }
  mWidth = mData->mWidth;
  mHeight = mData->mHeight;
  SetShearedObjectRect();
  return true;
}
