#pragma once
// Plain value types shared by the platform layer and the code above it: points and rectangles in
// 32-bit window coordinates (h grows to the right, v grows downwards, rectangles are half-open:
// the pixel at (right, bottom) lies outside), 16-bit-per-channel RGB colours, colour tables for
// 8-bit indexed worlds, and four-character codes (command ids, file types and creators).
// Qt-free: model code may include this.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

struct Point {
  std::int32_t h = 0;
  std::int32_t v = 0;
  friend bool operator==(const Point&, const Point&) = default;
};

struct Rect {
  std::int32_t top = 0;
  std::int32_t left = 0;
  std::int32_t bottom = 0;
  std::int32_t right = 0;

  std::int32_t Width() const { return right - left; }
  std::int32_t Height() const { return bottom - top; }
  bool IsEmpty() const { return right <= left || bottom <= top; }
  bool Contains(Point p) const { return p.h >= left && p.h < right && p.v >= top && p.v < bottom; }
  friend bool operator==(const Rect&, const Rect&) = default;
};

// Builds a rectangle from its left, top, right and bottom edges (the order of the drawing calls).
constexpr Rect MakeRect(std::int32_t left, std::int32_t top, std::int32_t right,
                        std::int32_t bottom) {
  return Rect{top, left, bottom, right};
}

// The smallest rectangle holding both; an empty rectangle adds nothing.
inline Rect UnionRect(const Rect& a, const Rect& b) {
  if (a.IsEmpty()) return b;
  if (b.IsEmpty()) return a;
  return MakeRect(a.left < b.left ? a.left : b.left, a.top < b.top ? a.top : b.top,
                  a.right > b.right ? a.right : b.right, a.bottom > b.bottom ? a.bottom : b.bottom);
}

// The part the two share; empty (IsEmpty) when they do not meet.
inline Rect SectRect(const Rect& a, const Rect& b) {
  return MakeRect(a.left > b.left ? a.left : b.left, a.top > b.top ? a.top : b.top,
                  a.right < b.right ? a.right : b.right, a.bottom < b.bottom ? a.bottom : b.bottom);
}

// A colour with 16 bits per channel; 65535 is full intensity.
struct RGBColor {
  std::uint16_t red = 0;
  std::uint16_t green = 0;
  std::uint16_t blue = 0;
  friend bool operator==(const RGBColor&, const RGBColor&) = default;
};

inline constexpr RGBColor kBlack{0, 0, 0};
inline constexpr RGBColor kWhite{65535, 65535, 65535};
inline constexpr RGBColor kRed{65535, 0, 0};
inline constexpr RGBColor kGreen{0, 65535, 0};

// The colours of an 8-bit indexed world, entry i for pixel value i (at most 256 entries).
using ColorTable = std::vector<RGBColor>;

// A four-character code packed big-endian, 'abcd' = 0x61626364, as command ids, file types and
// creators are written in files and layouts.
using FourCharCode = std::uint32_t;

constexpr FourCharCode FourChar(std::string_view text) {
  FourCharCode code = 0;
  for (std::size_t i = 0; i < 4; ++i)
    code = (code << 8) | static_cast<unsigned char>(i < text.size() ? text[i] : ' ');
  return code;
}

inline std::string FourCharText(FourCharCode code) {
  std::string text(4, ' ');
  for (int i = 0; i < 4; ++i) text[i] = static_cast<char>((code >> (8 * (3 - i))) & 0xff);
  return text;
}

// The code of exactly four characters, or nothing for text of another length.
inline std::optional<FourCharCode> ParseFourChar(std::string_view text) {
  if (text.size() != 4) return std::nullopt;
  return FourChar(text);
}

}  // namespace platform
