// The 8-bit picture of float data.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "multislice/TSimpleImage.h"

namespace {

// Pins how float data and raw bytes become 8-bit pixels: floats scale linearly from the smallest
// finite value to the largest, while fills and byte data keep their values.
TEST(SimpleImage, FloatsMapLinearlyOntoTheByteRange) {
  const float ramp[] = {0, 1, 2, 3};
  EXPECT_EQ(TSimpleImage(2, 2, ramp).Pixels(), (std::vector<std::uint8_t>{0, 85, 170, 255}));
  const float flat[] = {4, 4, 4, 4};
  EXPECT_EQ(TSimpleImage(2, 2, flat).Pixels(), (std::vector<std::uint8_t>(4, 0)));
  // The range comes from the finite values alone, -1 to 1, so infinity does not become 255: it
  // ends at 0, as NaN does.
  const float gaps[] = {std::numeric_limits<float>::quiet_NaN(), -1, 1, std::numeric_limits<float>::infinity()};
  EXPECT_EQ(TSimpleImage(2, 2, gaps).Pixels(), (std::vector<std::uint8_t>{0, 0, 255, 0}));
}

TEST(SimpleImage, FillAndAssign) {
  TSimpleImage image(3, 2);
  image = static_cast<unsigned char>(128);
  EXPECT_EQ(image.Pixels(), (std::vector<std::uint8_t>(6, 128)));
  const unsigned char bytes[] = {1, 2};
  image = TSimpleImage(1, 2, bytes);
  EXPECT_EQ(image.Width(), 1);
  EXPECT_EQ(image.Pixels(), (std::vector<std::uint8_t>{1, 2}));
  EXPECT_TRUE(TSimpleImage(-4, 3).Pixels().empty());
}

}  // namespace
