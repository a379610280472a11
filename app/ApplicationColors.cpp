/*
 * Computes the colour table by formula and copies colours out of it for layers and elements, so
 * the returned lists stay valid after the table is gone. HueToRGB supplies the coloured stretch of
 * the table, the grey ramp is linear, and the two end entries are set by hand.
 */
#include "app/ApplicationColors.h"

#include <cmath>

namespace {

std::uint16_t Component(double fraction) {
  return static_cast<std::uint16_t>(std::lround(fraction * 65535.0));
}

}  // namespace

TRGBColor HueToRGB(std::uint16_t hue) {
  // The six sectors of the HSV hexcone with saturation and value 1 (Smith, "Color gamut
  // transform pairs", SIGGRAPH 1978).
  const double h = hue / 65536.0 * 6.0;
  // A hue is at most 65535, so h stays below 6 and the default case is sector 5 alone.
  const int sector = static_cast<int>(h);
  const double rising = h - sector;
  const double falling = 1.0 - rising;
  switch (sector) {
    case 0: return {65535, Component(rising), 0};
    case 1: return {Component(falling), 65535, 0};
    case 2: return {0, 65535, Component(rising)};
    case 3: return {0, Component(falling), 65535};
    case 4: return {Component(rising), 0, 65535};
    default: return {65535, 0, Component(falling)};
  }
}

TColorTable MakeApplicationColorTable(std::uint32_t seed) {
  TColorTable table;
  table.mSeed = seed;
  table.mFlags = 0x00C0;
  table.mEntries.resize(kAppColorTableEntries);
  for (int i = 1; i <= 127; ++i) {
    // Entry 1 gives 65535 and entry 127 gives 516, so the ramp stops just short of black.
    const auto grey = static_cast<std::uint16_t>(static_cast<float>((128 - i) * 65535.0 / 127.0));
    table.mEntries[i] = {static_cast<std::int16_t>(i), {grey, grey, grey}};
  }
  for (int i = 128; i <= 192; ++i) {
    // Integer division truncates toward zero; entry 128's hue of -1040 wraps to just below red.
    const auto hue = static_cast<std::uint16_t>((i - 129) * 65535 / 63);
    // Entry 129 has hue 0, pure red, and entry 192 has hue 65535, one step before red again.
    table.mEntries[i] = {static_cast<std::int16_t>(i), HueToRGB(hue)};
  }
  table.mEntries[0] = {0, {65535, 65535, 65535}};
  table.mEntries[193] = {193, {0, 0, 0}};
  return table;
}

std::vector<TRGBColor> MakeLayerColors(const TColorTable& table) {
  // The table must hold at least 193 entries, as the index below is used unchecked.
  std::vector<TRGBColor> colors(kLayerColorCount);
  for (int j = 0; j < kLayerColorCount; ++j)
    colors[j] = table.mEntries[192 - (8 * j) % 64].mColor;
  return colors;
}

std::array<TRGBColor, kElementCount> ElementColors(
    const TColorTable& table, const std::array<std::int16_t, kElementCount>& indices) {
  // The braces zero the array, which is what leaves a skipped element black.
  std::array<TRGBColor, kElementCount> colors{};
  for (int i = 0; i < kElementCount; ++i) {
    const int index = indices[i];
    if (index >= 0 && index < static_cast<int>(table.mEntries.size()))
      colors[i] = table.mEntries[index].mColor;
  }
  return colors;
}
