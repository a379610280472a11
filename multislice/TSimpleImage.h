#pragma once
// A small grey-scale picture of 8-bit pixels, row after row, for showing float data quickly. The
// window side copies its pixels into a grey-scale image of the toolkit.

#include <cstdint>
#include <vector>

class TSimpleImage {
public:
  // Zero pixels.
  TSimpleImage(int width, int height);
  // A copy of width × height bytes.
  TSimpleImage(int width, int height, const unsigned char* data);
  // Floats mapped to bytes (see MapFloatData).
  TSimpleImage(int width, int height, const float* data);

  // Maps width × height floats linearly onto 0 … 255 between their minimum and maximum,
  // truncating; a constant field (or one without finite values) gives 0 everywhere. Values that
  // are not finite give 0.
  void MapFloatData(const float* data);
  void SetData(const float* data) { MapFloatData(data); }
  // Takes the other image's size and pixels.
  TSimpleImage& operator=(const TSimpleImage& other) = default;
  TSimpleImage& operator=(unsigned char value);

  int Width() const { return mWidth; }
  int Height() const { return mHeight; }
  bool IsValid() const { return mValid; }
  const std::vector<std::uint8_t>& Pixels() const { return mPixels; }

private:
  int mWidth = 0, mHeight = 0;
  std::vector<std::uint8_t> mPixels;
  bool mValid = false;
};
