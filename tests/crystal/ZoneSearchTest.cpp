#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include "crystal/TCrystal.h"
#include "crystal/ZoneVectors.h"
#include "tests/crystal/CrystalTestSupport.h"

namespace {

struct TZoneCell {
  const char* name;
  float a, b, c, alpha, beta, gamma;
};

// 1/d² [1/Å²] of (h k l) from the inverse of the metric tensor, in double precision: an
// independent reference for the keys of the search.
double InverseSpacingSquared(const TZoneCell& cell, const TVector& g) {
  const double deg = std::numbers::pi / 180;
  const double ca = std::cos(cell.alpha * deg), cb = std::cos(cell.beta * deg),
               cg = std::cos(cell.gamma * deg);
  const double m[3][3] = {{double(cell.a) * cell.a, cell.a * cell.b * cg, cell.a * cell.c * cb},
                          {cell.a * cell.b * cg, double(cell.b) * cell.b, cell.b * cell.c * ca},
                          {cell.a * cell.c * cb, cell.b * cell.c * ca, double(cell.c) * cell.c}};
  const double det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                     m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                     m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
  double inv[3][3];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      const int i1 = (j + 1) % 3, i2 = (j + 2) % 3, j1 = (i + 1) % 3, j2 = (i + 2) % 3;
      inv[i][j] = (m[i1][j1] * m[i2][j2] - m[i1][j2] * m[i2][j1]) / det;
    }
  const double h[3] = {g.x, g.y, g.z};
  double sum = 0;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) sum += h[i] * inv[i][j] * h[j];
  return sum;
}

double CosineBetween(const TZoneCell& cell, const TVector& g1, const TVector& g2) {
  const double s1 = InverseSpacingSquared(cell, g1), s2 = InverseSpacingSquared(cell, g2);
  const double s12 = InverseSpacingSquared(cell, g1 + g2);
  return (s12 - s1 - s2) / (2 * std::sqrt(s1 * s2));
}

float ZoneLaw(const TVector& g, const TVector& zone) {
  return g.x * zone.x + g.y * zone.y + g.z * zone.z;
}

bool RightHanded(const TVector& g1, const TVector& g2, const TVector& zone) {
  const TVector n = g1 * g2;
  return n.x * zone.x >= 0 && n.y * zone.y >= 0 && n.z * zone.z >= 0;
}

// All non-zero (h k l) with indices in -10..10 on the zone.
std::vector<TVector> BruteForceZoneVectors(const TVector& zone) {
  std::vector<TVector> out;
  for (int h = -10; h <= 10; ++h)
    for (int k = -10; k <= 10; ++k)
      for (int l = -10; l <= 10; ++l) {
        const TVector g(h, k, l, 0);
        if ((h || k || l) && ZoneLaw(g, zone) == 0) out.push_back(g);
      }
  return out;
}

void MakeCell(TCrystal& c, const TZoneCell& cell) {
  SetCell(c, cell.a, cell.b, cell.c, cell.alpha, cell.beta, cell.gamma);
}

}  // namespace

// g1 is a shortest zone vector and g2 a shortest right-handed partner at more than 36.87° and
// less than 90°, both checked against a brute-force search with an independent metric.
TEST(ZoneSearch, ShortestVectorsAgreeWithABruteForceSearch) {
  const TZoneCell cubic{"cubic", 4, 4, 4, 90, 90, 90};
  const TZoneCell hexagonal{"hexagonal", 3.2f, 3.2f, 5.2f, 90, 90, 120};
  const TZoneCell triclinic{"triclinic", 5.1f, 6.3f, 7.4f, 78, 95, 104};
  const struct {
    TZoneCell cell;
    TVector zone;
  } cases[] = {
      {cubic, {0, 0, 1, 0}},     {cubic, {1, 1, 0, 0}},     {cubic, {1, 1, 1, 0}},
      {cubic, {1, 2, 3, 0}},     {hexagonal, {0, 0, 1, 0}}, {hexagonal, {1, 1, 0, 0}},
      {triclinic, {0, 0, 1, 0}}, {triclinic, {1, 1, 0, 0}}, {triclinic, {1, -2, 3, 0}},
      {cubic, {2, 0, 1, 0}},     {cubic, {0, 1, -1, 0}},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(std::string(k.cell.name) + " [" + std::to_string(int(k.zone.x)) + " " +
                 std::to_string(int(k.zone.y)) + " " + std::to_string(int(k.zone.z)) + "]");
    TCapturedMessages captured;
    TCrystal c;
    MakeCell(c, k.cell);
    const std::vector<TVector> all = BruteForceZoneVectors(k.zone);
    double shortest = std::numeric_limits<double>::max();
    for (const TVector& g : all) shortest = std::min(shortest, InverseSpacingSquared(k.cell, g));

    TVector g1, g2;
    ASSERT_TRUE(c.FindPerpendicularGVectors(k.zone, g1, g2));
    EXPECT_EQ(ZoneLaw(g1, k.zone), 0);
    EXPECT_EQ(ZoneLaw(g2, k.zone), 0);
    EXPECT_NEAR(InverseSpacingSquared(k.cell, g1), shortest, 1e-5 * shortest);
    const double cosine = CosineBetween(k.cell, g1, g2);
    EXPECT_GT(cosine, 1e-6);
    EXPECT_LT(cosine, 0.8);
    EXPECT_TRUE(RightHanded(g1, g2, k.zone));
    double partner = std::numeric_limits<double>::max();
    for (const TVector& g : all) {
      const double cg = CosineBetween(k.cell, g1, g);
      if (cg > 1e-6 && cg < 0.8 - 1e-6 && RightHanded(g1, g, k.zone))
        partner = std::min(partner, InverseSpacingSquared(k.cell, g));
    }
    EXPECT_NEAR(InverseSpacingSquared(k.cell, g2), partner, 1e-5 * partner);

    const bool special = k.zone.x == 0 && k.zone.y == 0 && k.zone.z == 1;
    if (!special) {
      TVector g;
      ASSERT_TRUE(c.FindShortestGVector(k.zone, g));
      EXPECT_EQ(ZoneLaw(g, k.zone), 0);
      EXPECT_NEAR(InverseSpacingSquared(k.cell, g), shortest, 1e-5 * shortest);
    }
    EXPECT_TRUE(captured.messages.empty());
  }
}

// Among equally short vectors the enumeration order and the Shell sort decide.
TEST(ZoneSearch, TiesFollowTheEnumerationAndTheSort) {
  TCrystal c;
  SetCell(c, 4, 4, 4, 90, 90, 90);
  TVector g1, g2;
  ASSERT_TRUE(c.FindPerpendicularGVectors(TVector(0, 0, 1, 0), g1, g2));
  EXPECT_EQ(g1, TVector(0, 1, 0, 0));
  EXPECT_EQ(g2, TVector(-1, 1, 0, 0));
  TVector g;
  ASSERT_TRUE(c.FindShortestGVector(TVector(1, 1, 0, 0), g));
  EXPECT_EQ(g, TVector(0, 0, -1, 0));

  // Hexagonal [0 0 1]: the partner lies at 60° and makes a right-handed pair with g1.
  SetCell(c, 3.2f, 3.2f, 5.2f, 90, 90, 120);
  ASSERT_TRUE(c.FindPerpendicularGVectors(TVector(0, 0, 1, 0), g1, g2));
  const float cosine = c.ReciprocalDotProduct(g1, g2) /
                       (c.LengthOfRecipVector(g1) * c.LengthOfRecipVector(g2));
  EXPECT_NEAR(cosine, 0.5f, 1e-5f);
  EXPECT_GE(g1.x * g2.y - g1.y * g2.x, 0.0f);
  EXPECT_NEAR(c.LengthOfRecipVector(g1), c.LengthOfRecipVector(g2), 1e-6f);
}

// [0 0 1], [1 0 0] and [0 1 0] (after truncation) have fixed answers whatever the cell.
TEST(ZoneSearch, SpecialZonesHaveFixedAnswers) {
  TCrystal c;
  SetCell(c, 6, 3, 4, 90, 90, 90);  // (1 0 0) is shorter than (0 1 0)
  const struct {
    TVector zone, g;
  } cases[] = {{{0, 0, 1, 0}, {0, 1, 0, 0}},
               {{1, 0, 0, 0}, {0, 0, 1, 0}},
               {{0, 1, 0, 0}, {1, 0, 0, 0}},
               {{0.5f, 0.5f, 1, 0}, {0, 1, 0, 0}}};
  for (const auto& k : cases) {
    TVector g(7, 7, 7, 7);
    ASSERT_TRUE(c.FindShortestGVector(k.zone, g));
    EXPECT_EQ(g, k.g);
  }
  // [0 0 2] is searched: the shortest vector of the l = 0 plane is along a*.
  TVector g;
  ASSERT_TRUE(c.FindShortestGVector(TVector(0, 0, 2, 0), g));
  EXPECT_EQ(std::fabs(g.x), 1.0f);
  EXPECT_EQ(g.y, 0.0f);
  EXPECT_EQ(g.z, 0.0f);
}

// A zone without a non-zero vector in range, or with all of them on one line, is refused with
// a message; the outputs are not touched.
TEST(ZoneSearch, ZonesWithoutAVectorOrAPartnerAreRefused) {
  TCapturedMessages captured;
  TCrystal c;
  SetCell(c, 4, 4, 4, 90, 90, 90);
  TVector g(5, 5, 5, 0), g1(5, 5, 5, 0), g2(6, 6, 6, 0);
  EXPECT_FALSE(c.FindShortestGVector(TVector(1, 21, 443, 0), g));
  EXPECT_EQ(g, TVector(5, 5, 5, 0));
  EXPECT_FALSE(c.FindPerpendicularGVectors(TVector(1, 21, 443, 0), g1, g2));
  EXPECT_FALSE(c.FindPerpendicularGVectors(TVector(1, 0, 443, 0), g1, g2));
  EXPECT_EQ(g1, TVector(5, 5, 5, 0));
  EXPECT_EQ(g2, TVector(6, 6, 6, 0));
  ASSERT_EQ(captured.messages.size(), 3u);
  EXPECT_NE(captured.messages[0].find("has no reciprocal-lattice vector"), std::string::npos);
  EXPECT_NE(captured.messages[2].find("no second reciprocal-lattice vector"), std::string::npos);
}

TEST(ZoneSearch, ShellSortOrdersByKeyAndNeverSwapsEqualKeys) {
  std::vector<TVector> v = {{0, 0, 0, 0}, {1, 0, 0, 0}, {2, 0, 0, 0}, {3, 0, 0, 0}, {4, 0, 0, 0}};
  std::vector<float> keys = {3, 1, 3, 0, 1};
  SortZoneVectors(v, keys);
  // Traced by hand through the gap-2 and gap-1 passes: the sort is not stable, the two keys 1
  // end in the order 4, 1.
  EXPECT_EQ(keys, (std::vector<float>{0, 1, 1, 3, 3}));
  for (int i = 0; i < 5; ++i) EXPECT_EQ(v[std::size_t(i)].x, (std::vector<float>{3, 4, 1, 0, 2})[std::size_t(i)]) << i;
  std::vector<float> equal = {2, 2, 2};
  std::vector<TVector> w = {{0, 0, 0, 0}, {1, 0, 0, 0}, {2, 0, 0, 0}};
  SortZoneVectors(w, equal);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(w[std::size_t(i)].x, float(i));
  std::vector<float> none;
  SortZoneVectors(w, none);
  EXPECT_EQ(w[0].x, 0.0f);
}

// The real direction normal to the planes (h k l), divided by its smallest non-zero component.
TEST(ZoneSearch, RealZoneOfAReciprocalVector) {
  TCrystal c;
  SetCell(c, 4, 4, 4, 90, 90, 90);
  TVector v(0, 2, 1, 0);
  c.CalculateRealZoneFromReciprocal(v);
  EXPECT_NEAR(v.x, 0, 1e-5);
  EXPECT_NEAR(v.y, 2, 1e-5);
  EXPECT_NEAR(v.z, 1, 1e-5);
  // Hexagonal: the normal of (1 0 0) is [2 1 0].
  SetCell(c, 3.2f, 3.2f, 5.2f, 90, 90, 120);
  v = TVector(1, 0, 0, 0);
  c.CalculateRealZoneFromReciprocal(v);
  EXPECT_NEAR(v.x, 2, 1e-4);
  EXPECT_NEAR(v.y, 1, 1e-4);
  EXPECT_NEAR(v.z, 0, 1e-5);
}
