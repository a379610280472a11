/*
 * Builds an 8-bit grey picture: the data constructors first make the zeroed buffer and then fill
 * it, so a null data pointer leaves every pixel 0.
 */
#include "multislice/TSimpleImage.h"

#include <algorithm>
#include <cmath>

namespace {

std::size_t SimpleImagePixelCount(int width, int height) {
  // Widening before the multiplication keeps a large product from overflowing int; a size that is
  // zero or negative gives an empty picture.
  return width > 0 && height > 0 ? std::size_t(width) * std::size_t(height) : 0;
}

}  // namespace

TSimpleImage::TSimpleImage(int width, int height)
    : mWidth(std::max(0, width)), mHeight(std::max(0, height)), mPixels(SimpleImagePixelCount(width, height)),
      mValid(true) {}

TSimpleImage::TSimpleImage(int width, int height, const unsigned char* data) : TSimpleImage(width, height) {
  if (data) std::copy(data, data + mPixels.size(), mPixels.begin());
}

TSimpleImage::TSimpleImage(int width, int height, const float* data) : TSimpleImage(width, height) {
  MapFloatData(data);
}

void TSimpleImage::MapFloatData(const float* data) {
  if (!data || mPixels.empty()) return;
  const std::size_t n = mPixels.size();
  double lo = 1e8, hi = -1e8;
  for (std::size_t i = 0; i < n; ++i)
    if (std::isfinite(data[i])) lo = std::min(lo, double(data[i])), hi = std::max(hi, double(data[i]));
  for (std::size_t i = 0; i < n; ++i) {
    // Written as !(hi > lo) so that a constant field never reaches the division. For data 2, 4 and
    // 6, the value 4 gives 2 · 255 / 4 = 127.5, stored as 127.
    if (!(hi > lo) || !std::isfinite(data[i])) {
      mPixels[i] = 0;
      continue;
    }
    mPixels[i] = static_cast<std::uint8_t>(std::clamp((double(data[i]) - lo) * 255.0 / (hi - lo), 0.0, 255.0));
  }
}

TSimpleImage& TSimpleImage::operator=(unsigned char value) {
  std::fill(mPixels.begin(), mPixels.end(), value);
  return *this;
}
