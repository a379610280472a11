// Zone axes: the nearest simple zone against exact integer arithmetic, the label, plane normals
// as real directions, the zone a turned view looks along, and the axis outline's area.

#include <gtest/gtest.h>

#include <numbers>
#include <numeric>
#include <random>

#include "builder/CrystalView.h"
#include "builder/ZoneAxes.h"
#include "tests/builder/BuilderTestSupport.h"

namespace qrvs::builder::test {
namespace {

using P = std::array<float, 3>;

P Nearest(P p) {
  SetNearestZone(p[0], p[1], p[2]);
  return p;
}

TEST(BuilderZoneAxes, NearestZoneTable) {
  const std::vector<std::pair<P, P>> cases = {
      {{0.5f, 0.5f, 1.0f}, {1, 1, 2}},     {{0.33333f, 0.66667f, 1.0f}, {1, 2, 3}},
      {{1, 1.5f, 0}, {2, 3, 0}},          {{6, 7, 0}, {6, 7, 0}},
      {{-2, 0.0005f, 4}, {-1, 0, 2}},     {{1, 0, 20}, {0, 0, 1}},
      {{0, 0, -3}, {0, 0, -1}},           {{0, 0, 0}, {0, 0, 0}},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(Nearest(in), out) << ::testing::PrintToString(in);
}

// Scaled primitive integer zones whose nonzero indices span at most a decade come back reduced.
TEST(BuilderZoneAxes, NearestZoneOfScaledIntegerZones) {
  std::mt19937 random(5);
  std::uniform_int_distribution<int> index(-6, 6);
  std::uniform_real_distribution<float> scale(0.05f, 20.0f);
  int tried = 0;
  while (tried < 1000) {
    int n[3] = {index(random), index(random), index(random)};
    const int g = std::gcd(std::gcd(n[0], n[1]), n[2]);
    if (g == 0) continue;
    int lo = 100, hi = 0;
    for (int& c : n) {
      c /= g;
      if (c != 0) lo = std::min(lo, std::abs(c)), hi = std::max(hi, std::abs(c));
    }
    if (hi > 10 * lo) continue;
    ++tried;
    const float s = scale(random);
    const P got = Nearest({n[0] * s, n[1] * s, n[2] * s});
    EXPECT_EQ(got, (P{static_cast<float>(n[0]), static_cast<float>(n[1]), static_cast<float>(n[2])}))
        << n[0] << " " << n[1] << " " << n[2] << " x " << s;
  }
}

TEST(BuilderZoneAxes, Label) {
  EXPECT_EQ(ZoneLabel(0, 0, 5), "[UVW]: 0 0 1");
  EXPECT_EQ(ZoneLabel(0, 0, -3), "[UVW]: 0 0 -1");
  EXPECT_EQ(ZoneLabel(2, -1.7f, 3), "[UVW]: 2 -1 3");
  EXPECT_EQ(ZoneLabel(0, 0, 0), "[UVW]: 0 0 0");
  EXPECT_EQ(ZoneLabel(2500, 0, 1), std::nullopt);
}

TEST(BuilderZoneAxes, PlaneNormalAsRealDirection) {
  TCapturedState s;
  Xtal& cubic = s.state.Slot(TCrystalId::A).xtal;
  cubic = Cell(4, 4, 4, 90, 90, 90);
  ASSERT_TRUE(s.state.SetCellMatrices(TCrystalId::A));
  auto real = [&](const Xtal& x, float h, float k, float l) {
    const TVector r = CalculateRealZoneFromReciprocal(s.state, x, V(h, k, l));
    return P{r.x, r.y, r.z};
  };
  EXPECT_EQ(real(cubic, 0, 0, 1), (P{0, 0, 1}));
  EXPECT_EQ(real(cubic, 0, 0, 2), (P{0, 0, 1}));
  EXPECT_EQ(real(cubic, 1, 1, 0), (P{1, 1, 0}));
  EXPECT_EQ(real(cubic, 0, 0, 0), (P{0, 0, 0}));
  // (1 1 1) of a hexagonal cell: the direction is normal to [1 −1 0] and [0 1 −1], which lie in
  // the plane: r·S·p = 0 with the metric S.
  Xtal& hex = s.state.Slot(TCrystalId::B).xtal;
  hex = Cell(3.25f, 3.25f, 5.21f, 90, 90, 120);
  ASSERT_TRUE(s.state.SetCellMatrices(TCrystalId::B));
  const P r = real(hex, 1, 1, 1);
  const TMatrix& S = s.state.Slot(TCrystalId::B).S;
  for (const P& p : {P{1, -1, 0}, P{0, 1, -1}}) {
    double dot = 0;
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) dot += r[static_cast<std::size_t>(i)] * S.m[i][j] * p[static_cast<std::size_t>(j)];
    EXPECT_NEAR(dot, 0, 1e-4);
  }
}

TEST(BuilderZoneAxes, TurnedViewNamesItsZone) {
  struct Case {
    std::array<float, 6> cell;
    P zone, label;
  };
  const std::vector<Case> cases = {
      {{4, 4, 4, 90, 90, 90}, {0, 0, -1}, {0, 0, -1}},
      {{5.1f, 6.3f, 7.2f, 90, 103.5f, 90}, {2, 1, 3}, {2, 1, 3}},
      {{3.25f, 3.25f, 5.21f, 90, 90, 120}, {2, 2, 0}, {1, 1, 0}},
  };
  for (const Case& c : cases) {
    TCapturedState s;
    Xtal& x = s.state.Slot(TCrystalId::A).xtal;
    x = Cell(c.cell[0], c.cell[1], c.cell[2], c.cell[3], c.cell[4], c.cell[5]);
    ASSERT_TRUE(s.state.SetCellMatrices(TCrystalId::A));
    OrientAlongZone(s.state, x, V(c.zone[0], c.zone[1], c.zone[2]));
    // Turning about the viewing axis keeps the zone.
    SetDisRotMatrix(s.state, TypeRotAxis::kZAxis, 0.7f);
    RebuildScreenMatrix(s.state, x);
    const TVector z = ViewZone(x.transform);
    EXPECT_EQ((P{z.x, z.y, z.z}), c.label) << ::testing::PrintToString(c.zone);
  }
  // A quarter turn about the screen's y axis from [0 0 1] of a cubic cell looks along ±a.
  TCapturedState s;
  Xtal& x = s.state.Slot(TCrystalId::A).xtal;
  x = Cell(4, 4, 4, 90, 90, 90);
  ASSERT_TRUE(s.state.SetCellMatrices(TCrystalId::A));
  OrientAlongZone(s.state, x, V(0, 0, 1));
  SetDisRotMatrix(s.state, TypeRotAxis::kYAxis, std::numbers::pi_v<float> / 2);
  RebuildScreenMatrix(s.state, x);
  const TVector z = ViewZone(x.transform);
  EXPECT_EQ(ZoneLabel(z.x, z.y, z.z), "[UVW]: -1 0 0");
}

TEST(BuilderZoneAxes, AxisOutlineAreaKeepsItsScale) {
  // A cubic cell 32 pixels a side seen along c on a 640 × 480 canvas: both extents 32.
  TMatrix m(0.0f);
  m.m[0][0] = m.m[1][1] = m.m[2][2] = 32;
  float scale = 0;
  // Before any rescale the area is the 10-pixel margin about (640/8, 480/8) = (80, 60).
  EXPECT_EQ(AxisOutlineArea(m, false, scale, 640, 480), platform::MakeRect(70, 50, 90, 70));
  // Rescaled: min(64, 48)/32 = 1.5, half sides trunc(32·1.5/2 + 10) = 34.
  EXPECT_EQ(AxisOutlineArea(m, true, scale, 640, 480), platform::MakeRect(46, 26, 114, 94));
  EXPECT_EQ(scale, 1.5f);
  // A turn that stretches the view keeps the scale until the next rescale: rows (40, 20, 0) and
  // (0, 16, 16) give extents 60 and 32, half sides trunc(45 + 10) = 55 and 34.
  TMatrix turned(0.0f);
  turned.m[0][0] = 40, turned.m[0][1] = 20;
  turned.m[1][1] = 16, turned.m[1][2] = 16;
  EXPECT_EQ(AxisOutlineArea(turned, false, scale, 640, 480), platform::MakeRect(25, 26, 135, 94));
  EXPECT_EQ(scale, 1.5f);
  // A matrix without extent on screen leaves the scale as it was.
  EXPECT_EQ(AxisOutlineArea(TMatrix(0.0f), true, scale, 640, 480), platform::MakeRect(70, 50, 90, 70));
  EXPECT_EQ(scale, 1.5f);
}

}  // namespace
}  // namespace qrvs::builder::test
