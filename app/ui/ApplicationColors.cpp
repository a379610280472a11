/*
 * Builds the application colour table and looks up layer and element colours in it. The table must
 * be complete before MakeLayerColors runs, because that copies colours out of it and later changes
 * to the table do not reach them.
 */
#include "app/ui/ApplicationColors.h"

#include <cmath>

std::vector<platform::RGBColor> gLayerColors;

namespace {

std::uint16_t Component(double fraction) {
  return static_cast<std::uint16_t>(std::lround(fraction * 65535.0));
}

}  // namespace

platform::RGBColor HueToRGB(std::uint16_t hue) {
  // The six sectors of the HSV hexcone with saturation and value 1 (Smith, "Color gamut
  // transform pairs", SIGGRAPH 1978).
  const double h = hue / 65536.0 * 6.0;
  // The fraction stays below 1, so the sector is 0 to 5 and the default case is sector 5. Hue
  // 32768 gives sector 3 with falling 1, which is cyan.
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

platform::ColorTable MakeApplicationColorTable() {
  platform::ColorTable table(kAppColorTableEntries);
  for (int i = 1; i <= 127; ++i) {
    // Entry 1 gives 65535 and entry 127 gives 516, one step above black.
    const auto grey = static_cast<std::uint16_t>(static_cast<float>((128 - i) * 65535.0 / 127.0));
    table[i] = {grey, grey, grey};
  }
  // Entry 129 has hue 0, pure red; entry 192 has hue 65535, almost red again.
  for (int i = 128; i <= 192; ++i) {
    // Integer division truncates toward zero; entry 128's hue of -1040 wraps to just below red.
    table[i] = HueToRGB(static_cast<std::uint16_t>((i - 129) * 65535 / 63));
  }
  table[0] = platform::kWhite;
  table[193] = platform::kBlack;
  return table;
}

std::vector<platform::RGBColor> MakeLayerColors(const platform::ColorTable& table) {
  std::vector<platform::RGBColor> colors(kLayerColorCount);
  // The highest index read is 192 and is not checked, so the table needs at least 193 entries.
  for (int j = 0; j < kLayerColorCount; ++j) colors[j] = table[192 - (8 * j) % 64];
  return colors;
}

platform::RGBColor ElementColor(const platform::ColorTable& table, int index) {
  if (index < 0 || index >= static_cast<int>(table.size())) return {};
  return table[static_cast<std::size_t>(index)];
}
