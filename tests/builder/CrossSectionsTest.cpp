// The section views against references computed here: a slab of silicon, quartz and a monoclinic
// cell placed from a generous cube of cells with a frame built in double precision from the zone,
// the shortest reciprocal vector and the box; the interface view on small cells whose atoms sit
// on a known grid (bands, weights, the B-against-A distance, the segmented boundary, the
// penetrating lattices); the capacity that keeps the previous view; the zoom and the precipitate.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <random>
#include <tuple>
#include <vector>

#include "builder/CellGeometry.h"
#include "builder/CrossSections.h"
#include "builder/SectionEdits.h"
#include "crystal/ZoneVectors.h"
#include "builder/TBuilderState.h"
#include "numeric/ParallelBlocks.h"
#include "tests/builder/BuilderTestSupport.h"

namespace qrvs::builder::test {
namespace {

struct TRefAtom {
  int z = 0;
  double x = 0, y = 0, d = 0;
};

using Vec3 = std::array<double, 3>;

Vec3 Cross(const Vec3& a, const Vec3& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
double Dot(const Vec3& a, const Vec3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
Vec3 Unit(const Vec3& a) {
  const double l = std::sqrt(Dot(a, a));
  return {a[0] / l, a[1] / l, a[2] / l};
}

// The Cartesian cell edges: a along x, b in the x-y plane (angles in radians).
std::array<Vec3, 3> Edges(const Xtal& x) {
  const double ca = std::cos(x.alpha), cb = std::cos(x.beta), cg = std::cos(x.gamma), sg = std::sin(x.gamma);
  const double cx = x.c * cb, cy = x.c * (ca - cb * cg) / sg;
  return {Vec3{x.a, 0, 0}, Vec3{x.b * cg, x.b * sg, 0}, Vec3{cx, cy, std::sqrt(x.c * x.c - cx * cx - cy * cy)}};
}

Vec3 Cartesian(const std::array<Vec3, 3>& e, double u, double v, double w) {
  return {u * e[0][0] + v * e[1][0] + w * e[2][0], u * e[0][1] + v * e[1][1] + w * e[2][1],
          u * e[0][2] + v * e[1][2] + w * e[2][2]};
}

// The reciprocal edges a*, b*, c* (no 2π).
std::array<Vec3, 3> Reciprocal(const std::array<Vec3, 3>& e) {
  const double v = Dot(e[0], Cross(e[1], e[2]));
  const Vec3 a = Cross(e[1], e[2]), b = Cross(e[2], e[0]), c = Cross(e[0], e[1]);
  return {Vec3{a[0] / v, a[1] / v, a[2] / v}, Vec3{b[0] / v, b[1] / v, b[2] / v}, Vec3{c[0] / v, c[1] / v, c[2] / v}};
}

double Snap(double c, double bound, double t) {
  const double q = c / bound;
  if (std::fabs(q) < t) return 0;
  if (std::fabs(q - 1) < t) return bound;
  return c;
}

// The slab of width w, height h down `zone` with section normal g, from cells −n … n.
std::vector<TRefAtom> ReferenceSlab(const Xtal& x, const Vec3& zone, const Vec3& g, double w, double h, int n) {
  const auto e = Edges(x);
  const auto r = Reciprocal(e);
  const Vec3 d = Unit(Cartesian(e, zone[0], zone[1], zone[2]));
  const Vec3 normal = Unit(Cartesian(r, g[0], g[1], g[2]));
  const Vec3 e1 = Unit(Cross(normal, d)), e2 = Cross(d, e1);
  // The offsets measure e1 and e2 as if they were lattice vectors of the crystal.
  auto latticeLength = [&](const Vec3& v) {
    const Vec3 c = Cartesian(e, v[0], v[1], v[2]);
    return std::sqrt(Dot(c, c));
  };
  const double l1 = latticeLength(e1), l2 = latticeLength(e2);
  const double start = w / 2 - l1 / 2, s = start - l1 * std::trunc(start / l1);
  const Vec3 zc = Cartesian(e, zone[0], zone[1], zone[2]);
  const double depth = std::sqrt(Dot(zc, zc));
  std::vector<TRefAtom> out;
  for (int i = -n; i <= n; ++i)
    for (int j = -n; j <= n; ++j)
      for (int k = -n; k <= n; ++k)
        for (const AtomRec& a : x.atoms) {
          const Vec3 c = Cartesian(e, i + a.x, j + a.y, k + a.z);
          const double px = Snap(Dot(e1, c) + s, w, 0.001), py = Snap(Dot(e2, c) - l2 / 2, h / 2, 0.001),
                       pd = Snap(Dot(d, c), depth, 0.001);
          if (px >= 0 && px <= w && py >= -h / 2 && py <= h / 2 && pd >= 0 && pd <= depth)
            out.push_back({a.atomicNumber, px, py, pd});
        }
  return out;
}

// Every reference atom matched by one screen atom of its element within tol, and no screen atom
// left over.
void ExpectSameAtoms(const std::vector<TRefAtom>& ref, const std::vector<ScreenAtomRec>& got, double tol) {
  ASSERT_EQ(ref.size(), got.size());
  std::vector<char> used(got.size(), 0);
  int unmatched = 0;
  for (const TRefAtom& r : ref) {
    bool found = false;
    for (std::size_t k = 0; k < got.size() && !found; ++k) {
      const ScreenAtomRec& g = got[k];
      if (used[k] || g.atomicNumber != r.z) continue;
      if (std::fabs(g.rx - r.x) < tol && std::fabs(g.ry - r.y) < tol && std::fabs(g.rz - r.d) < tol) used[k] = found = true;
    }
    if (!found && ++unmatched < 5) ADD_FAILURE() << "no atom " << r.z << " at " << r.x << " " << r.y << " " << r.d;
  }
  EXPECT_EQ(unmatched, 0);
}

Xtal Silicon() {
  Xtal x = Cell(5.431f, 5.431f, 5.431f, 90, 90, 90);
  for (const auto& p : std::vector<Vec3>{{0, 0, 0}, {0, .5, .5}, {.5, 0, .5}, {.5, .5, 0}, {.25, .25, .25},
                                         {.25, .75, .75}, {.75, .25, .75}, {.75, .75, .25}})
    x.atoms.push_back(Atom(14, static_cast<float>(p[0]), static_cast<float>(p[1]), static_cast<float>(p[2])));
  return x;
}

// α-quartz (P3₂21): Si on 3a, O on 6c.
Xtal Quartz() {
  Xtal x = Cell(4.913f, 4.913f, 5.405f, 90, 90, 120);
  auto images = [](double px, double py, double pz) {
    std::vector<Vec3> v{{px, py, pz},          {-py, px - py, pz + 2. / 3}, {-px + py, -px, pz + 1. / 3},
                        {py, px, -pz},         {px - py, -py, -pz + 1. / 3}, {-px, -px + py, -pz + 2. / 3}};
    std::vector<Vec3> unique;
    for (auto p : v) {
      for (double& c : p) c -= std::floor(c);
      bool seen = false;
      for (const auto& q : unique)
        seen = seen || (std::fabs(q[0] - p[0]) < 1e-6 && std::fabs(q[1] - p[1]) < 1e-6 && std::fabs(q[2] - p[2]) < 1e-6);
      if (!seen) unique.push_back(p);
    }
    return unique;
  };
  for (const auto& p : images(0.4697, 0, 0))
    x.atoms.push_back(Atom(14, static_cast<float>(p[0]), static_cast<float>(p[1]), static_cast<float>(p[2])));
  for (const auto& p : images(0.4135, 0.2669, 0.1191))
    x.atoms.push_back(Atom(8, static_cast<float>(p[0]), static_cast<float>(p[1]), static_cast<float>(p[2])));
  return x;
}

Xtal Monoclinic() {
  Xtal x = Cell(5.1f, 6.2f, 7.3f, 90, 103, 90);
  x.atoms = {Atom(26, 0.1f, 0.2f, 0.3f), Atom(8, 0.6f, 0.25f, 0.8f), Atom(8, 0.35f, 0.7f, 0.05f)};
  return x;
}

class CrossSections : public ::testing::Test {
protected:
  CrossSections() {
    state.geometry.xRes = 640;
    state.geometry.yRes = 480;
  }
  // The slab of the crystal in slot id down the zone, compared with the reference.
  void ExpectSlab(TCrystalId id, Xtal crystal, const std::array<std::int16_t, 3>& zone, float w, float h) {
    state.Slot(id).xtal = std::move(crystal);
    state.current = id;
    state.view.fieldOfViewX = w;
    state.view.fieldOfViewY = h;
    ASSERT_EQ(ViewXtalXSection(state, zone), TSectionResult::kBuilt) << (captured.messages.empty() ? "" : captured.messages[0]);
    const Xtal& x = state.Slot(id).xtal;
    TVector g;
    ASSERT_TRUE(FindShortestGVector(ReciprocalCell(x), V(zone[0], zone[1], zone[2]), g));
    // The normal is one of the shortest reciprocal vectors of the zone.
    const auto r = Reciprocal(Edges(x));
    double shortest = 1e9;
    for (int hh = -10; hh <= 10; ++hh)
      for (int k = -10; k <= 10; ++k)
        for (int l = -10; l <= 10; ++l)
          if ((hh != 0 || k != 0 || l != 0) && hh * zone[0] + k * zone[1] + l * zone[2] == 0) {
            const Vec3 c = Cartesian(r, hh, k, l);
            shortest = std::min(shortest, std::sqrt(Dot(c, c)));
          }
    const Vec3 gc = Cartesian(r, g.x, g.y, g.z);
    EXPECT_NEAR(std::sqrt(Dot(gc, gc)), shortest, 1e-6);
    const auto ref = ReferenceSlab(x, {double(zone[0]), double(zone[1]), double(zone[2])}, {g.x, g.y, g.z}, w, h, 14);
    ExpectSameAtoms(ref, state.screenAtoms, 1e-4);
    EXPECT_EQ(state.view.currentView, TViewKind::kCrystal);
    EXPECT_EQ(state.view.xtalView, TXtalViewKind::kSection);
    for (const ScreenAtomRec& a : state.screenAtoms) EXPECT_EQ(a.crystal, &state.Slot(id).xtal);
  }
  TCapturedState captured;
  TBuilderState& state = captured.state;
};

TEST_F(CrossSections, SlabsMatchTheReferencePlacement) {
  ExpectSlab(TCrystalId::A, Silicon(), {1, 1, 0}, 50, 50);
  // The far face is part of the slab.
  const float depth = state.view.fieldOfViewZ;
  EXPECT_NEAR(depth, 5.431f * std::sqrt(2.0f), 1e-4);
  EXPECT_TRUE(std::any_of(state.screenAtoms.begin(), state.screenAtoms.end(),
                          [&](const ScreenAtomRec& a) { return a.rz == depth; }));
  ExpectSlab(TCrystalId::A, Quartz(), {0, 0, 1}, 30, 20);
  ExpectSlab(TCrystalId::B, Monoclinic(), {1, 0, 1}, 40, 30);
  // Crystal C's section uses C's own cell, not B's.
  state.Slot(TCrystalId::B).xtal = Silicon();
  state.SetCellMatrices(TCrystalId::B);
  ExpectSlab(TCrystalId::C, Monoclinic(), {1, 0, 1}, 40, 30);
}

TEST_F(CrossSections, SortedByDepthWithFreshPixelsAndLayers) {
  state.view.resetLayers = true;
  ExpectSlab(TCrystalId::A, Silicon(), {0, 0, 1}, 20, 20);
  const float p = 1.0f / state.xSection.angstromPerPixel;
  EXPECT_FLOAT_EQ(p, 0.9f * 480 / 20);
  for (std::size_t i = 0; i < state.screenAtoms.size(); ++i) {
    const ScreenAtomRec& a = state.screenAtoms[i];
    if (i > 0) {
      EXPECT_LE(state.screenAtoms[i - 1].depth, a.depth);
    }
    EXPECT_EQ(a.sx, std::lround(p * a.rx + state.xSection.leftColumn));
    EXPECT_EQ(a.sy, std::lround(p * a.ry + 240));
    EXPECT_EQ(a.radius, std::lround(state.covRad[13] * 0.5f * p));
  }
  // Si along [001]: planes every a/4.
  EXPECT_EQ(state.layers.layers.size(), 5u);
}

TEST_F(CrossSections, ReciprocalZoneIsConvertedFirst) {
  // In a monoclinic cell the normal of (1 0 1) is not the direction [1 0 1].
  Xtal x = Monoclinic();
  x.reciprocalZone = true;
  state.Slot(TCrystalId::A).xtal = x;
  state.view.fieldOfViewX = state.view.fieldOfViewY = 30;
  ASSERT_EQ(ViewXtalXSection(state, {1, 0, 1}), TSectionResult::kBuilt);
  // The slab looks down the real direction normal to (1 0 1): its Cartesian form is parallel
  // to the reciprocal vector.
  const auto e = Edges(x);
  const auto r = Reciprocal(e);
  const Vec3 n = Unit(Cartesian(r, 1, 0, 1));
  // The third row of the screen matrix is the viewing direction in lattice terms: d·(T applied).
  const TMatrix& m = state.geometry.xyzToScreen;
  const Vec3 viewA{m.m[2][0], m.m[2][1], m.m[2][2]};  // D of the lattice vectors a, b, c
  // D of a vector is n · its Cartesian form when the view looks along n.
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(viewA[static_cast<std::size_t>(k)], Dot(n, e[static_cast<std::size_t>(k)]), 1e-4);
}

TEST(SectionSnapping, ToZeroAndToTheBoundOnly) {
  struct TCase {
    float c, bound, expected;
  } cases[] = {
      {49.951f, 50, 50},        // within 0.1 % of W: onto the edge
      {49.94f, 50, 49.94f},     // beyond it: kept
      {-0.025f, 50, 0},         // −0.0005·W: to 0
      {-24.99f, -25, -25},      // a negative half-height snaps on its own side
      {24.99f, -25, 24.99f},    // not onto the other side
      {0.06f, 50, 0.06f},
  };
  for (const TCase& c : cases) EXPECT_EQ(SnapToBound(c.c, c.bound, 0.001f), c.expected) << c.c;
}

// ---- The interface view ------------------------------------------------------------------------

// A cubic 2 Å cell with one atom, B along the same axes: zone [0 0 1], interface normal (0 1 0),
// so X, Y and D are Cartesian x, y and z; the box 10 × 10 Å.
class InterfaceViews : public ::testing::Test {
protected:
  InterfaceViews() {
    state.geometry.xRes = 640;
    state.geometry.yRes = 480;
    Xtal a = Cell(2, 2, 2, 90, 90, 90);
    a.atoms = {Atom(14, 0, 0, 0)};
    Xtal b = Cell(2, 2, 2, 90, 90, 90);
    b.atoms = {Atom(8, 0, 0, 0)};
    state.Slot(TCrystalId::A).xtal = a;
    state.Slot(TCrystalId::B).xtal = b;
    Define();
  }
  void Define() {
    state.SetCellMatrices(TCrystalId::A);
    state.SetCellMatrices(TCrystalId::B);
    TOrientation& o = state.orientation;
    o.OR = TMatrix(1.0f);
    o.orDefined = o.zoneDefined = o.ifDefined = true;
    o.zoneAxis = o.zoneA = V(0, 0, 1);
    o.interfaceNormal = V(0, 1, 0);
    state.interfaceSettings.width = state.interfaceSettings.height = 10;
  }
  std::vector<ScreenAtomRec> Of(int z) const {
    std::vector<ScreenAtomRec> out;
    for (const auto& a : state.screenAtoms)
      if (a.atomicNumber == z) out.push_back(a);
    return out;
  }
  static std::vector<float> Rows(const std::vector<ScreenAtomRec>& atoms) {
    std::vector<float> y;
    for (const auto& a : atoms)
      if (std::find(y.begin(), y.end(), a.ry) == y.end()) y.push_back(a.ry);
    std::sort(y.begin(), y.end());
    return y;
  }
  TCapturedState captured;
  TBuilderState& state = captured.state;
};

TEST_F(InterfaceViews, GrainsBandsAndTheSideOfA) {
  ASSERT_EQ(DrawXSection(state, 0), TSectionResult::kBuilt) << (captured.messages.empty() ? "" : captured.messages[0]);
  EXPECT_EQ(state.view.currentView, TViewKind::kInterface);
  EXPECT_EQ(state.view.xtalView, TXtalViewKind::kSection);
  EXPECT_TRUE(state.view.xSectionDrawn);
  EXPECT_FALSE(state.view.coincidence);
  EXPECT_FALSE(state.view.resetLayers);
  EXPECT_FALSE(state.layers.layers.empty());
  // A above (rows 0, 2, 4), X from 0 to 10 inclusive, D = 0 only: D = 2 = cA is the far face.
  EXPECT_EQ(Rows(Of(14)), (std::vector<float>{0, 2, 4}));
  EXPECT_EQ(Of(14).size(), 18u);
  // B's row at y = 0 coincides with A's and is dropped.
  EXPECT_EQ(Rows(Of(8)), (std::vector<float>{-4, -2}));
  for (const auto& a : state.screenAtoms) EXPECT_LT(a.rz, 2.0f);

  // The bands start away from the boundary.
  state.interfaceSettings.lowerBoundTop = 1;
  state.interfaceSettings.upperBoundBottom = 1.5f;
  ASSERT_EQ(DrawIFCrossSection(state), TSectionResult::kBuilt);
  EXPECT_EQ(Rows(Of(14)), (std::vector<float>{2, 4}));
  EXPECT_EQ(Rows(Of(8)), (std::vector<float>{-4, -2}));
  state.interfaceSettings.lowerBoundTop = state.interfaceSettings.upperBoundBottom = 0;

  // B on top.
  state.view.topIsA = false;
  ASSERT_EQ(DrawIFCrossSection(state), TSectionResult::kBuilt);
  EXPECT_EQ(Rows(Of(14)), (std::vector<float>{-4, -2, 0}));
  EXPECT_EQ(Rows(Of(8)), (std::vector<float>{2, 4}));
}

TEST_F(InterfaceViews, BAtomsCloserThanATenthOfAnAngstromToAnAAtomAreDropped) {
  struct TCase {
    float shift;
    std::vector<float> rows;
  } cases[] = {{-0.09f, {-4.09f, -2.09f}}, {-0.1f, {-4.1f, -2.1f, -0.1f}}};
  for (const TCase& c : cases) {
    state.Slot(TCrystalId::B).xtal.shift = V(0, c.shift, 0);
    ASSERT_EQ(DrawIFCrossSection(state), TSectionResult::kBuilt);
    const auto rows = Rows(Of(8));
    ASSERT_EQ(rows.size(), c.rows.size()) << c.shift;
    for (std::size_t k = 0; k < rows.size(); ++k) EXPECT_NEAR(rows[k], c.rows[k], 1e-5);
    EXPECT_EQ(Of(14).size(), 18u);
  }
}

TEST_F(InterfaceViews, TheThinnerSlabWeighsMore) {
  // A twice as deep as B along the zone: B's atoms carry twice their occupancy.
  Xtal a = Cell(2, 2, 4, 90, 90, 90);
  a.atoms = {Atom(14, 0, 0, 0, 0.5f)};
  state.Slot(TCrystalId::A).xtal = a;
  Define();
  ASSERT_EQ(DrawIFCrossSection(state), TSectionResult::kBuilt);
  EXPECT_FLOAT_EQ(state.view.interfaceCA, 4);
  EXPECT_FLOAT_EQ(state.view.interfaceCB, 2);
  for (const auto& x : Of(14)) EXPECT_FLOAT_EQ(x.occupancy, 0.5f);
  for (const auto& x : Of(8)) EXPECT_FLOAT_EQ(x.occupancy, 2.0f);
  ASSERT_FALSE(Of(8).empty());
}

TEST_F(InterfaceViews, SegmentedBoundaryDropsTheRightEdge) {
  state.ifBoundary.segments = {TBoundarySegment{0, 0, 10, 0, 0, 0}};
  ASSERT_EQ(DrawXSection(state, 1), TSectionResult::kBuilt);
  for (const auto& a : state.screenAtoms) EXPECT_LT(a.rx, 10.0f);
  EXPECT_EQ(Of(14).size(), 15u);  // 5 columns × rows 0, 2, 4
  // The plane keeps X = W.
  ASSERT_EQ(DrawXSection(state, 0), TSectionResult::kBuilt);
  EXPECT_EQ(Of(14).size(), 18u);
  // A sloped boundary: y = 0.5·x − 2 over the whole width; A above, B below.
  state.ifBoundary.segments = {TBoundarySegment{0, -2, 10, 3, 0.5f, -2}};
  ASSERT_EQ(DrawXSection(state, 1), TSectionResult::kBuilt);
  for (const auto& a : Of(14)) EXPECT_GE(a.ry - (0.5f * a.rx - 2), 0.0f);
  for (const auto& a : Of(8)) EXPECT_LE(a.ry - (0.5f * a.rx - 2), 0.0f);
  // No segment covers an atom: nothing is placed.
  state.ifBoundary.segments.clear();
  ASSERT_EQ(DrawSegmentedCrossSection(state), TSectionResult::kBuilt);
  EXPECT_TRUE(state.screenAtoms.empty());
}

// Random turned and shifted grains overlapping over the whole field: the B atoms kept are those
// that a plain scan over every A atom keeps.
TEST_F(InterfaceViews, DuplicateTestEqualsTheQuadraticScan) {
  Xtal a = Cell(2.3f, 2.6f, 2.9f, 90, 90, 90);
  a.atoms = {Atom(14, 0, 0, 0), Atom(14, 0.5f, 0.5f, 0.5f)};
  Xtal b = Cell(2.1f, 2.4f, 2.9f, 90, 90, 90);
  b.atoms = {Atom(8, 0, 0, 0), Atom(8, 0.5f, 0.5f, 0), Atom(8, 0.25f, 0.5f, 0.5f)};
  state.Slot(TCrystalId::A).xtal = a;
  state.Slot(TCrystalId::B).xtal = b;
  Define();
  state.interfaceSettings.width = 20;
  state.interfaceSettings.height = 16;
  // Both grains over the whole field.
  state.interfaceSettings.lowerBoundTop = -100;
  state.interfaceSettings.upperBoundBottom = -100;
  state.ifBoundary.segments = {TBoundarySegment{0, 0, 20, 0, 0, 0}};
  std::mt19937 random(7);
  std::uniform_real_distribution<float> shift(-1, 1), turn(-30, 30);
  int dropped = 0;
  for (int round = 0; round < 6; ++round) {
    state.interfaceSettings.rotationB = turn(random);
    state.Slot(TCrystalId::B).xtal.shift = V(shift(random), shift(random), 0);
    // B's candidates: the view with no A atoms.
    const auto atomsA = state.Slot(TCrystalId::A).xtal.atoms;
    state.Slot(TCrystalId::A).xtal.atoms.clear();
    ASSERT_EQ(DrawSegmentedCrossSection(state), TSectionResult::kBuilt);
    const auto candidates = Of(8);
    state.Slot(TCrystalId::A).xtal.atoms = atomsA;
    ASSERT_EQ(DrawSegmentedCrossSection(state), TSectionResult::kBuilt);
    const auto aAtoms = Of(14);
    std::vector<ScreenAtomRec> expected;
    const float limit = kDuplicateDistance - kDuplicateNoise;
    for (const auto& c : candidates) {
      bool close = false;
      for (const auto& p : aAtoms) {
        const float dx = c.rx - p.rx, dy = c.ry - p.ry, dz = c.rz - p.rz;
        close = close || dx * dx + dy * dy + dz * dz < limit * limit;
      }
      if (!close) expected.push_back(c);
    }
    dropped += static_cast<int>(candidates.size() - expected.size());
    const auto got = Of(8);
    ASSERT_EQ(got.size(), expected.size());
    auto key = [](const ScreenAtomRec& s) { return std::array<float, 3>{s.rx, s.ry, s.rz}; };
    std::vector<std::array<float, 3>> g, e;
    for (const auto& s : got) g.push_back(key(s));
    for (const auto& s : expected) e.push_back(key(s));
    std::sort(g.begin(), g.end());
    std::sort(e.begin(), e.end());
    EXPECT_EQ(g, e);
  }
  // The rounds did meet close pairs.
  EXPECT_GT(dropped, 0);
}

// A field of some 10⁵ atoms, B turned so that some of its sites fall on A's: built on one thread
// and on all cores, the same list, bit for bit, and some B atoms dropped.
TEST_F(InterfaceViews, OneThreadAndAllCoresBuildTheSameList) {
  Xtal a = Cell(2.3f, 2.6f, 2.9f, 90, 90, 90);
  a.atoms = {Atom(14, 0, 0, 0), Atom(14, 0.5f, 0.5f, 0.5f)};
  Xtal b = Cell(2.1f, 2.4f, 2.9f, 90, 90, 90);
  b.atoms = {Atom(8, 0, 0, 0), Atom(8, 0.5f, 0.5f, 0), Atom(8, 0.25f, 0.5f, 0.5f)};
  b.shift = V(0.3f, 0.2f, 0);
  state.maxAtoms = 1000000;
  state.Slot(TCrystalId::A).xtal = a;
  state.Slot(TCrystalId::B).xtal = b;
  Define();
  state.interfaceSettings.width = state.interfaceSettings.height = 520;
  state.interfaceSettings.rotationB = 11;
  // The grains overlap in a band 200 Å wide.
  state.interfaceSettings.lowerBoundTop = state.interfaceSettings.upperBoundBottom = -100;
  ASSERT_EQ(DrawIFCrossSection(state), TSectionResult::kBuilt);
  const std::vector<ScreenAtomRec> all = state.screenAtoms;
  numeric::RunOnOneThread([&] { ASSERT_EQ(DrawIFCrossSection(state), TSectionResult::kBuilt); });
  const std::vector<ScreenAtomRec>& one = state.screenAtoms;
  ASSERT_GT(all.size(), 100000u);
  ASSERT_EQ(one.size(), all.size());
  for (std::size_t k = 0; k < all.size(); ++k) {
    ASSERT_EQ(std::tie(one[k].rx, one[k].ry, one[k].rz, one[k].atomicNumber, one[k].occupancy, one[k].depth),
              std::tie(all[k].rx, all[k].ry, all[k].rz, all[k].atomicNumber, all[k].occupancy, all[k].depth))
        << k;
  }
  // B's atoms without the duplicate test: A emptied.
  const std::size_t withA = Of(8).size();
  state.Slot(TCrystalId::A).xtal.atoms.clear();
  ASSERT_EQ(DrawIFCrossSection(state), TSectionResult::kBuilt);
  EXPECT_GT(Of(8).size(), withA);
}

TEST_F(InterfaceViews, PenetratingLatticesKeepBothSitesAndSnapAtTheLowerEdge) {
  // B shifted so that a row lies at −H/2 + 0.0004·H/2: it snaps onto −5 and stays.
  state.Slot(TCrystalId::B).xtal.shift = V(0, -1 + 0.002f, 0);
  state.view.xtalView = TXtalViewKind::kUnitCellBlock;
  ASSERT_EQ(DrawCoincidenceLattice(state), TSectionResult::kBuilt);
  EXPECT_EQ(state.view.xtalView, TXtalViewKind::kLattices);
  EXPECT_TRUE(state.view.coincidence);
  EXPECT_EQ(Rows(Of(14)), (std::vector<float>{-4, -2, 0, 2, 4}));
  const auto rowsB = Rows(Of(8));
  ASSERT_FALSE(rowsB.empty());
  EXPECT_EQ(rowsB.front(), -5.0f);
  // Coinciding sites give two atoms.
  state.Slot(TCrystalId::B).xtal.shift = V(0, 0, 0);
  ASSERT_EQ(DrawPenetratingLattices(state), TSectionResult::kBuilt);
  EXPECT_EQ(Of(14).size(), Of(8).size());
  EXPECT_EQ(Of(14).size(), 30u);  // 6 × 5, D = cA left out
  // A redraw of the interface view follows the lattices while they are shown.
  state.screenAtoms.clear();
  ASSERT_EQ(RedrawInterfaceView(state), TSectionResult::kBuilt);
  EXPECT_EQ(state.screenAtoms.size(), 60u);
}

TEST_F(InterfaceViews, AtTheCapacityThePreviousViewStaysWhole) {
  ASSERT_EQ(DrawXSection(state, 0), TSectionResult::kBuilt);
  const auto before = state.screenAtoms;
  const TXSection frame = state.xSection;
  const auto layers = state.layers.layers.size();
  // 70 atoms would be placed; twice 15 is reached.
  state.maxAtoms = 15;
  state.interfaceSettings.width = 12;
  EXPECT_EQ(DrawCoincidenceLattice(state), TSectionResult::kTooManyAtoms);
  EXPECT_EQ(captured.tooManyAtoms, 1);
  ASSERT_EQ(state.screenAtoms.size(), before.size());
  for (std::size_t i = 0; i < before.size(); ++i) EXPECT_EQ(state.screenAtoms[i].rx, before[i].rx);
  EXPECT_EQ(state.xSection.leftColumn, frame.leftColumn);
  EXPECT_EQ(state.layers.layers.size(), layers);
  EXPECT_EQ(state.view.xtalView, TXtalViewKind::kSection);
  EXPECT_FALSE(state.view.coincidence);
  // The same from the single-crystal slab; its box alone already asks for more candidates than
  // the capacity could use, so it is refused before any atom is placed.
  state.Slot(TCrystalId::A).xtal = Silicon();
  state.view.fieldOfViewX = state.view.fieldOfViewY = 30;
  const float depth = state.view.fieldOfViewZ;
  EXPECT_NE(ViewXtalXSection(state, {1, 1, 0}), TSectionResult::kBuilt);
  EXPECT_EQ(state.view.currentView, TViewKind::kInterface);
  EXPECT_EQ(state.view.fieldOfViewZ, depth);
  EXPECT_EQ(state.screenAtoms.size(), before.size());
}

// ---- Zoom and precipitate ------------------------------------------------------------------------

TEST_F(InterfaceViews, ZoomsLeaveRadiiAsAFreshBuildAndClamp) {
  ASSERT_EQ(DrawXSection(state, 0), TSectionResult::kBuilt);
  const auto fresh = state.screenAtoms;
  int deleted = 0;
  for (int k = 0; k < 10; ++k) {
    state.view.magnification *= 1.1f;
    ASSERT_TRUE(DoZoomCrystal(state, [&] { ++deleted; }));
  }
  for (int k = 0; k < 10; ++k) {
    state.view.magnification /= 1.1f;
    ASSERT_TRUE(DoZoomCrystal(state, [&] { ++deleted; }));
  }
  EXPECT_EQ(deleted, 20);
  const float p = 1.0f / state.xSection.angstromPerPixel;
  ASSERT_EQ(state.screenAtoms.size(), fresh.size());
  for (std::size_t i = 0; i < fresh.size(); ++i) {
    const ScreenAtomRec& a = state.screenAtoms[i];
    EXPECT_EQ(a.rx, fresh[i].rx);  // the order kept
    EXPECT_EQ(a.radius, std::lround(state.covRad[static_cast<std::size_t>(a.atomicNumber - 1)] * 0.5f * p));
  }
  // A zoom in from 0 pixels grows the radius again.
  state.covRad[13] = 0.01f;
  ASSERT_TRUE(DoZoomCrystal(state));
  EXPECT_EQ(Of(14)[0].radius, 0);
  state.view.magnification = 200;
  ASSERT_TRUE(DoZoomCrystal(state));
  EXPECT_GT(Of(14)[0].radius, 0);
  // Clamped: the frame within ±2²⁰ pixels, the scale at least 1/1000 of the fitted one.
  state.view.magnification = 1e30f;
  ASSERT_TRUE(DoZoomCrystal(state));
  EXPECT_LE(std::abs(static_cast<double>(state.xSection.right)), 1 << 20);
  EXPECT_LE(std::abs(static_cast<double>(state.xSection.leftColumn)), 1 << 20);
  EXPECT_GT(state.view.magnification, 1000.0f);
  state.view.magnification = 0;
  ASSERT_TRUE(DoZoomCrystal(state));
  EXPECT_FLOAT_EQ(state.view.magnification, 0.001f);
  EXPECT_TRUE(std::isfinite(state.xSection.angstromPerPixel));
  // Not a section view: nothing.
  state.view.currentView = TViewKind::kCrystal;
  state.view.xtalView = TXtalViewKind::kUnitCellBlock;
  EXPECT_FALSE(DoZoomCrystal(state));
}

TEST_F(InterfaceViews, PrecipitateInsideARectangle) {
  ASSERT_EQ(DrawCoincidenceLattice(state), TSectionResult::kBuilt);
  const auto before = state.screenAtoms;
  // No region: told, nothing changes.
  EXPECT_FALSE(CreatePrecipitate(state, nullptr).done);
  EXPECT_EQ(captured.messages.back(), "No Selection Made");
  EXPECT_EQ(state.view.xtalView, TXtalViewKind::kLattices);
  // The middle of the canvas (window coordinates, top-down).
  TCanvasRegion region;
  region.bounds = platform::MakeRect(250, 150, 390, 330);
  region.contains = [&](platform::Point p) { return region.bounds.Contains(p); };
  TCanvasRegion outside = region;
  outside.bounds = platform::MakeRect(-5, 0, 100, 100);
  EXPECT_FALSE(CreatePrecipitate(state, &outside).done);
  EXPECT_EQ(captured.messages.back(), "Region must be entirely within the window");
  for (std::size_t i = 0; i < before.size(); ++i) EXPECT_EQ(state.screenAtoms[i].occupancy, before[i].occupancy);

  state.precipitateA = true;
  const auto r = CreatePrecipitate(state, &region);
  ASSERT_TRUE(r.done);
  EXPECT_FALSE(r.hostRemoved.empty());
  EXPECT_FALSE(r.precipitateRemoved.empty());
  int insideA = 0, outsideB = 0;
  for (const auto& a : state.screenAtoms) {
    const bool in = region.contains({a.sx, state.geometry.yRes - a.sy - 1});
    const bool shown = a.occupancy > 0;
    if (a.atomicNumber == 14) {
      EXPECT_EQ(shown, in);
    }
    if (a.atomicNumber == 8) {
      EXPECT_EQ(shown, !in);
    }
    if (!shown) {
      EXPECT_FLOAT_EQ(a.occupancy, -1000.0f);
    }  // −999 − 1
    insideA += a.atomicNumber == 14 && shown;
    outsideB += a.atomicNumber == 8 && shown;
  }
  EXPECT_GT(insideA, 0);
  EXPECT_GT(outsideB, 0);
  EXPECT_FLOAT_EQ(RemovedOccupancy(RemovedOccupancy(0.25f)), 0.25f);

  // Outside the lattices the command is refused and the view kept.
  ASSERT_EQ(DrawXSection(state, 0), TSectionResult::kBuilt);
  const auto section = state.screenAtoms;
  EXPECT_FALSE(CreatePrecipitate(state, &region).done);
  EXPECT_EQ(state.view.xtalView, TXtalViewKind::kSection);
  for (std::size_t i = 0; i < section.size(); ++i) EXPECT_EQ(state.screenAtoms[i].occupancy, section[i].occupancy);
}

}  // namespace
}  // namespace qrvs::builder::test
