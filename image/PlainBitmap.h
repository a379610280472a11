#pragma once
// Small one-bit pictures kept as text in the bundle (the plain PBM form): "P1", the width and the
// height, then one 0 or 1 per pixel row by row (1 is ink), separated by white space; "#" starts a
// comment to the end of the line. The image calculator's display glyphs are stored this way.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct TPlainBitmap {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> ink;  // width × height, row by row; 1 where the pixel is inked

  bool Inked(int x, int y) const { return ink[static_cast<std::size_t>(x + y * width)] != 0; }
};

// The largest side accepted [pixels]: glyphs are far smaller.
inline constexpr int kLargestPlainBitmapSide = 4096;

// The bitmap, or nothing (with the reason in `error` when given) for text that is not one: a
// missing "P1", a size outside 1 to kLargestPlainBitmapSide, fewer pixels than the size asks for,
// or a pixel other than 0 or 1. Reads nothing beyond the bytes given.
std::optional<TPlainBitmap> ReadPlainBitmap(const std::uint8_t* bytes, std::size_t size, std::string* error = nullptr);
