// The rotated-crystal view's geometry: rotations turn the picture the right way, a zone ends up
// pointing at the viewer in any cell, the fitted block lies centred on the area, the block's
// atoms with their face copies in build order, the plane cut, perspective, and the capacity.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "builder/CrystalView.h"
#include "tests/builder/BuilderTestSupport.h"

namespace qrvs::builder::test {
namespace {

using P = std::array<float, 3>;

// Crystal A with the given cell and atoms, viewed along the zone as a fresh view does it.
Xtal& ViewAlong(TCapturedState& s, Xtal cell, std::vector<AtomRec> atoms, const TVector& zone, int width,
                int height) {
  Xtal& x = s.state.Slot(TCrystalId::A).xtal;
  x = cell;
  x.atoms = std::move(atoms);
  EXPECT_TRUE(s.state.SetCellMatrices(TCrystalId::A));
  s.state.geometry.xRes = width, s.state.geometry.yRes = height;
  OrientAlongZone(s.state, x, zone);
  FitMagnification(s.state, x);
  RebuildScreenMatrix(s.state, x);
  EnumerateBlock(s.state, x);
  return x;
}

// The view-frame position [Å] of a fractional block position.
std::array<float, 3> ViewFrame(const TBuilderState& state, float u, float v, float w) {
  const TMatrix& m = state.geometry.xyzToScreen;
  return {m.m[0][0] * u + m.m[0][1] * v + m.m[0][2] * w, m.m[1][0] * u + m.m[1][1] * v + m.m[1][2] * w,
          m.m[2][0] * u + m.m[2][1] * v + m.m[2][2] * w};
}

TEST(BuilderCrystalView, PositiveTurnAboutZIsCounterClockwise) {
  TMatrix d(1.0f);
  SetDisRotMatrix(d, TypeRotAxis::kZAxis, std::numbers::pi_v<float> / 2);
  // The row vector x = (1, 0, 0) goes to y.
  EXPECT_NEAR(d.m[0][0], 0, 1e-6);
  EXPECT_NEAR(d.m[0][1], 1, 1e-6);
  SetDisRotMatrix(d, TypeRotAxis::kXAxis, 0.3f);
  SetDisRotMatrix(d, TypeRotAxis::kYAxis, -1.1f);
  // Still a rotation: rows orthonormal.
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      float dot = 0;
      for (int k = 0; k < 3; ++k) dot += d.m[i][k] * d.m[j][k];
      EXPECT_NEAR(dot, i == j ? 1 : 0, 1e-6);
    }
}

TEST(BuilderCrystalView, CubicBlockFittedAndCentred) {
  TCapturedState s;
  ViewAlong(s, Cell(4, 4, 4, 90, 90, 90), {Atom(14, 0.5f, 0.5f, 0.5f)}, V(0, 0, 1), 400, 400);
  EXPECT_FLOAT_EQ(1.0f / s.state.geometry.scale, 50);  // e = 4 Å on half of 400 px
  ASSERT_EQ(s.state.screenAtoms.size(), 1u);
  const ScreenAtomRec& a = s.state.screenAtoms[0];
  EXPECT_EQ(a.sx, 200);
  EXPECT_EQ(a.sy, 200);
  EXPECT_EQ(a.depth, 0);
  EXPECT_EQ(a.radius, static_cast<int>(std::lround(0.5 * s.state.covRad[13] * 50)));
  EXPECT_EQ(a.atomicNumber, 0);  // the index of the cell atom
}

// In every cell, the zone's Cartesian direction lands on +Z with its length, and lengths and
// angles of the cell are kept by the view frame.
TEST(BuilderCrystalView, ZoneLooksAtTheViewer) {
  struct Case {
    const char* name;
    std::array<float, 6> cell;
    P zone;
  };
  const std::vector<Case> cases = {
      {"cubic 001", {4, 4, 4, 90, 90, 90}, {0, 0, 1}},
      {"cubic 100", {4, 4, 4, 90, 90, 90}, {1, 0, 0}},
      {"cubic 00-1", {4, 4, 4, 90, 90, 90}, {0, 0, -1}},
      {"cubic 0-10", {4, 4, 4, 90, 90, 90}, {0, -1, 0}},
      {"hexagonal 110", {3.25f, 3.25f, 5.21f, 90, 90, 120}, {1, 1, 0}},
      {"hexagonal 213", {3.25f, 3.25f, 5.21f, 90, 90, 120}, {2, 1, 3}},
      {"hexagonal -1-20", {3.25f, 3.25f, 5.21f, 90, 90, 120}, {-1, -2, 0}},
      {"monoclinic 110", {5.1f, 6.3f, 7.2f, 90, 103.5f, 90}, {1, 1, 0}},
      {"monoclinic 213", {5.1f, 6.3f, 7.2f, 90, 103.5f, 90}, {2, 1, 3}},
      {"triclinic -1 2 -3", {5.1f, 6.3f, 7.2f, 81, 103.5f, 97}, {-1, 2, -3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TCapturedState s;
    const auto& k = c.cell;
    Xtal& x = ViewAlong(s, Cell(k[0], k[1], k[2], k[3], k[4], k[5]), {}, V(c.zone[0], c.zone[1], c.zone[2]),
                        400, 400);
    // Cartesian length of the zone from the metric: |r|² = Σ uᵢ uⱼ aᵢ·aⱼ.
    const TMatrix& S = s.state.Slot(TCrystalId::A).S;
    double length2 = 0;
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) length2 += c.zone[static_cast<std::size_t>(i)] * c.zone[static_cast<std::size_t>(j)] * S.m[i][j];
    const auto q = ViewFrame(s.state, c.zone[0], c.zone[1], c.zone[2]);
    EXPECT_NEAR(q[0], 0, 1e-4);
    EXPECT_NEAR(q[1], 0, 1e-4);
    EXPECT_NEAR(q[2], std::sqrt(length2), 1e-4);
    const auto qa = ViewFrame(s.state, 1, 0, 0);
    EXPECT_NEAR(std::hypot(qa[0], qa[1], qa[2]), x.a, 1e-4);
  }
}

// Hexagonal and monoclinic blocks along [1 1 0] and [2 1 3] against numpy's projection in double
// precision (tools/make_builder_view_fixtures.py): every ball of the closed block within half a
// pixel, rounding included.
TEST(BuilderCrystalView, ObliqueCellsMatchTheNumpyProjection) {
  const auto lines = FixtureLines("view_projection.txt");
  std::size_t k = 0;
  int cases = 0;
  while (k < lines.size()) {
    const auto& head = lines[k++];
    ASSERT_EQ(head[0], "case");
    SCOPED_TRACE(head[1]);
    ++cases;
    auto f = [&](std::size_t i) { return std::stof(head[i]); };
    Xtal cell = Cell(f(2), f(3), f(4), f(5), f(6), f(7));
    cell.nx = static_cast<std::int16_t>(f(11)), cell.ny = static_cast<std::int16_t>(f(12));
    cell.nz = static_cast<std::int16_t>(f(13));
    std::vector<AtomRec> atoms;
    for (; k < lines.size() && lines[k][0] == "site"; ++k)
      atoms.push_back(Atom(14, std::stof(lines[k][1]), std::stof(lines[k][2]), std::stof(lines[k][3])));
    TCapturedState s;
    ViewAlong(s, cell, atoms, V(f(8), f(9), f(10)), 400, 400);
    std::size_t balls = 0;
    for (; k < lines.size() && lines[k][0] == "ball"; ++k, ++balls) {
      std::array<float, 6> b{};
      for (std::size_t i = 0; i < 6; ++i) b[i] = std::stof(lines[k][i + 1]);
      const auto at = std::find_if(s.state.screenAtoms.begin(), s.state.screenAtoms.end(), [&](const ScreenAtomRec& a) {
        return std::fabs(a.fx - b[0]) < 1e-5f && std::fabs(a.fy - b[1]) < 1e-5f && std::fabs(a.fz - b[2]) < 1e-5f;
      });
      ASSERT_NE(at, s.state.screenAtoms.end()) << b[0] << " " << b[1] << " " << b[2];
      EXPECT_NEAR(at->sx, b[3], 0.5 + 1e-3);
      EXPECT_NEAR(at->sy, b[4], 0.5 + 1e-3);
      EXPECT_NEAR(at->depth, b[5], 0.5 + 1e-3);
    }
    EXPECT_EQ(s.state.screenAtoms.size(), balls);
  }
  EXPECT_EQ(cases, 4);
}

TEST(BuilderCrystalView, ZoneAlongAxisTurnsThatAxisToTheViewer) {
  TCapturedState s;
  ViewAlong(s, Cell(4, 4, 4, 90, 90, 90), {}, V(1, 0, 0), 400, 400);
  EXPECT_NEAR(ViewFrame(s.state, 1, 0, 0)[2], 4, 1e-5);
  ViewAlong(s, Cell(4, 4, 4, 90, 90, 90), {}, V(0, 0, -1), 400, 400);
  EXPECT_NEAR(ViewFrame(s.state, 0, 0, 1)[2], -4, 1e-5);  // seen from below
  ViewAlong(s, Cell(4, 4, 4, 90, 90, 90), {}, V(0, 0, 0), 400, 400);
  EXPECT_EQ(s.state.geometry.displayRot, TMatrix(1.0f));
}

TEST(BuilderCrystalView, BlockFacesClosedInBuildOrderAndDepthSortIsStable) {
  TCapturedState s;
  Xtal cell = Cell(4, 4, 4, 90, 90, 90);
  cell.nx = 2;
  ViewAlong(s, cell, {Atom(14, 0, 0, 0), Atom(8, 0.5f, 0.5f, 0.5f, 0)}, V(0, 0, 1), 400, 400);
  std::vector<P> got;
  for (const auto& a : s.state.screenAtoms) got.push_back({a.fx, a.fy, a.fz});
  // Built: (0,0,0) (2,0,0) (2,1,0) (0,1,0) (0,0,1) (2,0,1) (0,1,1) (2,1,1), then (1,0,0) (1,1,0)
  // (1,1,1) (1,0,1); sorted far (w = 0) to near, ties in build order. The empty site makes none.
  EXPECT_EQ(got, (std::vector<P>{{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {0, 1, 0}, {1, 0, 0}, {1, 1, 0},
                                 {0, 0, 1}, {2, 0, 1}, {0, 1, 1}, {2, 1, 1}, {1, 1, 1}, {1, 0, 1}}));
  for (std::size_t i = 1; i < s.state.screenAtoms.size(); ++i)
    EXPECT_LE(s.state.screenAtoms[i - 1].depth, s.state.screenAtoms[i].depth);
}

TEST(BuilderCrystalView, PlaneCutTolerance) {
  TCapturedState s;
  Xtal x = Cell(4, 4, 4, 90, 90, 90);
  x.atoms = {Atom(14, 0, 0, 0)};
  x.cutAbovePlane = true;
  x.planeH = 0, x.planeK = 0, x.planeL = 1, x.planeIndex = 1;
  EXPECT_TRUE(AddViewAtom(s.state, 0.5f, 0.5f, 1.0005f, 0, 1, 0, x));
  EXPECT_TRUE(AddViewAtom(s.state, 0.5f, 0.5f, 1.002f, 0, 1, 0, x));
  ASSERT_EQ(s.state.screenAtoms.size(), 1u);
  EXPECT_FLOAT_EQ(s.state.screenAtoms[0].fz, 1.0005f);
  x.cutAbovePlane = false, x.cutBelowPlane = true;
  EXPECT_TRUE(AddViewAtom(s.state, 0.5f, 0.5f, 0.998f, 0, 1, 0, x));
  EXPECT_TRUE(AddViewAtom(s.state, 0.5f, 0.5f, 0.9995f, 0, 1, 0, x));
  EXPECT_EQ(s.state.screenAtoms.size(), 2u);
}

TEST(BuilderCrystalView, PerspectiveEnlargesNearBalls) {
  TCapturedState s;
  Xtal x = Cell(4, 4, 4, 90, 90, 90);
  x.atoms = {Atom(1, 0, 0, 0)};
  s.state.covRad[0] = 100;
  s.state.geometry.xRes = s.state.geometry.yRes = 400;
  s.state.geometry.xyzToScreen = TMatrix(1.0f);  // view frame = block coordinates, no offsets
  ASSERT_TRUE(AddViewAtom(s.state, 300, 250, 100, 500, 1, 0, x));
  s.state.view.perspective = true;
  ASSERT_TRUE(AddViewAtom(s.state, 300, 250, 100, 500, 1, 0, x));
  const auto& flat = s.state.screenAtoms[0];
  const auto& near = s.state.screenAtoms[1];
  EXPECT_EQ(flat.radius, 50);
  EXPECT_EQ(near.radius, 60);  // p = (100 + 500) / 500 = 1.2
  EXPECT_EQ(near.sx - 200, 120);  // 1.2 × 100 px from the centre
  EXPECT_EQ(near.sy - 200, 60);
  EXPECT_EQ(near.depth, 100);
}

TEST(BuilderCrystalView, EnumerationStopsAtCapacity) {
  TCapturedState s;
  s.state.maxAtoms = 10;  // 20 screen atoms
  Xtal cell = Cell(4, 4, 4, 90, 90, 90);
  cell.nx = cell.ny = cell.nz = 3;
  Xtal& x = ViewAlong(s, cell, {Atom(14, 0.5f, 0.5f, 0.5f)}, V(0, 0, 1), 400, 400);
  EXPECT_EQ(s.state.screenAtoms.size(), 20u);
  EXPECT_EQ(s.tooManyAtoms, 1);
  s.state.maxAtoms = 100;
  EXPECT_TRUE(EnumerateBlock(s.state, x));
  EXPECT_EQ(s.state.screenAtoms.size(), 27u);
  EXPECT_EQ(s.tooManyAtoms, 1);
}

}  // namespace
}  // namespace qrvs::builder::test
