#pragma once
// A colour of three 16-bit components (0..65535), the form in which element and bond colours are
// kept in the preferences and in the atom data.

#include <cstdint>

struct RGBColor {
  std::uint16_t red = 0;
  std::uint16_t green = 0;
  std::uint16_t blue = 0;

  bool operator==(const RGBColor&) const = default;
};
