// The orientation-relation checks against angles worked out here in double precision from the
// cell metric: cubic, hexagonal, monoclinic (the ac·cos β term) and triclinic (the bc·cos α term)
// cells, the 0.01 rad tolerance on both sides, parallel vectors, and the perpendicularity test.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "builder/OrientationTests.h"
#include "builder/TBuilderState.h"
#include "tests/builder/BuilderTestSupport.h"

namespace qrvs::builder::test {
namespace {

// The angle between two lattice vectors from the metric G, all in double.
double MetricAngle(const Xtal& x, const TVector& p, const TVector& q) {
  const double a = x.a, b = x.b, c = x.c;
  const double g[3][3] = {{a * a, a * b * std::cos(double(x.gamma)), a * c * std::cos(double(x.beta))},
                          {a * b * std::cos(double(x.gamma)), b * b, b * c * std::cos(double(x.alpha))},
                          {a * c * std::cos(double(x.beta)), b * c * std::cos(double(x.alpha)), c * c}};
  const double u[3] = {p.x, p.y, p.z}, v[3] = {q.x, q.y, q.z};
  auto dot = [&](const double* r, const double* s) {
    double t = 0;
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) t += r[i] * g[i][j] * s[j];
    return t;
  };
  return std::acos(dot(u, v) / std::sqrt(dot(u, u) * dot(v, v)));
}

TEST(OrientationTests, RelationsOfTheTable) {
  const Xtal cubic = Cell(4, 4, 4, 90, 90, 90);
  EXPECT_TRUE(PossibleOrientationRelationship(cubic, V(0, 0, 1), V(1, 0, 0), cubic, V(0, 0, 1), V(1, 0, 0)));
  EXPECT_FALSE(PossibleOrientationRelationship(cubic, V(0, 0, 1), V(1, 0, 0), cubic, V(0, 0, 1), V(1, 0, 1)));
  // Hexagonal: [1 0 0] and [0 1 0] are 120° apart.
  const Xtal hexagonal = Cell(3, 3, 5, 90, 90, 120);
  EXPECT_NEAR(AngleBetweenLatticeVectors(hexagonal, V(1, 0, 0), V(0, 1, 0)), 2 * std::numbers::pi / 3, 1e-5);
  EXPECT_FALSE(PossibleOrientationRelationship(hexagonal, V(1, 0, 0), V(0, 1, 0), cubic, V(1, 0, 0), V(0, 1, 0)));
  // Monoclinic β and triclinic α enter both lengths and the product.
  const Xtal monoclinic = Cell(5.1f, 6.2f, 7.3f, 90, 103, 90);
  const Xtal triclinic = Cell(5.1f, 6.2f, 7.3f, 78, 95, 101);
  struct TCase {
    const Xtal* x;
    TVector p, q;
  } cases[] = {{&monoclinic, V(1, 0, 1), V(1, 0, -2)}, {&monoclinic, V(2, 1, 1), V(0, 0, 1)},
               {&triclinic, V(0, 1, 1), V(0, 1, -1)},  {&triclinic, V(1, 2, 3), V(-1, 1, 2)}};
  for (const TCase& c : cases) {
    const double expected = MetricAngle(*c.x, c.p, c.q);
    EXPECT_NEAR(AngleBetweenLatticeVectors(*c.x, c.p, c.q), expected, 1e-5);
    EXPECT_TRUE(PossibleOrientationRelationship(*c.x, c.p, c.q, *c.x, c.p, c.q));
  }
  // The tolerance: a cubic pair against a cell whose γ makes the angle between [1 0 0] and
  // [0 1 0] differ from 90° by 0.009 and by 0.011 rad.
  for (const auto& [delta, pass] : {std::pair{0.009, true}, std::pair{0.011, false}}) {
    Xtal turned = cubic;
    turned.gamma = static_cast<float>(std::numbers::pi / 2 + delta);
    EXPECT_EQ(PossibleOrientationRelationship(cubic, V(1, 0, 0), V(0, 1, 0), turned, V(1, 0, 0), V(0, 1, 0)), pass)
        << delta;
  }
}

TEST(OrientationTests, ParallelVectorsAndZeroVectors) {
  // The cosine rounds beyond 1 in single precision for some parallel pairs: clamped, they pass.
  const Xtal triclinic = Cell(5.1f, 6.2f, 7.3f, 78, 95, 101);
  for (const TVector& v : {V(1, 1, 1), V(1, 2, 3), V(3, 7, 11), V(0.1f, 0.3f, 0.7f)}) {
    const TVector twice = V(2 * v.x, 2 * v.y, 2 * v.z);
    EXPECT_FLOAT_EQ(AngleBetweenLatticeVectors(triclinic, v, twice) + 1.0f, 1.0f);
    EXPECT_TRUE(PossibleOrientationRelationship(triclinic, v, twice, triclinic, twice, v));
  }
  // A vector of no length has no angle: the relation is impossible.
  EXPECT_FALSE(PossibleOrientationRelationship(triclinic, V(0, 0, 0), V(1, 0, 0), triclinic, V(0, 0, 0), V(1, 0, 0)));
  // Through the state's relation.
  TBuilderState state;
  state.Slot(TCrystalId::A).xtal = Cell(4, 4, 4, 90, 90, 90);
  state.Slot(TCrystalId::B).xtal = Cell(3, 3, 5, 90, 90, 120);
  state.orientation.VA1 = V(0, 0, 1), state.orientation.VA2 = V(1, 0, 0);
  state.orientation.VB1 = V(0, 0, 1), state.orientation.VB2 = V(1, 0, 0);
  EXPECT_TRUE(PossibleRelation(state));
  state.orientation.VB2 = V(1, 0, 1);
  EXPECT_FALSE(PossibleRelation(state));
}

TEST(OrientationTests, Perpendicular) {
  EXPECT_TRUE(IsPerpendicular(V(1, 0, 0), V(0.00005f, 1, 0)));
  EXPECT_FALSE(IsPerpendicular(V(1, 0, 0), V(0.0002f, 1, 0)));
  EXPECT_TRUE(IsPerpendicular(V(0, 0, 3), V(2, 5, 0)));
}

}  // namespace
}  // namespace qrvs::builder::test
