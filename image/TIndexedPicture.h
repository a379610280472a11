#pragma once
// The rendered picture of an image: one byte per pixel, each an index into a colour table (the
// image's own, or the application's). Rows are stored top first, width bytes each. It is plain
// memory so the image model can render without a window; the window layer copies it into ports.

#include "platform/Geometry.h"

#include <cstdint>
#include <vector>

struct TIndexedPicture {
  TIndexedPicture(std::int32_t width, std::int32_t height)
      : mWidth(width), mHeight(height),
        mPixels(static_cast<std::size_t>(width > 0 && height > 0 ? width * height : 0), 0) {}

  platform::Rect Bounds() const { return platform::MakeRect(0, 0, mWidth, mHeight); }
  std::uint8_t* Row(std::int32_t y) { return mPixels.data() + static_cast<std::size_t>(y) * mWidth; }
  const std::uint8_t* Row(std::int32_t y) const {
    return mPixels.data() + static_cast<std::size_t>(y) * mWidth;
  }
  std::uint8_t At(std::int32_t x, std::int32_t y) const { return Row(y)[x]; }

  std::int32_t mWidth = 0;
  std::int32_t mHeight = 0;
  std::vector<std::uint8_t> mPixels;
};
