#include "latticeimage/NVImage.h"

#include "image/TImage.h"

#include <algorithm>
#include <utility>

std::vector<std::uint8_t> MapDataToUnsignedChar(const TImage& image) {
  const long count = image.mWidth * image.mHeight;
  std::vector<std::uint8_t> out(static_cast<std::size_t>(std::max(0L, count)), 0);
  if (count <= 0) return out;
  const float* p = image.Pixels();
  float lo = p[0], hi = p[0];
  for (long i = 1; i < count; ++i) {
    lo = std::min(lo, p[i]);
    hi = std::max(hi, p[i]);
  }
  if (!(hi > lo)) return out;
  const float range = hi - lo;
  for (long i = 0; i < count; ++i) {
    const float v = (p[i] - lo) * 255.0f / range;
    out[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(std::clamp(v, 0.0f, 255.0f));
  }
  return out;
}

NVImage::NVImage(const TImage& image) { RevertToOriginal(image); }

NVImage::NVImage(int width, int height, std::vector<std::uint8_t> data)
    : mData(std::move(data)), mWidth(width), mHeight(height) {
  if (width <= 0 || height <= 0 || mData.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height)) {
    mData.clear();
    mWidth = mHeight = 0;
  }
}

void NVImage::RevertToOriginal(const TImage& image) {
  mData = MapDataToUnsignedChar(image);
  mWidth = static_cast<int>(image.mWidth);
  mHeight = static_cast<int>(image.mHeight);
  mModified = false;
}

bool NVImage::Crop(int x1, int y1, int x2, int y2) {
  const int left = std::clamp(std::min(x1, x2), 0, mWidth);
  const int top = std::clamp(std::min(y1, y2), 0, mHeight);
  const int right = std::clamp(std::max(x1, x2), 0, mWidth);
  const int bottom = std::clamp(std::max(y1, y2), 0, mHeight);
  const int width = right - left, height = bottom - top;
  if (width <= 0 || height <= 0) return false;
  std::vector<std::uint8_t> data(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  for (int j = 0; j < height; ++j)
    std::copy_n(&mData[static_cast<std::size_t>(left) + static_cast<std::size_t>(top + j) * mWidth], width,
                &data[static_cast<std::size_t>(j) * width]);
  mData = std::move(data);
  mWidth = width;
  mHeight = height;
  return true;
}
