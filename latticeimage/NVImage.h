#pragma once
// The 8-bit work image of the lattice-image analysis: grey values row-major, pixel (x, y) at
// x + y · width.

#include <cstdint>
#include <vector>

class TImage;

// The largest side Resize makes and the largest side MagSine doubles [pixels].
constexpr int kLargestResizedSide = 2050;
constexpr int kLargestSineDoubledSide = 1025;

// Maps the image's real values linearly onto 0..255: (v − min) · 255 / (max − min) in single
// precision, truncated. A constant image maps to 0.
std::vector<std::uint8_t> MapDataToUnsignedChar(const TImage& image);

class NVImage {
public:
  NVImage() = default;
  explicit NVImage(const TImage& image);
  NVImage(int width, int height, std::vector<std::uint8_t> data);

  int GetSizeX() const { return mWidth; }
  int GetSizeY() const { return mHeight; }
  std::uint8_t* GetPointer() { return mData.data(); }
  const std::uint8_t* GetPointer() const { return mData.data(); }
  bool IsValid() const { return !mData.empty(); }
  bool Inside(int x, int y) const { return x >= 0 && y >= 0 && x < mWidth && y < mHeight; }
  std::uint8_t At(int x, int y) const { return mData[static_cast<std::size_t>(x) + static_cast<std::size_t>(y) * mWidth]; }
  // 0 outside the image.
  int ValueOrZero(int x, int y) const { return Inside(x, y) ? At(x, y) : 0; }
  void SetModified(bool modified) { mModified = modified; }

  // The work image made again from the image, at its size.
  void RevertToOriginal(const TImage& image);
  // The rectangle with corners (x1, y1), (x2, y2), clamped to the image, becomes the work image;
  // false (nothing changed) when it is empty.
  bool Crop(int x1, int y1, int x2, int y2);
  // Says "Cutting out area (x1, y1)-(x2, y2)!" on the standard output and crops to the rectangle
  // from points[0] to points[1] as Crop does.
  bool CutArea(const int points[2][2]);
  // Enlarges by whole factors fx = newWidth / width and fy = newHeight / height: new pixel (i, j)
  // is old pixel (i / fx, j / fy); the pixels past the last whole multiple are 0. A size below the
  // present one or above 2050 is refused (logged); false then.
  bool Resize(int newWidth, int newHeight);
  // Doubles width and height: old pixel (x, y) goes to (2x, 2y), and each pixel between two takes
  // the first plus sin(π/4) of the step to the second, along rows and then along columns (the last
  // column and row, with no second neighbour, repeat the one before). A side above 1025 is refused
  // (logged); false then.
  bool MagSine();

private:
  std::vector<std::uint8_t> mData;
  int mWidth = 0;
  int mHeight = 0;
  bool mModified = false;
};
