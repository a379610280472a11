#pragma once
// 16-bit hue, saturation and value (each 0…65535; hue once round the circle, red at 0) and the
// spread of graph colours around the hue circle.

#include "platform/Geometry.h"

#include <cstdint>
#include <vector>

struct THSVColor {
  std::uint16_t hue = 0;
  std::uint16_t saturation = 0;
  std::uint16_t value = 0;
};

// The sector of a hue is found in integers, so the six primary and secondary hues (0, 10923,
// 21845, 32768, 43690, 54613 …) convert back to the pure colours they came from.
THSVColor RGB2HSV(platform::RGBColor color);
platform::RGBColor HSV2RGB(THSVColor color);

// The hue step that splits the circle over n graphs: near(65535 / n).
std::uint16_t GraphHueStep(long n);
// The next hue: (hue + step) mod 65536, and 65535 becomes 0.
std::uint16_t NextGraphHue(std::uint16_t hue, std::uint16_t step);
// n colours starting at `start`'s hue with its saturation and value, one hue step apart.
std::vector<platform::RGBColor> SpreadGraphColors(platform::RGBColor start, long n);
