/*
 * Converts colours between 16-bit RGB and hue, saturation and value, and walks round the hue
 * circle to give several graphs different colours. SpreadGraphColors converts the start colour to
 * HSV once, then in turn converts back and steps the hue, so saturation and value stay those of
 * the start.
 */
#include "graph/GraphColors.h"

#include "numeric/Rounding.h"

#include <algorithm>
#include <cmath>

namespace {

std::uint16_t GraphChannel(double v) {
  return static_cast<std::uint16_t>(std::clamp(std::lround(v * 65535.0), 0L, 65535L));
}

}  // namespace

THSVColor RGB2HSV(platform::RGBColor color) {
  const long r = color.red, g = color.green, b = color.blue;
  const long mx = std::max({r, g, b});
  const long mn = std::min({r, g, b});
  THSVColor hsv;
  hsv.value = static_cast<std::uint16_t>(mx);
  // Black and greys have no hue, so hue and saturation stay 0. Returning here also keeps mx and
  // span from being zero divisors below.
  if (mx == 0 || mx == mn) return hsv;
  hsv.saturation = static_cast<std::uint16_t>(std::lround(65535.0 * static_cast<double>(mx - mn) / mx));
  const double span = static_cast<double>(mx - mn);
  double sector;
  if (mx == r)
    sector = (g - b) / span;  // −1 … 1 around red
  else if (mx == g)
    sector = 2 + (b - r) / span;
  else
    sector = 4 + (r - g) / span;
  if (sector < 0) sector += 6;
  long hue = std::lround(sector * 65535.0 / 6.0);
  // A full turn is the same hue as 0. Red 65535, green 0, blue 1 gives a sector just under 6,
  // which rounds to 65535 and becomes 0.
  if (hue >= 65535) hue = 0;
  hsv.hue = static_cast<std::uint16_t>(hue);
  return hsv;
}

platform::RGBColor HSV2RGB(THSVColor color) {
  const double v = color.value / 65535.0;
  const double s = color.saturation / 65535.0;
  const long scaled = static_cast<long>(color.hue) * 6;
  // Hue 65535 would give sector 6; the remainder brings it back to red's sector 0.
  const long sector = (scaled / 65535) % 6;
  const double f = static_cast<double>(scaled % 65535) / 65535.0;
  const double p = v * (1 - s);
  const double q = v * (1 - s * f);
  const double t = v * (1 - s * (1 - f));
  switch (sector) {
    case 0: return {GraphChannel(v), GraphChannel(t), GraphChannel(p)};
    case 1: return {GraphChannel(q), GraphChannel(v), GraphChannel(p)};
    case 2: return {GraphChannel(p), GraphChannel(v), GraphChannel(t)};
    case 3: return {GraphChannel(p), GraphChannel(q), GraphChannel(v)};
    case 4: return {GraphChannel(t), GraphChannel(p), GraphChannel(v)};
    default: return {GraphChannel(v), GraphChannel(p), GraphChannel(q)};
  }
}

std::uint16_t GraphHueStep(long n) {
  if (n <= 0) return 0;
  return static_cast<std::uint16_t>(numeric::near(65535.0f / static_cast<float>(n)) & 0xFFFF);
}

std::uint16_t NextGraphHue(std::uint16_t hue, std::uint16_t step) {
  const auto next = static_cast<std::uint16_t>((static_cast<long>(hue) + step) % 65536);
  // With three graphs the step is 21845: hues 0, 21845 and 43690, then 65535, which wraps to 0.
  return next == 65535 ? 0 : next;
}

std::vector<platform::RGBColor> SpreadGraphColors(platform::RGBColor start, long n) {
  std::vector<platform::RGBColor> colors;
  if (n <= 0) return colors;
  THSVColor hsv = RGB2HSV(start);
  const std::uint16_t step = GraphHueStep(n);
  for (long g = 0; g < n; ++g) {
    colors.push_back(HSV2RGB(hsv));
    hsv.hue = NextGraphHue(hsv.hue, step);
  }
  return colors;
}
