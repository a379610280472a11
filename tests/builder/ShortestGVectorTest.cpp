// The shortest reciprocal vector of a zone as PrismolithX's crystals ask it: the fixed answers,
// cubic zones, hexagonal and monoclinic cells against a numpy brute force over -10..10
// (tests/data/builder/shortest_g.txt, tools/make_builder_fixtures.py with gemmi's 1/d), and a
// zone with no non-zero solution.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "builder/CellGeometry.h"
#include "crystal/ZoneVectors.h"
#include "tests/builder/BuilderTestSupport.h"

namespace qrvs::builder::test {
namespace {

TEST(BuilderShortestG, FixedAndCubicZones) {
  const Xtal cubic = Cell(4, 4, 4, 90, 90, 90);
  const struct {
    TVector zone, g;
  } fixed[] = {{V(1, 0, 0), V(0, 0, 1)}, {V(0, 0, 1), V(0, 1, 0)}, {V(0, 1, 0), V(1, 0, 0)},
               {V(1.7f, 0.2f, 0), V(0, 0, 1)}};  // truncated to [1 0 0]
  for (const auto& c : fixed) {
    TVector g;
    ASSERT_TRUE(FindShortestGVector(ReciprocalCell(cubic), c.zone, g));
    EXPECT_EQ(g, c.g);
  }
  TVector g;
  ASSERT_TRUE(FindShortestGVector(ReciprocalCell(cubic), V(0, 0, 2), g));
  EXPECT_EQ(std::abs(g.x) + std::abs(g.y), 1.0f);
  EXPECT_EQ(g.z, 0.0f);
  // [1 1 1]: one of the six (1 -1 0) vectors.
  ASSERT_TRUE(FindShortestGVector(ReciprocalCell(cubic), V(1, 1, 1), g));
  EXPECT_EQ(g.x + g.y + g.z, 0.0f);
  EXPECT_FLOAT_EQ(std::abs(g.x) + std::abs(g.y) + std::abs(g.z), 2.0f);
  // [1 0 3]: only h = -9, -6, ... 9 solve h + 3l = 0; the shortest is (0 ±1 0).
  ASSERT_TRUE(FindShortestGVector(ReciprocalCell(cubic), V(1, 0, 3), g));
  EXPECT_EQ(g.x, 0.0f);
  EXPECT_EQ(std::abs(g.y), 1.0f);
  EXPECT_EQ(g.z, 0.0f);
}

TEST(BuilderShortestG, LowSymmetryCellsEqualBruteForce) {
  Xtal x;
  int zones = 0;
  for (const auto& l : FixtureLines("shortest_g.txt")) {
    auto f = [&l](std::size_t i) { return std::stof(l[i]); };
    if (l[0] == "cell") {
      x = Cell(f(2), f(3), f(4), f(5), f(6), f(7));
    } else if (l[0] == "zone") {
      SCOPED_TRACE(l[1] + " " + l[2] + " " + l[3]);
      const TVector zone = V(f(1), f(2), f(3));
      TVector g;
      ASSERT_TRUE(FindShortestGVector(ReciprocalCell(x), zone, g));
      EXPECT_EQ(g.x * zone.x + g.y * zone.y + g.z * zone.z, 0.0f);  // the zone law
      EXPECT_NEAR(LengthOfRecipVector(g, x), f(4), 1e-5 * f(4));
      ++zones;
    }
  }
  EXPECT_EQ(zones, 16);
}

TEST(BuilderShortestG, OnlyTheZeroVectorObeysTheLaw) {
  const Xtal cubic = Cell(4, 4, 4, 90, 90, 90);
  TVector g = V(5, 6, 7);
  EXPECT_FALSE(FindShortestGVector(ReciprocalCell(cubic), V(1, 20, 401), g));
  EXPECT_EQ(g, V(5, 6, 7));
}

}  // namespace
}  // namespace qrvs::builder::test
