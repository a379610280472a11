#include <gtest/gtest.h>

#include <cmath>

#include "crystal/CrystalScene.h"
#include "crystal/TCrystal.h"

namespace {

SAtom SceneAtom(int z, float x, float radius, platform::RGBColor color) {
  SAtom a;
  a.atomicNumber = static_cast<std::int16_t>(z);
  a.viewX = x;
  a.radius = radius;
  a.color = color;
  a.occupancy = 1;
  return a;
}

void AddRule(TCrystal& c, int z1, int z2, float minLength, float maxLength) {
  auto* rule = new TBondData;
  rule->atomicNumber1 = static_cast<std::int16_t>(z1);
  rule->atomicNumber2 = static_cast<std::int16_t>(z2);
  rule->minLength = minLength;
  rule->maxLength = maxLength;
  c.mBondList.AddBond(rule);
}

// A 1 × 1 × 1 block with the identity view: the scene centre is (0.5, 0.5, 0.5) Å.
void IdentityView(TCrystal& c) {
  c.mViewMatrix = TMatrix(1.0f);
  c.mCellsU = c.mCellsV = c.mCellsW = 1;
}

}  // namespace

// Two carbon atoms 1.5 Å apart under a C–C rule (0.5 to 1.4 Å) are bonded (2.25 ≤ 1.4 · 1.96)
// and the stick is found from both atoms; at 1.7 Å (2.89 > 2.744) they are not.
TEST(CrystalScene, CarbonPairsByTheRuleLengths) {
  for (const auto& [gap, sticks] : {std::pair{1.5f, 2u}, std::pair{1.7f, 0u}}) {
    SCOPED_TRACE(gap);
    TCrystal c;
    IdentityView(c);
    c.mScreenAtoms = {SceneAtom(6, 0, 0.7f, {0, 0, 0}), SceneAtom(6, gap, 0.7f, {0, 0, 0})};
    c.mNumScreenAtoms = 2;
    AddRule(c, 6, 6, 0.5f, 1.4f);
    const auto found = SceneBondSticks(c);
    ASSERT_EQ(found.size(), sticks);
    for (const TSceneCylinder& s : found) {
      EXPECT_NEAR(std::fabs(s.to.x - s.from.x), gap, 1e-5f);
      EXPECT_FLOAT_EQ(s.radius, 0.5f * 0.175f);
    }
  }
}

// A rule listed as (Si, O) with none whose second element is Si: sticks start only from the
// oxygen atoms, each bond once, split in the middle of the gap between the spheres.
TEST(CrystalScene, SiliconOxygenFromOxygenSplitMidGap) {
  TCrystal c;
  IdentityView(c);
  const platform::RGBColor si{60000, 50000, 10000}, o{65535, 0, 0};
  c.mScreenAtoms = {SceneAtom(14, 0, 1.2f, si), SceneAtom(8, 1.6f, 0.6f, o),
                    SceneAtom(8, -1.6f, 0.6f, o)};
  c.mNumScreenAtoms = 3;
  AddRule(c, 14, 8, 0.5f, 1.8f);
  const auto sticks = SceneBondSticks(c);
  ASSERT_EQ(sticks.size(), 4u);  // two bonds, two halves each
  // Silicon at scene x = -0.5, drawn radii 0.6 and 0.3 (size factor 0.5): the gap runs from 0.1
  // to 0.8, its middle at 0.45.
  EXPECT_NEAR(sticks[0].from.x, -0.5f, 1e-5f);
  EXPECT_NEAR(sticks[0].to.x, 0.45f, 1e-5f);
  EXPECT_EQ(sticks[0].color, si);
  EXPECT_NEAR(sticks[1].from.x, 0.45f, 1e-5f);
  EXPECT_NEAR(sticks[1].to.x, 1.1f, 1e-5f);
  EXPECT_EQ(sticks[1].color, o);
  // An empty site takes part in no bond.
  c.mScreenAtoms[1].occupancy = 0;
  EXPECT_EQ(SceneBondSticks(c).size(), 2u);
}

// The block's centre is the scene origin; its twelve edges go in the cell view only, and the
// size factor scales every radius.
TEST(CrystalScene, EdgesAxesAndCentre) {
  TCrystal c;
  IdentityView(c);
  const TVector centre = ScenePoint(c, 0.5f, 0.5f, 0.5f);
  EXPECT_FLOAT_EQ(centre.x, 0);
  EXPECT_FLOAT_EQ(centre.z, 0);
  c.mShowUnitCell = 1;
  c.mViewMode = 0;
  const auto edges = SceneBlockEdges(c);
  ASSERT_EQ(edges.size(), 12u);
  for (const TSceneCylinder& e : edges) {
    const float dx = e.to.x - e.from.x, dy = e.to.y - e.from.y, dz = e.to.z - e.from.z;
    EXPECT_FLOAT_EQ(dx * dx + dy * dy + dz * dz, 1.0f);  // one cell edge of 1 Å
  }
  c.mViewMode = 1;
  EXPECT_TRUE(SceneBlockEdges(c).empty());
  EXPECT_TRUE(SceneOriginAxes(c).empty());
  c.mShowOrigin = 1;
  c.mAtomSizeFactor = 1.0f;
  const auto axes = SceneOriginAxes(c);
  ASSERT_EQ(axes.size(), 3u);
  EXPECT_FLOAT_EQ(axes[0].radius, 0.06f);
  EXPECT_FLOAT_EQ(axes[0].to.x - axes[0].from.x, 0.5f);
}
