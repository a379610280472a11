/*
 * Checks how a circle's bounding rectangle is rounded to integers.
 */
#include "graph/TGraphicsCircle.h"

#include <gtest/gtest.h>

TEST(GraphicsCircle, RectangleRoundsHalvesAwayFromZero) {
  const TGraphicsCircle circle(1.5f, 2.5f, 0.5f, platform::kRed, nullptr);
  EXPECT_EQ(circle.GetObjectRect(), platform::MakeRect(1, 2, 2, 3));
  const TGraphicsCircle negative(-1.5f, -2.5f, 1.0f, platform::kRed, nullptr);
  // Edges −2.5, −3.5, −0.5 and −1.5 are all halves; truncation would give −2, −3, 0, −1.
  EXPECT_EQ(negative.GetObjectRect(), platform::MakeRect(-3, -4, -1, -2));
}
