// The block's box and lattice plane: face order and visibility under rotations, the plane's
// polygon and index in blocks of several sizes, and its screen equation.

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "builder/CellFaces.h"
#include "builder/CrystalView.h"
#include "tests/builder/BuilderTestSupport.h"

namespace qrvs::builder::test {
namespace {

Xtal& Viewed(TCapturedState& s, Xtal cell, const TVector& zone) {
  Xtal& x = s.state.Slot(TCrystalId::A).xtal;
  x = cell;
  EXPECT_TRUE(s.state.SetCellMatrices(TCrystalId::A));
  s.state.geometry.xRes = s.state.geometry.yRes = 400;
  OrientAlongZone(s.state, x, zone);
  FitMagnification(s.state, x);
  RebuildScreenMatrix(s.state, x);
  return x;
}

TEST(BuilderCellFaces, AlongTheCAxisOnlyTheTopFacesTheViewer) {
  TCapturedState s;
  Xtal& x = Viewed(s, Cell(4, 4, 4, 90, 90, 90), V(0, 0, 1));
  const auto faces = SetUCellFaces(s.state, x, s.state.geometry.xyzToScreen);
  EXPECT_LT(faces[0].normal[2], 0);  // bottom
  for (int f = 1; f < 5; ++f) EXPECT_EQ(faces[static_cast<std::size_t>(f)].normal[2], 0);
  EXPECT_GT(faces[5].normal[2], 0);  // top
  EXPECT_FLOAT_EQ(faces[5].corner[2][0], 300);  // (1, 1, 1): 50 px/Å × 4 Å right of 100
}

// Under any rotation: the stored order is by the faces' height in the block, and a face faces
// the viewer exactly when its centre lies nearer to the viewer than the block's centre.
TEST(BuilderCellFaces, OrderAndVisibilityUnderRandomRotations) {
  std::mt19937 random(7);
  std::uniform_real_distribution<float> angle(-3.1f, 3.1f);
  const std::array<std::array<float, 3>, 6> centres = {
      {{1, 1.5f, 0}, {1, 0, 1}, {0, 1.5f, 1}, {2, 1.5f, 1}, {1, 3, 1}, {1, 1.5f, 2}}};
  for (int trial = 0; trial < 40; ++trial) {
    TCapturedState s;
    Xtal cell = Cell(4, 4, 4, 90, 90, 90);
    cell.nx = 2, cell.ny = 3, cell.nz = 2;
    Xtal& x = Viewed(s, cell, V(0, 0, 1));
    SetDisRotMatrix(s.state, TypeRotAxis::kXAxis, angle(random));
    SetDisRotMatrix(s.state, TypeRotAxis::kYAxis, angle(random));
    SetDisRotMatrix(s.state, TypeRotAxis::kZAxis, angle(random));
    RebuildScreenMatrix(s.state, x);
    const auto faces = SetUCellFaces(s.state, x, s.state.geometry.xyzToScreen);
    const TMatrix& m = s.state.geometry.xyzToScreen;
    const float centreDepth = m.m[2][0] * 1 + m.m[2][1] * 1.5f + m.m[2][2] * 1;
    for (std::size_t f = 0; f < 6; ++f) {
      EXPECT_EQ(faces[f].centre, centres[f]);
      const auto& c = faces[f].centre;
      const float depth = m.m[2][0] * c[0] + m.m[2][1] * c[1] + m.m[2][2] * c[2];
      if (std::fabs(depth - centreDepth) > 1e-3f) {
        EXPECT_EQ(FaceIsVisible(faces[f]), depth > centreDepth);
      }
    }
  }
}

TEST(BuilderCellFaces, PlanePolygons) {
  struct Case {
    std::array<int, 3> hkl, block;
    int vertices, index;
  };
  const std::vector<Case> cases = {
      {{1, 1, 1}, {1, 1, 1}, 3, 1},  // g = 0 only touches a corner: the triangle at g = 1
      {{1, 1, 1}, {2, 2, 2}, 6, 3},  // through the centre: a hexagon
      {{1, 0, 0}, {3, 1, 1}, 4, 1},  // the square at u = 1
      {{0, 0, 0}, {2, 2, 2}, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.hkl) + " in " + ::testing::PrintToString(c.block));
    Xtal x = Cell(4, 4, 4, 90, 90, 90);
    x.planeH = static_cast<std::int16_t>(c.hkl[0]), x.planeK = static_cast<std::int16_t>(c.hkl[1]),
    x.planeL = static_cast<std::int16_t>(c.hkl[2]);
    x.nx = static_cast<std::int16_t>(c.block[0]), x.ny = static_cast<std::int16_t>(c.block[1]),
    x.nz = static_cast<std::int16_t>(c.block[2]);
    CreatePlane(x);
    EXPECT_EQ(x.numPlaneVertices, c.vertices);
    if (c.vertices) {
      EXPECT_EQ(x.planeIndex, c.index);
    }
  }
}

// Random planes and blocks: each vertex lies on the plane h u + k v + l w = index and on the
// block's surface, and each two neighbours of the polygon share a face of the block.
TEST(BuilderCellFaces, RandomPlanesCutTheBoxInAChainedPolygon) {
  std::mt19937 random(11);
  std::uniform_int_distribution<int> index(-3, 3), size(1, 4);
  int polygons = 0;
  for (int trial = 0; trial < 50; ++trial) {
    Xtal x = Cell(4, 4, 4, 90, 90, 90);
    x.planeH = static_cast<std::int16_t>(index(random)), x.planeK = static_cast<std::int16_t>(index(random)),
    x.planeL = static_cast<std::int16_t>(index(random));
    x.nx = static_cast<std::int16_t>(size(random)), x.ny = static_cast<std::int16_t>(size(random)),
    x.nz = static_cast<std::int16_t>(size(random));
    CreatePlane(x);
    const std::array<float, 3> n{static_cast<float>(x.nx), static_cast<float>(x.ny), static_cast<float>(x.nz)};
    auto onFace = [&](const TVector& p, std::size_t axis, float value) {
      const float c[3] = {p.x, p.y, p.z};
      return std::fabs(c[axis] - value) < 1e-5f;
    };
    const int count = x.numPlaneVertices;
    if (count == 0) continue;
    ++polygons;
    ASSERT_GE(count, 3);
    ASSERT_LE(count, 6);
    for (int i = 0; i < count; ++i) {
      const TVector& p = x.planeVertices[static_cast<std::size_t>(i)];
      EXPECT_NEAR(x.planeH * p.x + x.planeK * p.y + x.planeL * p.z, x.planeIndex, 1e-5);
      const TVector& q = x.planeVertices[static_cast<std::size_t>((i + 1) % count)];
      bool shared = false;
      for (std::size_t axis = 0; axis < 3; ++axis)
        for (float value : {0.0f, n[axis]}) shared = shared || (onFace(p, axis, value) && onFace(q, axis, value));
      EXPECT_TRUE(shared) << "trial " << trial << " vertex " << i;
    }
  }
  EXPECT_GT(polygons, 20);
}

TEST(BuilderCellFaces, PlaneEquationOnTheScreen) {
  TCapturedState s;
  s.state.geometry.xyzToScreen = TMatrix(1.0f);  // screen = block coordinates
  s.state.geometry.xyzToScreen.m[3][3] = 1;
  s.state.geometry.scale = 1;
  Xtal x = Cell(4, 4, 4, 90, 90, 90);
  x.nx = 3;
  x.planeH = 1, x.planeK = 0, x.planeL = 0;
  CreatePlane(x);
  auto plane = ProjectPlane(s.state, x);
  ASSERT_EQ(plane.vertices.size(), 4u);
  EXPECT_EQ(plane.equation, (std::array<float, 3>{1, 0, 0}));  // X = 1
  EXPECT_EQ(x.planeMatrix, s.state.geometry.xyzToScreen);
  // (1 −1 0) in one cell passes through the screen origin: no equation.
  x.nx = 1;
  x.planeH = 1, x.planeK = -1;
  CreatePlane(x);
  ASSERT_GE(x.numPlaneVertices, 3);
  plane = ProjectPlane(s.state, x);
  EXPECT_EQ(plane.equation, (std::array<float, 3>{0, 0, 0}));
}

}  // namespace
}  // namespace qrvs::builder::test
