/*
 * Turns a real-valued image into the 8-bit work image and derives cut-out or enlarged work images
 * from it. Crop, Resize and MagSine build the new pixels in a separate buffer and replace the
 * data, width and height together at the end, since pixel addresses depend on mWidth. When they
 * refuse a request they return false before those three members change.
 */
#include "latticeimage/NVImage.h"

#include "image/TImage.h"
#include "latticeimage/NuvarReport.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <new>
#include <numbers>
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
  // Leaves the all-zero output and avoids a division by zero for a constant image; written negated
  // so that a NaN in the first pixel, which stays in lo and hi, ends here too.
  if (!(hi > lo)) return out;
  const float range = hi - lo;
  for (long i = 0; i < count; ++i) {
    // With lo = 10 and hi = 20, the value 15 gives 5 · 255 / 10 = 127.5, stored as 127.
    const float v = (p[i] - lo) * 255.0f / range;
    out[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(std::clamp(v, 0.0f, 255.0f));
  }
  return out;
}

NVImage::NVImage(const TImage& image) { RevertToOriginal(image); }

NVImage::NVImage(int width, int height, std::vector<std::uint8_t> data)
    : mData(std::move(data)), mWidth(width), mHeight(height) {
  // A buffer that does not match the stated size gives an empty image, so At can rely on width ·
  // height bytes being there.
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
  // The clamp goes up to mWidth, not mWidth − 1, because right and bottom are exclusive: corners
  // (5, 2) and (1, 8) in a 10 × 10 image keep columns 1 to 4 and rows 2 to 7.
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

bool NVImage::CutArea(const int points[2][2]) {
  std::printf("Cutting out area (%d, %d)-(%d, %d)!\n", points[0][0], points[0][1], points[1][0], points[1][1]);
  std::fflush(stdout);
  return Crop(points[0][0], points[0][1], points[1][0], points[1][1]);
}

bool NVImage::Resize(int newWidth, int newHeight) {
  if (!IsValid()) return false;
  // With this test passed both factors below are at least 1.
  if (newWidth < mWidth || newHeight < mHeight) {
    NuvarReport("Cannot decrease image size ...\n");
    return false;
  }
  if (newWidth > kLargestResizedSide || newHeight > kLargestResizedSide) {
    NuvarReport("Cannot increase over image maximums ...\n");
    return false;
  }
  // Integer division: going from width 100 to 250 gives fx = 2, so columns 0 to 199 are filled and
  // 200 to 249 keep the 0 of the new buffer.
  const int fx = newWidth / mWidth, fy = newHeight / mHeight;
  std::vector<std::uint8_t> data(static_cast<std::size_t>(newWidth) * static_cast<std::size_t>(newHeight), 0);
  for (int j = 0; j < fy * mHeight; ++j)
    for (int i = 0; i < fx * mWidth; ++i)
      data[static_cast<std::size_t>(i) + static_cast<std::size_t>(j) * newWidth] = At(i / fx, j / fy);
  mData = std::move(data);
  mWidth = newWidth;
  mHeight = newHeight;
  return true;
}

bool NVImage::MagSine() {
  if (!IsValid()) return false;
  if (mWidth > kLargestSineDoubledSide || mHeight > kLargestSineDoubledSide) {
    NuvarReport("Image too large ...\n");
    return false;
  }
  const int w = 2 * mWidth, h = 2 * mHeight;
  std::vector<std::uint8_t> data;
  try {
    data.assign(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), 0);
  } catch (const std::bad_alloc&) {
    NuvarReport("Error: Insufficient memory!\n");
    return false;
  }
  const auto at = [&data, w](int x, int y) -> std::uint8_t& {
    return data[static_cast<std::size_t>(x) + static_cast<std::size_t>(y) * w];
  };
  // The weight of the step to the next pixel.
  const double f = std::sin(std::numbers::pi / 4);
  // The result lies between a and b, so it fits a byte. The weight is about 0.707, not one half:
  // 100 to 200 gives 170, while 200 to 100 gives 129.
  const auto between = [f](int a, int b) { return static_cast<std::uint8_t>(a + (b - a) * f); };
  NuvarReport("Copying main data ...\n");
  for (int y = 0; y < mHeight; ++y)
    for (int x = 0; x < mWidth; ++x) at(2 * x, 2 * y) = At(x, y);
  NuvarReport("Stretching X\n");
  // Only even rows hold data yet; the column pass below then fills the odd rows from these
  // completed ones, so the two passes cannot be swapped as they stand.
  for (int y = 0; y < h; y += 2)
    for (int x = 1; x < w; x += 2) at(x, y) = x + 1 < w ? between(at(x - 1, y), at(x + 1, y)) : at(x - 1, y);
  NuvarReport("Stretching Y\n");
  for (int x = 0; x < w; ++x)
    for (int y = 1; y < h; y += 2) at(x, y) = y + 1 < h ? between(at(x, y - 1), at(x, y + 1)) : at(x, y - 1);
  NuvarReport("New Imagesize: %d*%d!\n", w, h);
  mData = std::move(data);
  mWidth = w;
  mHeight = h;
  return true;
}
