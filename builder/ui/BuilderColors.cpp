/*
 * Converts colours between 16-bit RGB and hue, saturation and lightness, and computes the canvas
 * colour table and the stripe patterns. For each hue band the table takes one pure hue through
 * RGBToHSL, changes only its lightness and comes back through HSLToRGB. Nothing is kept between
 * calls, so each call builds its result afresh.
 */
#include "builder/ui/BuilderColors.h"

#include <algorithm>
#include <cmath>

#include "app/ui/ApplicationColors.h"

namespace qrvs::builder {
namespace {

constexpr double kFull = 65535.0;

std::uint16_t To16(double fraction) {
  return static_cast<std::uint16_t>(std::lround(std::clamp(fraction, 0.0, 1.0) * kFull));
}

// One channel of the lightness–saturation cone (the standard two-value construction).
double HueChannel(double m1, double m2, double hue) {
  // HSLToRGB passes hues a third of a turn to either side, so -1/3 has to wrap to 2/3 before the
  // range tests.
  hue -= std::floor(hue);
  if (hue < 1.0 / 6.0) return m1 + (m2 - m1) * hue * 6.0;
  if (hue < 0.5) return m2;
  if (hue < 2.0 / 3.0) return m1 + (m2 - m1) * (2.0 / 3.0 - hue) * 6.0;
  return m1;
}

}  // namespace

THSLColor RGBToHSL(const platform::RGBColor& rgb) {
  const double r = rgb.red / kFull, g = rgb.green / kFull, b = rgb.blue / kFull;
  const double high = std::max({r, g, b}), low = std::min({r, g, b});
  const double l = (high + low) / 2.0;
  THSLColor out;
  // The mean of the highest and lowest channel, in whole 16-bit units.
  out.lightness = static_cast<std::uint16_t>(
      (static_cast<std::uint32_t>(std::max({rgb.red, rgb.green, rgb.blue})) + std::min({rgb.red, rgb.green, rgb.blue})) / 2);
  // A grey keeps hue and saturation 0; going on would divide by a range of zero.
  if (high == low) return out;
  const double range = high - low;
  const double s = l <= 0.5 ? range / (high + low) : range / (2.0 - high - low);
  double h = 0;
  if (high == r)
    h = (g - b) / range;
  else if (high == g)
    h = 2.0 + (b - r) / range;
  else
    h = 4.0 + (r - g) / range;
  h /= 6.0;
  // With red highest and more blue than green the hue is negative: magenta gives -1/6, which wraps
  // to 5/6 and is stored as 54613.
  h -= std::floor(h);
  out.hue = static_cast<std::uint16_t>(std::min(65535.0, std::floor(h * 65536.0)));
  out.saturation = To16(s);
  return out;
}

platform::RGBColor HSLToRGB(const THSLColor& hsl) {
  const double h = hsl.hue / 65536.0, s = hsl.saturation / kFull, l = hsl.lightness / kFull;
  if (s == 0) return {To16(l), To16(l), To16(l)};
  const double m2 = l <= 0.5 ? l * (1.0 + s) : l + s - l * s;
  const double m1 = 2.0 * l - m2;
  return {To16(HueChannel(m1, m2, h + 1.0 / 3.0)), To16(HueChannel(m1, m2, h)), To16(HueChannel(m1, m2, h - 1.0 / 3.0))};
}

platform::ColorTable MakeBuilderColorTable() {
  platform::ColorTable table(kBuilderColorEntries, platform::kBlack);
  for (int m = 1; m <= 15; ++m) {
    THSLColor hsl = RGBToHSL(HueToRGB(static_cast<std::uint16_t>(m * 4112)));
    const std::uint32_t lightness = hsl.lightness;
    const std::uint32_t lo = lightness / 4;
    // For a lightness of 32767, lo is 8191, hi 45873 and step 2355, so the last shade is 43516,
    // just short of hi. The mask leaves hi unchanged only up to a lightness of 46811.
    const std::uint32_t hi = (7 * lightness / 5) & 0xFFFFu;
    const std::uint32_t step = (hi - lo) >> 4;
    for (int k = 0; k < 16; ++k) {
      hsl.lightness = static_cast<std::uint16_t>(lo + static_cast<std::uint32_t>(k) * step);
      table[static_cast<std::size_t>(16 * m - 15 + k)] = HSLToRGB(hsl);
    }
  }
  for (int j = 242; j <= 255; ++j) {
    // At 255 the rounded step of 1/13 ends a hair below 0 and is held at 0.
    const auto grey = static_cast<std::uint16_t>(std::max(0.0, (1.0 - (j - 242) * 0.07692308) * kFull));
    table[static_cast<std::size_t>(j)] = {grey, grey, grey};
  }
  table[0] = platform::kWhite;
  table[255] = platform::kBlack;
  return table;
}

std::array<platform::TPattern, 8> MakePatterns() {
  // Each row is the one before rotated left by one bit; pattern 1 therefore has the last row,
  // 0x8F, at its top.
  static constexpr std::uint8_t kRows[8] = {0x1F, 0x3E, 0x7C, 0xF8, 0xF1, 0xE3, 0xC7, 0x8F};
  std::array<platform::TPattern, 8> patterns{};
  for (int p = 0; p < 8; ++p)
    for (int k = 0; k < 8; ++k) patterns[static_cast<std::size_t>(p)].rows[static_cast<std::size_t>((p + k) % 8)] = kRows[k];
  return patterns;
}

}  // namespace qrvs::builder
