// The residual picture: colour indices row by row at a right angle, and the sheared cell of an
// oblique one, rows placed from the bottom when the image's own angle is 90° or more.

#include <gtest/gtest.h>

#include "image/TImage.h"
#include "refinement/ResidualColourIndex.h"
#include "refinement/ResidualPicture.h"

namespace {

TImage Residual(float gamma) {
  TImage image(2, 2);
  image.Pixels()[0] = 1.5f;   // row 0
  image.Pixels()[1] = 0.5f;
  image.Pixels()[2] = -1.5f;  // row 1
  image.Pixels()[3] = 3.0f;
  image.mGamma = gamma;
  return image;
}

TEST(ResidualPicture, RightAngleCopiesRows) {
  const TResidualPicture p = MakeResidualPicture(Residual(90), 90);
  ASSERT_EQ(p.width, 2);
  ASSERT_EQ(p.height, 2);
  EXPECT_EQ(p.pixels, (std::vector<std::uint8_t>{139, 193, 148, 129}));
}

TEST(ResidualPicture, ObliqueCellIsSheared) {
  // γ = 120 acts as 60°: 2 + 2 cos 60° = 3 wide, 2 sin 60° = 1.73 → 2 high; the image's own angle
  // 120 puts its row 0 at the top of the cell (j = 1), shifted by near(cos 60°) = 1.
  const TResidualPicture p = MakeResidualPicture(Residual(120), 120);
  ASSERT_EQ(p.width, 3);
  ASSERT_EQ(p.height, 2);
  EXPECT_EQ(p.pixels, (std::vector<std::uint8_t>{148, 129, 0, 0, 139, 193}));
  // An image of angle 60 keeps its rows in order.
  const TResidualPicture q = MakeResidualPicture(Residual(60), 120);
  EXPECT_EQ(q.pixels, (std::vector<std::uint8_t>{139, 193, 0, 0, 148, 129}));
}

}  // namespace
