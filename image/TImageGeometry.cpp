// Quarter turns, transposition, mirror images, tiling, cyclic shifts of the origin, moving the
// image in its window, and copying pixels between images.

#include "app/UserMessages.h"
#include "image/TImage.h"
#include "platform/FormatText.h"

#include <cmath>
#include <string>
#include <utility>

namespace {


// True when r is a non-empty rectangle inside width × height, edges included.
bool RectInside(const numeric::Rect& r, long width, long height) {
  return r.left >= 0 && r.top >= 0 && r.right <= width && r.bottom <= height && r.left < r.right &&
         r.top < r.bottom;
}

}  // namespace

// ---- Orientation ----------------------------------------------------------------------------------

// A new array of the swapped size whose element (x, y) is old element source(x, y). The
// calibration turns with the pixels: the scales and physical sizes of x and y exchange places.
template <typename Mapping>
void TImage::Reorient(Mapping source) {
  const long w = mWidth;
  const long h = mHeight;
  const TArray& old = *mData;
  TArray turned(h, w, old.mIsComplex ? kComplexArray : kRealArray);
  turned.mStorageMode = old.mStorageMode;
  const long parts = old.ValuesPerElement();
  for (long y = 0; y < w; ++y)
    for (long x = 0; x < h; ++x) {
      const auto [sx, sy] = source(x, y, w, h);
      for (long p = 0; p < parts; ++p)
        turned.mData[(x + y * h) * parts + p] = old.mData[(sx + sy * w) * parts + p];
    }
  ReplaceData(std::move(turned));
  std::swap(mWidth, mHeight);
  std::swap(mXScale, mYScale);
  SetObjectRect(platform::MakeRect(0, 0, static_cast<std::int32_t>(mWidth),
                                   static_cast<std::int32_t>(mHeight)));
  if (w != h) mSizeChanged = true;
}

void TImage::Transpose() {
  Reorient([](long x, long y, long, long) { return std::pair{y, x}; });
}

void TImage::RotateRight() {
  Reorient([](long x, long y, long, long h) { return std::pair{y, h - 1 - x}; });
}

void TImage::RotateLeft() {
  Reorient([](long x, long y, long w, long) { return std::pair{w - 1 - y, x}; });
}

void TImage::FlipVertical() {
  mData->FlipVertical();
  mGamma = 180.0f - mGamma;
}

void TImage::FlipHorizontal() {
  const long parts = mData->ValuesPerElement();
  float* p = Pixels();
  for (long y = 0; y < mHeight; ++y) {
    float* row = p + y * mWidth * parts;
    for (long x = 0; x < mWidth / 2; ++x)
      for (long q = 0; q < parts; ++q) std::swap(row[x * parts + q], row[(mWidth - 1 - x) * parts + q]);
  }
  mGamma = 180.0f - mGamma;
}

// ---- Moving, tiling, shifting -------------------------------------------------------------------

void TImage::Shift(int dh, int dv) {
  TObject::Shift(dh, dv);
  if (mLineTrace) mLineTrace->Shift(dh, dv);
}

void TImage::Repeat(int nx, int ny) {
  if (nx == 1 && ny == 1) return;
  const long before = mData->mCount;
  mData->Repeat(nx, ny);  // reports counts below 1
  if (mData->mCount == before) return;
  mWidth = mData->mWidth;
  mHeight = mData->mHeight;
  // Every tile keeps the calibration of the original.
  SetShearedObjectRect();
  mSizeChanged = true;
}

void TImage::ShiftOrigin(float dx, float dy) {
  if (!std::isfinite(dx) || !std::isfinite(dy)) {
    PutMessage("Cannot shift the origin by (" + platform::FormatText("%f", static_cast<double>(dx)) + ", " +
               platform::FormatText("%f", static_cast<double>(dy)) + ") pixels");
    return;
  }
  // The array reduces shifts of several periods to one and interpolates fractional ones
  // bilinearly with periodic neighbours.
  mData->ShiftOrigin(dx, dy);
}

// ---- Copying between images ---------------------------------------------------------------------

void CopyImage(const TImage& source, TImage& destination, const numeric::Rect* sourceRect,
               const numeric::Rect* destinationRect) {
  if (destinationRect != nullptr) {
    const numeric::Rect whole{0, 0, static_cast<std::int32_t>(source.mData->mHeight),
                              static_cast<std::int32_t>(source.mData->mWidth)};
    const numeric::Rect& from = sourceRect != nullptr ? *sourceRect : whole;
    if (!RectInside(from, source.mData->mWidth, source.mData->mHeight) ||
        !RectInside(*destinationRect, destination.mData->mWidth, destination.mData->mHeight) ||
        from.right - from.left != destinationRect->right - destinationRect->left ||
        from.bottom - from.top != destinationRect->bottom - destinationRect->top ||
        source.mIsComplex != destination.mIsComplex) {
      PutMessage("The rectangle to copy does not fit into the destination image");
      return;
    }
    CopyImageToImage(source, from, destination, *destinationRect, 1.0f);
    return;
  }
  if (sourceRect == nullptr) {
    *destination.mData = *source.mData;  // reports unequal element counts
  } else {
    if (sourceRect->right <= sourceRect->left || sourceRect->bottom <= sourceRect->top) {
      PutMessage("The rectangle to copy is empty");
      return;
    }
    // Positions outside the source are taken periodically.
    *destination.mData = (*source.mData)[*sourceRect];
  }
  destination.mIsComplex = destination.mData->mIsComplex;
}

void CopyImageToImage(const TImage& source, const numeric::Rect& sourceRect, TImage& destination,
                      const numeric::Rect& destinationRect, float factor) {
  const TArray& from = *source.mData;
  TArray& to = *destination.mData;
  const auto inside = [](const numeric::Rect& r, const TArray& a) {
    return r.left >= 0 && r.top >= 0 && r.right <= a.mWidth && r.bottom <= a.mHeight;
  };
  if (!inside(sourceRect, from) || !inside(destinationRect, to)) return;
  const long w = sourceRect.right - sourceRect.left;
  const long h = sourceRect.bottom - sourceRect.top;
  if (w != destinationRect.right - destinationRect.left ||
      h != destinationRect.bottom - destinationRect.top)
    return;
  if (from.mIsComplex == to.mIsComplex && w > 0 && h > 0) {
    const long parts = from.ValuesPerElement();
    for (long k = 0; k < h; ++k) {
      const float* s = from.mData + ((sourceRect.top + k) * from.mWidth + sourceRect.left) * parts;
      float* d = to.mData + ((destinationRect.top + k) * to.mWidth + destinationRect.left) * parts;
      for (long i = 0; i < w * parts; ++i) d[i] = s[i] * factor;
    }
  }
  to.ResetStatistics();
}
