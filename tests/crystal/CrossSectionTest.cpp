#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "crystal/TCrystal.h"
#include "tests/crystal/CrystalTestSupport.h"

namespace {

void MakeCubic(TCrystal& c, int group, int Z, float a) {
  SetCell(c, a, a, a, 90, 90, 90);
  SetOperators(c, ReferenceGroup(group).operators);
  SetBasis(c, {MakeAtom(Z, 0, 0, 0)});
  ASSERT_TRUE(c.ApplySymmops());
  c.mViewWidth = c.mViewHeight = 512;
  c.mViewRect = platform::MakeRect(0, 0, 512, 512);
}

// Whether x lies in [0, limit] once snapped within a relative 1e-4 of either face.
bool InSlab(double x, double low, double high) {
  const double span = high - low;
  return x >= low - 1e-4 * std::fabs(span) && x <= high + 1e-4 * std::fabs(span);
}

}  // namespace

// Cu along [0 0 1], 20 × 20 Å: the slab is one cell deep, x from -0.9625 Å, y from -8.1925 Å
// (shift 0.9625, -a/2) in steps of a/2: 11 × 11 positions, 61 + 60 + 61 atoms on the three
// layers z = 0, a/2, a of the face-centred lattice.
TEST(CrossSection, CopperAlongTheCubeAxisHoldsTheHandCount) {
  TCapturedMessages captured;
  TCrystal c;
  MakeCubic(c, 225, 29, 3.615f);
  ASSERT_EQ(c.mNumCellAtoms, 4);
  c.CreateXtalXSection(TVector(0, 0, 1, 0), 20, 20);
  EXPECT_TRUE(captured.messages.empty());
  EXPECT_EQ(c.mViewMode, 1);
  EXPECT_EQ(c.mNumScreenAtoms, 182);
  EXPECT_NEAR(c.mXSectionThickness, 3.615f, 1e-5f);
  EXPECT_NEAR(c.mXSectionShift.x, 0.9625f, 1e-4f);
  EXPECT_NEAR(c.mXSectionShift.y, -1.8075f, 1e-5f);
  // 0.6 · 512 / 20 = 15.36 pixels per Å; the outline is centred.
  EXPECT_NEAR(c.mAngstromPerPixel, 1 / 15.36f, 1e-6f);
  EXPECT_EQ(c.mXSectionRect, (std::array<std::int16_t, 4>{409, 102, 102, 409}));
  EXPECT_EQ(c.mViewMatrix, TMatrix(1.0f));
  int front = 0, back = 0;
  for (int i = 0; i < c.mNumScreenAtoms; ++i) {
    const SAtom& s = c.mScreenAtoms[i];
    front += s.viewZ == 0;
    back += s.viewZ == c.mXSectionThickness;
    if (i > 0) {
      EXPECT_LE(c.mScreenAtoms[i - 1].screenDepth, s.screenDepth);
    }
    EXPECT_EQ(s.screenH, std::lround(102 + s.viewX * 15.36f));
    EXPECT_EQ(s.screenV, std::lround(256 + s.viewY * 15.36f));
    EXPECT_NEAR(s.x, s.viewX - 10, 1e-5f);
  }
  EXPECT_EQ(front, 61);
  EXPECT_EQ(back, 61);
}

// Si along [1 1 0], 20 × 20 Å: the frame is e1 = [1 -1 0]/√2, e2 = -z, depth a√2, and the atoms
// counted directly in that box (in double precision) are those of the view.
TEST(CrossSection, SiliconAlongTheFaceDiagonalMatchesADirectCount) {
  TCapturedMessages captured;
  TCrystal c;
  const double a = 5.431;
  MakeCubic(c, 227, 14, 5.431f);
  ASSERT_EQ(c.mNumCellAtoms, 8);
  c.CreateXtalXSection(TVector(1, 1, 0, 0), 20, 20);
  ASSERT_TRUE(captured.messages.empty());
  const double root2 = std::sqrt(2.0);
  const double depth = a * root2;
  EXPECT_NEAR(c.mXSectionThickness, depth, 1e-4);
  const double d = 10 - a / 2;
  const double sx = d - std::trunc(d / a) * a, sy = -a / 2;
  int expected = 0;
  for (int u = -8; u <= 8; ++u)
    for (int v = -8; v <= 8; ++v)
      for (int w = -8; w <= 8; ++w)
        for (int k = 0; k < c.mNumCellAtoms; ++k) {
          const TAtom& atom = c.mGeneratedAtoms[k];
          const double x = (u + atom.x) * a, y = (v + atom.y) * a, z = (w + atom.z) * a;
          const double q = (x - y) / root2 + sx, r = -z + sy, s = (x + y) / root2;
          const bool in = InSlab(q, 0, 20) && r >= -10 - 1e-9 && InSlab(r, -10, 10) &&
                      InSlab(s, 0, depth);
          expected += in;
        }
  EXPECT_EQ(c.mNumScreenAtoms, expected);
  EXPECT_GT(expected, 150);  // about 8 / a³ · 20 · 20 · a√2 = 154 inside
}

TEST(CrossSection, CheckBoundarySnapsOntoTheFaces) {
  const struct {
    float value, limit, snapped;
  } cases[] = {{0.00005f * 20, 20, 0},       {0.99995f * 20, 20, 20}, {0.5f * 20, 20, 10},
               {-0.00005f * 20, 20, 0},      {1.0002f * 20, 20, 1.0002f * 20},
               {0.0002f * 20, 20, 0.0002f * 20}, {3, 0, 3}};
  for (const auto& k : cases) {
    float v = k.value;
    checkBoundary(&v, k.limit);
    EXPECT_EQ(v, k.snapped) << k.value << " against " << k.limit;
  }
}

// 100 000 screen atoms are allowed; one more is refused with the view unchanged.
TEST(CrossSection, AtomCountLimit) {
  TCapturedMessages captured;
  TCrystal c;
  c.mNumCellAtoms = 1;
  c.mScreenAtoms.resize(3);
  const float allowed[6] = {0, 0, 0, 99, 99, 9};
  std::copy(allowed, allowed + 6, c.mXSectionCellRange);
  ASSERT_TRUE(c.CreateCrossSectionViewAtoms());
  EXPECT_EQ(c.mScreenAtoms.size(), 100000u);
  const float refused[6] = {0, 0, 0, 10, 9090, 0};  // 11 · 9091 = 100 001
  std::copy(refused, refused + 6, c.mXSectionCellRange);
  EXPECT_FALSE(c.CreateCrossSectionViewAtoms());
  EXPECT_EQ(c.mScreenAtoms.size(), 100000u);
  ASSERT_EQ(captured.messages.size(), 1u);
  EXPECT_EQ(captured.messages[0], "Too many atoms are needed to create the view");
}

// Zones without a frame are refused and the previous view stays.
TEST(CrossSection, ZonesWithoutAFrameKeepTheView) {
  TCapturedMessages captured;
  TCrystal c;
  MakeCubic(c, 225, 29, 3.615f);
  c.CreateXtalXSection(TVector(0, 0, 1, 0), 20, 20);
  ASSERT_EQ(c.mNumScreenAtoms, 182);
  const SAtom first = c.mScreenAtoms[0];
  c.CreateXtalXSection(TVector(1, 21, 443, 0), 10, 10);
  c.CreateXtalXSection(TVector(0, 0, 0, 0), 10, 10);
  EXPECT_EQ(c.mNumScreenAtoms, 182);
  EXPECT_EQ(c.mScreenAtoms[0].screenH, first.screenH);
  EXPECT_EQ(c.mViewMode, 1);
  ASSERT_EQ(captured.messages.size(), 3u);
  EXPECT_EQ(captured.messages[1], "Failed to find the shortest g-vector for the zone");
  EXPECT_EQ(captured.messages[2], "The zone axis [0 0 0] has no direction");
}
