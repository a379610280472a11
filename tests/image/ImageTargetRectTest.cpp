// Where an image drawn into another window's rectangle goes: fitted, centred, proportions kept,
// the sheared cell of an oblique image, and a single row filling the rectangle.

#include <gtest/gtest.h>

#include <cmath>

#include "image/ImageTargetRect.h"

namespace {

TEST(ImageTargetRect, FitsCentresAndKeepsProportions) {
  const platform::Rect dest = platform::MakeRect(10, 20, 110, 120);
  const platform::Rect wide = ImageTargetRect(512, 256, dest, false, 1, true);
  EXPECT_EQ(wide, platform::MakeRect(10, 45, 110, 95));  // 100 × 50, 25 below the top
  // The calculation's sampling ratio stretches the height first.
  const platform::Rect stretched = ImageTargetRect(512, 256, dest, true, 2, true);
  EXPECT_EQ(stretched, dest);
  EXPECT_EQ(ImageTargetRect(300, 1, dest, false, 1, true), dest);
  EXPECT_EQ(ImageTargetRect(300, 1, dest, false, 1, false).Height(), 0);
}

TEST(ImageTargetRect, ObliqueCellIsShownSheared) {
  long w = 0, h = 0;
  ShownImageSize(100, 100, 120, w, h);
  EXPECT_EQ(w, 150);                                       // 100 + 100 cos 60°
  EXPECT_EQ(h, std::lround(100 * std::sqrt(3.0) / 2));    // 100 sin 60° = 87
  ShownImageSize(100, 80, 90, w, h);
  EXPECT_EQ(w, 100);
  EXPECT_EQ(h, 80);
}

}  // namespace
