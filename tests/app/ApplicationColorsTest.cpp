/*
 * Checks the 194-entry application colour table and the layer and element colours picked from it.
 * The hue entries are compared with a separate HSV conversion, so that an error in the table's own
 * arithmetic can't hide in the expected values. The other tests use fixed entries and index
 * arithmetic.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "app/ApplicationColors.h"

namespace {

// An independent HSV to RGB conversion with saturation and value 1 (the hexcone model of
// Smith 1978, as in Python's colorsys.hsv_to_rgb), on a hue in turns.
TRGBColor ReferenceHue(double turns) {
  const double h = std::fmod(turns, 1.0) * 6.0;
  // Rises and falls between 0 and 1 across each pair of sectors: h = 0.5 and h = 1.5 both give
  // 0.5. It is the channel in transition, while one other stays full and the third zero.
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
  const TColorTable table = MakeApplicationColorTable(7);
  ASSERT_EQ(table.mEntries.size(), 194u);
  for (int i = 0; i < 194; ++i) EXPECT_EQ(table.mEntries[i].mValue, i);

  EXPECT_EQ(table.mEntries[0].mColor, (TRGBColor{65535, 65535, 65535}));
  EXPECT_EQ(table.mEntries[1].mColor, (TRGBColor{65535, 65535, 65535}));
  EXPECT_EQ(table.mEntries[193].mColor, (TRGBColor{0, 0, 0}));
  // (128 - i) * 65535 / 127, truncated: 64 gives 33025.88..., 127 gives 516.02...
  EXPECT_EQ(table.mEntries[64].mColor.mRed, 33025);
  EXPECT_EQ(table.mEntries[127].mColor.mBlue, 516);
  // Entry 1 is the white end of the ramp, (128 - 1) * 65535 / 127 = 65535, so the strict decrease
  // can be tested from entry 2 on.
  for (int i = 2; i <= 127; ++i) {
    const TRGBColor& c = table.mEntries[i].mColor;
    EXPECT_EQ(c.mRed, c.mGreen);
    EXPECT_EQ(c.mRed, c.mBlue);
    EXPECT_LT(c.mRed, table.mEntries[i - 1].mColor.mRed);
  }
}

TEST(ApplicationColors, HueEntriesMatchAnHsvConversion) {
  const TColorTable table = MakeApplicationColorTable(0);
  for (int i = 128; i <= 192; ++i) {
    SCOPED_TRACE(i);
    // Entry 128 lies one step below red: the hue -1040/65536 of a turn, wrapped.
    const int hue = (i - 129) * 65535 / 63;
    const TRGBColor expected = ReferenceHue((hue < 0 ? hue + 65536 : hue) / 65536.0);
    const TRGBColor& got = table.mEntries[i].mColor;
    // One unit of tolerance, since the reference rounds to the nearest value and a truncating
    // conversion may land one lower.
    EXPECT_NEAR(got.mRed, expected.mRed, 1);
    EXPECT_NEAR(got.mGreen, expected.mGreen, 1);
    EXPECT_NEAR(got.mBlue, expected.mBlue, 1);
  }
  EXPECT_EQ(table.mEntries[129].mColor, (TRGBColor{65535, 0, 0}));
  // Just below red: a sixth of the circle is 65536 / 6 hue steps, so 1040 steps before red
  // leave 1040 * 6 / 65536 of full blue.
  EXPECT_EQ(table.mEntries[128].mColor.mRed, 65535);
  EXPECT_NEAR(table.mEntries[128].mColor.mBlue, 1040 * 6 * 65535.0 / 65536, 1);
  // Hue 63 * 65535 / 63 = 65535 stops one step short of a full turn: red is full, green zero, and
  // a trace of blue, about 6, remains.
  EXPECT_EQ(table.mEntries[192].mColor.mRed, 65535);
  EXPECT_EQ(table.mEntries[192].mColor.mGreen, 0);
}

// Layer i takes entry 192 - (8 * i) % 64: layer 7 gives 192 - 56 = 136, layer 8 starts again at
// 192, and layer 4999 gives 136.
TEST(ApplicationColors, LayerColorsCycleEightHuesDownFrom192) {
  const TColorTable table = MakeApplicationColorTable(0);
  const auto layers = MakeLayerColors(table);
  ASSERT_EQ(layers.size(), 5000u);
  EXPECT_EQ(layers[0], table.mEntries[192].mColor);
  EXPECT_EQ(layers[7], table.mEntries[136].mColor);
  EXPECT_EQ(layers[8], table.mEntries[192].mColor);
  EXPECT_EQ(layers[4999], table.mEntries[192 - (8 * 4999) % 64].mColor);
}

// The table ends at 193, so 500 and -3 both miss it. Elements left at index 0 take entry 0, white.
TEST(ApplicationColors, ElementIndexOutsideTheTableGivesBlack) {
  const TColorTable table = MakeApplicationColorTable(0);
  std::array<std::int16_t, kElementCount> indices{};
  indices[0] = 129;
  indices[1] = 500;
  indices[2] = -3;
  const auto colors = ElementColors(table, indices);
  EXPECT_EQ(colors[0], (TRGBColor{65535, 0, 0}));
  EXPECT_EQ(colors[1], (TRGBColor{0, 0, 0}));
  EXPECT_EQ(colors[2], (TRGBColor{0, 0, 0}));
  EXPECT_EQ(colors[3], (TRGBColor{65535, 65535, 65535}));
}

}  // namespace
