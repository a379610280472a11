// The reconstruction area's geometry and its focus file.

#include "reconstruction/ReconstructionArea.h"

#include <gtest/gtest.h>

namespace {

void ExpectArea(const FRect& a, const FRect& e) {
  EXPECT_FLOAT_EQ(a.top, e.top);
  EXPECT_FLOAT_EQ(a.left, e.left);
  EXPECT_FLOAT_EQ(a.bottom, e.bottom);
  EXPECT_FLOAT_EQ(a.right, e.right);
}

TEST(ReconstructionArea, SelectionsBecomeFractionsOfTheDrawnImage) {
  // A 256² image drawn at 1.5625 over the pane (10, 20, 410, 420).
  const numeric::Rect display{10, 20, 410, 420};
  ExpectArea(AreaFromSelection({110, 120, 310, 320}, display), {0.25f, 0.25f, 0.75f, 0.75f});
  ExpectArea(AreaFromSelection({0, 0, 500, 300}, display), {0, 0, 1, 0.7f});
}

TEST(ReconstructionArea, TypedSizes) {
  struct Case {
    FRect area;
    bool selection;
    float w, h;
    FRect expected;
  };
  const Case cases[] = {
      {{0.25f, 0.25f, 0.75f, 0.75f}, true, 100, 50, {0.40234375f, 0.3046875f, 0.59765625f, 0.6953125f}},
      {{0.75f, 0.75f, 1, 1}, true, 100, 100, {0.609375f, 0.609375f, 1, 1}},
      {{0.25f, 0.25f, 0.75f, 0.75f}, false, 64, 32, {0.4375f, 0.375f, 0.5625f, 0.625f}},
      // Sizes of 0, below 0 or beyond the image stay within the image.
      {{0.25f, 0.25f, 0.75f, 0.75f}, true, 0, -5, {128 / 256.0f, 128 / 256.0f, 129 / 256.0f, 129 / 256.0f}},
      {{0.25f, 0.25f, 0.75f, 0.75f}, true, 1000, 300, {0, 0, 1, 1}},
      {{0, 0, 1, 1}, false, -10, 5000, {0, 127.5f / 256.0f, 1, 128.5f / 256.0f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << " x " << c.h);
    const FRect a = AreaOfTypedSize(c.area, c.selection, c.w, c.h, 256, 256);
    ExpectArea(a, c.expected);
    EXPECT_TRUE(a.left >= 0 && a.top >= 0 && a.right <= 1 && a.bottom <= 1);
  }
}

TEST(ReconstructionArea, ZoomKeepsThePointUnderThePaneCentre) {
  // Pane centre 220, display centre panned to 250: Shift doubles, Option-Shift halves.
  const int zoomed = ZoomedDisplayCentre(250, 220, 0.5f);
  EXPECT_EQ(zoomed, 280);
  EXPECT_EQ(ZoomedDisplayCentre(zoomed, 220, 2.0f), 250);
}

TEST(ReconstructionArea, FocusFile) {
  EXPECT_EQ(ReadFocusValues("-2400 -2380\n-2360\n", 4), (std::vector<float>{-2400, -2380, -2360}));
  EXPECT_EQ(ReadFocusValues("1 2 3 4 5", 2), (std::vector<float>{1, 2}));
  EXPECT_EQ(ReadFocusValues("1\t2 x 4", 4), (std::vector<float>{1, 2}));
  EXPECT_TRUE(ReadFocusValues("none", 4)->empty());
  // A focus that is not a finite number refuses the whole file, with the value named.
  for (const char* text : {"-2400 nan -2360", "inf", "-2400 -1e39", "-INFINITY"}) {
    SCOPED_TRACE(text);
    std::string error;
    EXPECT_EQ(ReadFocusValues(text, 4, &error), std::nullopt);
    EXPECT_NE(error.find("not a finite number"), std::string::npos) << error;
  }
}

}  // namespace
