// The section grid against a plain scan over every point: points inside and outside its box,
// search distances below and above the bin size, limits at and below the search distance.

#include <gtest/gtest.h>

#include <array>
#include <random>
#include <vector>

#include "builder/SectionGrid.h"

namespace qrvs::builder {
namespace {

TEST(SectionGrid, AnswersAsAPlainScan) {
  std::mt19937 random(11);
  std::uniform_real_distribution<float> inside(0, 10), around(-4, 14), distance(0.05f, 3.0f);
  int close = 0, far = 0;
  for (int round = 0; round < 20; ++round) {
    const float d = distance(random);
    const std::size_t n = 50 + static_cast<std::size_t>(round) * 40;
    TSectionGrid grid({0, 0, 0}, {10, 10, 10}, d, n);
    std::vector<std::array<float, 3>> points;
    for (std::size_t k = 0; k < n; ++k) {
      // One point in five lies outside the box.
      auto& c = k % 5 == 0 ? around : inside;
      const std::array<float, 3> p{c(random), c(random), c(random)};
      points.push_back(p);
      grid.Add(p[0], p[1], p[2]);
    }
    for (int q = 0; q < 300; ++q) {
      const std::array<float, 3> p{around(random), around(random), around(random)};
      for (const float limit : {d, 0.9f * d}) {
        bool expected = false;
        for (const auto& s : points) {
          const float dx = p[0] - s[0], dy = p[1] - s[1], dz = p[2] - s[2];
          expected = expected || dx * dx + dy * dy + dz * dz < limit * limit;
        }
        ASSERT_EQ(grid.AnyCloser(p[0], p[1], p[2], limit * limit), expected) << round << " " << q;
        (expected ? close : far)++;
      }
    }
  }
  // Both answers were met.
  EXPECT_GT(close, 100);
  EXPECT_GT(far, 100);
  // Added unless closer: a second point at the same place is refused, one far away taken.
  TSectionGrid grid({0, 0, 0}, {5, 5, 5}, 1.0f, 4);
  EXPECT_TRUE(grid.AddUnlessCloser(1, 1, 1, 1));
  EXPECT_FALSE(grid.AddUnlessCloser(1.5f, 1, 1, 1));
  EXPECT_TRUE(grid.AddUnlessCloser(3, 1, 1, 1));
  EXPECT_EQ(grid.size(), 2u);
}

// Points added all at once on all cores and numbered in their order, asked about the points
// numbered below a given one, and forgotten from a number on, as a plain scan over the first
// points.
TEST(SectionGrid, PointsAddedTogetherAnswerByNumber) {
  std::mt19937 random(23);
  std::uniform_real_distribution<float> inside(0, 20), around(-2, 22);
  std::vector<std::array<float, 3>> points(40000);
  for (auto& p : points) p = {inside(random), inside(random), inside(random)};
  const float d = 0.3f;
  TSectionGrid grid({0, 0, 0}, {20, 20, 20}, d, points.size());
  grid.Add(points[0][0], points[0][1], points[0][2]);
  grid.AddAll(points[1].data(), 3, points.size() - 1);
  const std::size_t kept = 25000;
  auto plain = [&](const std::array<float, 3>& c, std::size_t before) {
    for (std::size_t k = 0; k < before; ++k) {
      const float dx = c[0] - points[k][0], dy = c[1] - points[k][1], dz = c[2] - points[k][2];
      if (dx * dx + dy * dy + dz * dz < d * d) return true;
    }
    return false;
  };
  int close = 0;
  for (int q = 0; q < 400; ++q) {
    const std::size_t before = static_cast<std::size_t>(q) * 97 % points.size();
    // Every other query sits just off a point, numbered below or above `before`.
    std::array<float, 3> c{around(random), around(random), around(random)};
    if (q % 2 == 0) c = points[static_cast<std::size_t>(q) * 131 % points.size()], c[0] += 0.5f * d;
    const bool expected = plain(c, before);
    ASSERT_EQ(grid.AnyCloserBefore(c[0], c[1], c[2], d * d, before), expected) << q;
    close += expected;
  }
  EXPECT_GT(close, 50);
  grid.KeepFirst(kept);
  EXPECT_EQ(grid.size(), kept);
  for (int q = 0; q < 400; ++q) {
    std::array<float, 3> c = points[static_cast<std::size_t>(q) * 89 % points.size()];
    c[1] += 0.5f * d;
    ASSERT_EQ(grid.AnyCloser(c[0], c[1], c[2], d * d), plain(c, kept)) << q;
  }
  // The numbering goes on after the forgotten points: a point added now is number `kept`.
  grid.Add(50, 50, 50);
  EXPECT_FALSE(grid.AnyCloserBefore(50, 50, 50, d * d, kept));
  EXPECT_TRUE(grid.AnyCloserBefore(50, 50, 50, d * d, kept + 1));
}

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
