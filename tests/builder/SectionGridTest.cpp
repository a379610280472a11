// The packed section grid against a plain scan over every point: points on its box's faces,
// queries outside it, and search distances below and above the bin size.

#include <gtest/gtest.h>

#include <array>
#include <random>
#include <vector>

#include "builder/SectionGrid.h"

namespace qrvs::builder {
namespace {

// The packed grid made on all cores (the points span several blocks) answers as the plain scan,
// for points on the box's faces and queries outside it.
TEST(SectionGrid, PackedGridAnswersAsAPlainScan) {
  std::mt19937 random(5);
  std::uniform_real_distribution<float> inside(0, 40), around(-2, 42);
  // x, y, z and a fourth float that the grid skips.
  std::vector<std::array<float, 4>> points(20000);
  for (auto& p : points) p = {inside(random), inside(random), inside(random), -1};
  points[0] = {0, 0, 0, -1};
  points[1] = {40, 40, 40, -1};
  TPackedSectionGrid grid;
  for (const float d : {0.1f, 0.4f}) {
    grid.Build(points[0].data(), 4, points.size(), d);
    int close = 0;
    for (int q = 0; q < 300; ++q) {
      std::array<float, 3> c{around(random), around(random), around(random)};
      // Every fourth query sits just off a point.
      if (q % 4 == 0) {
        const auto& p = points[static_cast<std::size_t>(q) * 97 % points.size()];
        c = {p[0] + 0.6f * d, p[1], p[2]};
      }
      bool expected = false;
      for (const auto& p : points) {
        const float dx = c[0] - p[0], dy = c[1] - p[1], dz = c[2] - p[2];
        expected = expected || dx * dx + dy * dy + dz * dz < d * d;
      }
      ASSERT_EQ(grid.AnyCloser(c[0], c[1], c[2], d * d), expected) << d << " " << q;
      close += expected;
    }
    EXPECT_GT(close, 60);
    EXPECT_LT(close, 290);
  }
  // No points: nothing is closer.
  grid.Build(nullptr, 4, 0, 1.0f);
  EXPECT_FALSE(grid.AnyCloser(0, 0, 0, 1e9f));
}

}  // namespace
}  // namespace qrvs::builder
