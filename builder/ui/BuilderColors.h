#pragma once
// The canvas colours and pen patterns of PrismolithX. The colour table has 256 entries: white at
// 0; 15 hue bands of 16 shades, band m (1..15) at entries 16m − 15 (darkest) to 16m (lighter
// than the pure hue); a grey ramp from white (242) to black (255). An element's colour is the top
// entry of a band or 254; shaded balls use the 16 entries ending there.

#include <array>
#include <cstdint>

#include "platform/Geometry.h"
#include "platform/ui/Port.h"

namespace qrvs::builder {

inline constexpr int kBuilderColorEntries = 256;

// Hue, saturation and lightness, each 0..65535 (hue in 1/65536 of a turn).
struct THSLColor {
  std::uint16_t hue = 0, saturation = 0, lightness = 0;
};
THSLColor RGBToHSL(const platform::RGBColor& rgb);
platform::RGBColor HSLToRGB(const THSLColor& hsl);

// The 256-entry table (entry 241 black: nothing uses it).
platform::ColorTable MakeBuilderColorTable();

// The marching stripes of the rubber bands: pattern 0 a diagonal stripe five pixels on and three
// off, moving one pixel left per row; pattern p is pattern 0 moved down p rows.
std::array<platform::TPattern, 8> MakePatterns();

}  // namespace qrvs::builder
