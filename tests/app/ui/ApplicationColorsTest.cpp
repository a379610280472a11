#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "app/ui/ApplicationColors.h"

namespace {

// An independent HSV to RGB conversion with saturation and value 1 (the hexcone model of
// Smith 1978, as in Python's colorsys.hsv_to_rgb), on a hue in turns.
platform::RGBColor ReferenceHue(double turns) {
  const double h = std::fmod(turns, 1.0) * 6.0;
  const double x = 1.0 - std::fabs(std::fmod(h, 2.0) - 1.0);
  double r = 0, g = 0, b = 0;
  if (h < 1) r = 1, g = x;
  else if (h < 2) r = x, g = 1;
  else if (h < 3) g = 1, b = x;
  else if (h < 4) g = x, b = 1;
  else if (h < 5) r = x, b = 1;
  else r = 1, b = x;
  auto c = [](double v) { return static_cast<std::uint16_t>(std::lround(v * 65535.0)); };
  return {c(r), c(g), c(b)};
}

TEST(ApplicationColors, TableHasWhiteGreyRampHuesAndBlack) {
  const platform::ColorTable table = MakeApplicationColorTable();
  ASSERT_EQ(table.size(), 194u);
  EXPECT_EQ(table[0], (platform::RGBColor{65535, 65535, 65535}));
  EXPECT_EQ(table[1], (platform::RGBColor{65535, 65535, 65535}));
  EXPECT_EQ(table[193], (platform::RGBColor{0, 0, 0}));
  // (128 - i) * 65535 / 127, truncated: 64 gives 33025.88..., 127 gives 516.02...
  EXPECT_EQ(table[64].red, 33025);
  EXPECT_EQ(table[127].blue, 516);
  for (int i = 2; i <= 127; ++i) {
    const platform::RGBColor& c = table[i];
    EXPECT_EQ(c.red, c.green);
    EXPECT_EQ(c.red, c.blue);
    EXPECT_LT(c.red, table[i - 1].red);
  }
}

TEST(ApplicationColors, HueEntriesMatchAnHsvConversion) {
  const platform::ColorTable table = MakeApplicationColorTable();
  for (int i = 128; i <= 192; ++i) {
    SCOPED_TRACE(i);
    // Entry 128 lies one step below red: the hue -1040/65536 of a turn, wrapped.
    const int hue = (i - 129) * 65535 / 63;
    const platform::RGBColor expected = ReferenceHue((hue < 0 ? hue + 65536 : hue) / 65536.0);
    const platform::RGBColor& got = table[i];
    EXPECT_NEAR(got.red, expected.red, 1);
    EXPECT_NEAR(got.green, expected.green, 1);
    EXPECT_NEAR(got.blue, expected.blue, 1);
  }
  EXPECT_EQ(table[129], (platform::RGBColor{65535, 0, 0}));
  // Just below red: a sixth of the circle is 65536 / 6 hue steps, so 1040 steps before red
  // leave 1040 * 6 / 65536 of full blue.
  EXPECT_EQ(table[128].red, 65535);
  EXPECT_NEAR(table[128].blue, 1040 * 6 * 65535.0 / 65536, 1);
  EXPECT_EQ(table[192].red, 65535);
  EXPECT_EQ(table[192].green, 0);
}

TEST(ApplicationColors, LayerColorsCycleEightHuesDownFrom192) {
  const platform::ColorTable table = MakeApplicationColorTable();
  const auto layers = MakeLayerColors(table);
  ASSERT_EQ(layers.size(), 5000u);
  EXPECT_EQ(layers[0], table[192]);
  EXPECT_EQ(layers[7], table[136]);
  EXPECT_EQ(layers[8], table[192]);
  EXPECT_EQ(layers[4999], table[192 - (8 * 4999) % 64]);
}

TEST(ApplicationColors, ElementIndexOutsideTheTableGivesBlack) {
  const platform::ColorTable table = MakeApplicationColorTable();
  EXPECT_EQ(ElementColor(table, 129), (platform::RGBColor{65535, 0, 0}));
  EXPECT_EQ(ElementColor(table, 0), (platform::RGBColor{65535, 65535, 65535}));
  EXPECT_EQ(ElementColor(table, 194), (platform::RGBColor{0, 0, 0}));
  EXPECT_EQ(ElementColor(table, -3), (platform::RGBColor{0, 0, 0}));
}

}  // namespace
