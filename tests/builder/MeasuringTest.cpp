// The measuring tools' sums on silicon seen down [1 1 0] (a = 5.431 Å, the file written by gemmi):
// the Si–Si bond a√3/4 = 2.352 Å projecting to a/4 = 1.358 Å, the tetrahedral angle 109.47° and
// the 125.26° of a bond against the projected dumbbell, the planes (1 −1 0) d = a/√2, (0 0 1)
// d = a and (1 −1 1) d = a/√3 through atoms along [0 0 1], [1 −1 0] and [1 −1 −2]; the interface
// view's refusal for atoms of two crystals; coinciding picks; the pixel read-outs' signs; a free
// pick in the rotated-crystal view.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "builder/CellGeometry.h"
#include "builder/CellTool.h"
#include "builder/CrossSections.h"
#include "builder/Measuring.h"
#include "builder/StructureReading.h"
#include "builder/TBuilderState.h"
#include "platform/FormatText.h"
#include "tests/builder/BuilderTestSupport.h"

namespace qrvs::builder::test {
namespace {

constexpr double kA = 5.431;  // [Å], silicon

class MeasuringSilicon110 : public ::testing::Test {
protected:
  MeasuringSilicon110() {
    state.geometry.xRes = 640;
    state.geometry.yRes = 480;
    auto silicon = ReadCrystalFile(state, DataFile("files/Si.at"));
    EXPECT_TRUE(silicon.has_value());
    if (!silicon) return;
    state.Slot(TCrystalId::A).xtal = *silicon;
    state.current = TCrystalId::A;
    state.view.fieldOfViewX = state.view.fieldOfViewY = 20;
    EXPECT_EQ(ViewXtalXSection(state, {1, 1, 0}), TSectionResult::kBuilt);
  }
  platform::Point WindowPointOf(const ScreenAtomRec& a) const { return {a.sx, state.geometry.yRes - 1 - a.sy}; }
  // The pick on the atom shown at the place (x, y) [Å], if one is shown there.
  std::optional<TPick> PickAt(double x, double y) const {
    for (const ScreenAtomRec& a : state.screenAtoms)
      if (std::fabs(a.rx - x) < 0.01 && std::fabs(a.ry - y) < 0.01) return PickAtom(state, WindowPointOf(a));
    return std::nullopt;
  }
  // The atom nearest to the centre of the view.
  const ScreenAtomRec& Central() const {
    return *std::min_element(state.screenAtoms.begin(), state.screenAtoms.end(), [](const auto& p, const auto& q) {
      return std::hypot(p.rx - 10, p.ry) < std::hypot(q.rx - 10, q.ry);
    });
  }
  // The direction of the screen vector (dx, dy) in the lattice, as a unit triple.
  std::array<double, 3> LatticeDirection(float dx, float dy) const {
    const auto m = ViewToLattice(state, 0);
    EXPECT_TRUE(m.has_value());
    std::array<double, 3> d{};
    for (int i = 0; i < 3; ++i) d[static_cast<std::size_t>(i)] = m->m[i][0] * dx + m->m[i][1] * dy;
    const double l = std::hypot(d[0], d[1], d[2]);
    for (double& c : d) c /= l;
    return d;
  }
  // Two shown atoms whose screen line runs along the lattice direction.
  std::pair<TPick, TPick> AtomsAlong(std::array<double, 3> direction) const {
    const double l = std::hypot(direction[0], direction[1], direction[2]);
    for (double& c : direction) c /= l;
    const ScreenAtomRec& first = Central();
    const auto p = PickAtom(state, WindowPointOf(first));
    for (const ScreenAtomRec& b : state.screenAtoms) {
      const float dx = b.rx - first.rx, dy = b.ry - first.ry;
      if (std::hypot(dx, dy) < 1.0f) continue;
      const auto d = LatticeDirection(dx, dy);
      const double dot = d[0] * direction[0] + d[1] * direction[1] + d[2] * direction[2];
      if (dot > 0.9999) {
        const auto q = PickAtom(state, WindowPointOf(b));
        if (p && q) return {*p, *q};
      }
    }
    ADD_FAILURE() << "no atoms along the direction";
    return {};
  }
  TCapturedState captured;
  TBuilderState& state = captured.state;
};

TEST_F(MeasuringSilicon110, DumbbellRealAndProjectedDistance) {
  const ScreenAtomRec& centre = Central();
  const auto first = PickAt(centre.rx, centre.ry);
  // The partner of the dumbbell lies a/4 away on the screen, above or below.
  auto second = PickAt(centre.rx, centre.ry + kA / 4);
  if (!second) second = PickAt(centre.rx, centre.ry - kA / 4);
  ASSERT_TRUE(first && second);
  const float dx = second->rx - first->rx, dy = second->ry - first->ry, dz = second->rz - first->rz;
  EXPECT_NEAR(std::sqrt(dx * dx + dy * dy + dz * dz), kA * std::sqrt(3.0) / 4, 2e-3);
  EXPECT_EQ(AtomDistanceReport(state, *first, *second),
            "Dist. between \n'Si' and 'Si' :\nReal: 2.35\u00c5 \nProj : 1.36\u00c5");
}

TEST_F(MeasuringSilicon110, TetrahedralAnglesInTheScreenPlane) {
  // A silicon atom with the dumbbell partner above it: its other two bonds at its own depth point
  // down-left and down-right, (∓a√2/4, −a/4) on the screen.
  const double h = kA * std::sqrt(2.0) / 4, v = kA / 4;
  std::optional<TPick> vertex, up, left, right;
  for (const ScreenAtomRec& a : state.screenAtoms) {
    if (std::hypot(a.rx - 10, a.ry) > 5) continue;
    vertex = PickAt(a.rx, a.ry);
    up = PickAt(a.rx, a.ry + v);
    left = PickAt(a.rx - h, a.ry - v);
    right = PickAt(a.rx + h, a.ry - v);
    if (vertex && up && left && right) break;
  }
  ASSERT_TRUE(vertex && up && left && right);
  EXPECT_NEAR(*MeasuredAngle(state, *left, *vertex, *right), 109.47, 0.01);
  EXPECT_NEAR(*MeasuredAngle(state, *right, *vertex, *up), 125.26, 0.01);
  EXPECT_EQ(AngleReport(state, *left, *vertex, *right), "Measured Angle: \n109.47 Deg.");
  // A leg without length has no angle.
  EXPECT_FALSE(MeasuredAngle(state, *vertex, *vertex, *up).has_value());
  EXPECT_EQ(AngleReport(state, *left, *vertex, *vertex), "Two points coincide");
}

TEST_F(MeasuringSilicon110, PlanesThroughTwoAtoms) {
  struct Case {
    std::array<double, 3> along;
    std::array<float, 3> hkl;
    double d;
  };
  const Case cases[] = {{{0, 0, 1}, {1, -1, 0}, kA / std::sqrt(2.0)},
                        {{1, -1, 0}, {0, 0, 1}, kA},
                        {{1, -1, -2}, {1, -1, 1}, kA / std::sqrt(3.0)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.d);
    const auto [first, second] = AtomsAlong(c.along);
    const TPlaneMeasure plane = PlaneThroughAtoms(state, first, second);
    ASSERT_TRUE(plane.report.has_value()) << plane.refusal;
    // The sign of the indices follows the order of the clicks.
    const float sign = plane.hkl == c.hkl ? 1.0f : -1.0f;
    EXPECT_EQ(plane.hkl, (std::array<float, 3>{sign * c.hkl[0] + 0.0f, sign * c.hkl[1] + 0.0f, sign * c.hkl[2] + 0.0f}));
    EXPECT_NEAR(plane.d, c.d, 1e-3);
    EXPECT_FALSE(plane.switchCrystal);
  }
  const auto [first, second] = AtomsAlong({0, 0, 1});
  const TPlaneMeasure plane = PlaneThroughAtoms(state, first, second);
  EXPECT_TRUE(*plane.report == "Plane: \n(1,-1,0)\nd-spac.: \n3.84\u00c5" ||
              *plane.report == "Plane: \n(-1,1,0)\nd-spac.: \n3.84\u00c5")
      << *plane.report;
  // Two clicks on one column give no line and no plane.
  const TPlaneMeasure none = PlaneThroughAtoms(state, first, first);
  EXPECT_FALSE(none.report.has_value());
  EXPECT_EQ(none.refusal, "Two points coincide");
}

TEST_F(MeasuringSilicon110, DirectionReadOutOfTheCellTool) {
  // [0 0 1] of silicon lies in the section: the cell edge c on the screen (a long) reads 0, 0, 1.
  const auto m = ViewToLattice(state, 0);
  ASSERT_TRUE(m.has_value());
  TMatrix toView;
  ASSERT_TRUE(InvertMatrix(*m, toView));
  const float x = toView.m[0][2], y = toView.m[1][2];
  EXPECT_NEAR(toView.m[2][2], 0, 1e-6);
  const auto text = XtalDirectionText(state, x, y, 0);
  ASSERT_TRUE(text.has_value());
  EXPECT_EQ(*text, "Direction:\n0.0,0.0,1.0\nDistance:\n5.43\u00c5");
  state.view.xtalView = TXtalViewKind::kUnitCellBlock;
  EXPECT_FALSE(XtalDirectionText(state, x, y, 0).has_value());
}

TEST_F(MeasuringSilicon110, FreePointReadOuts) {
  // Pixels in window orientation (Δv positive downward), Å in canvas orientation (upward).
  const float s = state.xSection.angstromPerPixel;
  EXPECT_EQ(FreeDistanceReport(state, {100, 200}, {103, 196}),
            "\u2206x,\u2206y:\n3,4\n" + std::string(platform::FormatText("%.2f\u00c5,%.2f\u00c5", 3 * s, -4 * s)) +
                "\nDistance (2D):\n" + platform::FormatText("%.2f\u00c5", 5 * s) + "\n5px");
  // Two points at one spot: 0.
  EXPECT_EQ(FreeDistanceReport(state, {100, 200}, {100, 200}),
            "\u2206x,\u2206y:\n0,0\n0.00\u00c5,0.00\u00c5\nDistance (2D):\n0.00\u00c5\n0px");
  state.view.drawRealLattice = false;
  EXPECT_EQ(FreeDistanceReport(state, {100, 200}, {100, 202}), "\u2206x,\u2206y:\n0,-2\nDistance (2D):\n2px");
  const TPick pick = PickFreePoint(state, {40, 479}, false, {});
  EXPECT_EQ(FreePositionReport(state, pick), "Position (2D):\n 40px, 479px");
}

// The interface of two simple cubic crystals seen down [0 0 1], A above: atoms of both grains
// give no plane.
TEST(MeasuringInterface, AtomsOfTwoCrystalsGiveNoPlane) {
  TCapturedState captured;
  TBuilderState& state = captured.state;
  state.geometry.xRes = 640, state.geometry.yRes = 480;
  for (const TCrystalId id : {TCrystalId::A, TCrystalId::B}) {
    Xtal x = Cell(2, 2, 2, 90, 90, 90);
    x.atoms = {Atom(id == TCrystalId::A ? 14 : 8, 0, 0, 0)};
    x.basis = x.atoms;
    state.Slot(id).xtal = x;
    ASSERT_TRUE(state.SetCellMatrices(id));
  }
  TOrientation& o = state.orientation;
  o.OR = TMatrix(1.0f);
  o.orDefined = o.zoneDefined = o.ifDefined = true;
  o.zoneAxis = o.zoneA = V(0, 0, 1);
  o.interfaceNormal = V(0, 1, 0);
  state.interfaceSettings.width = state.interfaceSettings.height = 10;
  ASSERT_EQ(DrawXSection(state, 0), TSectionResult::kBuilt);
  auto pickOf = [&](float x, float y) {
    for (const ScreenAtomRec& a : state.screenAtoms)
      if (a.rx == x && a.ry == y) return PickAtom(state, {a.sx, state.geometry.yRes - 1 - a.sy});
    return std::optional<TPick>();
  };
  const auto upper = pickOf(4, 2), upper2 = pickOf(6, 2), lower = pickOf(4, -2), lower2 = pickOf(4, -4);
  ASSERT_TRUE(upper && upper2 && lower && lower2);
  const TPlaneMeasure across = PlaneThroughAtoms(state, *upper, *lower);
  EXPECT_FALSE(across.report.has_value());
  EXPECT_EQ(across.refusal, "Atoms belong to different Crystals");
  // Both below the line: crystal B, whose (1 0 0) planes are 2 Å apart.
  state.current = TCrystalId::A;
  const TPlaneMeasure below = PlaneThroughAtoms(state, *lower, *lower2);
  ASSERT_TRUE(below.report.has_value()) << below.refusal;
  EXPECT_TRUE(below.switchCrystal);
  EXPECT_EQ(below.crystal, 1);
  EXPECT_NEAR(below.d, 2.0, 1e-4);
  EXPECT_EQ(std::fabs(below.hkl[0]), 1);
  const TPlaneMeasure above = PlaneThroughAtoms(state, *upper, *upper2);
  ASSERT_TRUE(above.report.has_value());
  EXPECT_EQ(above.crystal, 0);
  EXPECT_EQ(std::fabs(above.hkl[1]), 1);
  EXPECT_EQ(InterfaceCoordinatesReport(*lower), "Element: 'O'\nIF Coord.: \nx = 4.00\u00c5\ny = -2.00\u00c5\nz = 0.00\u00c5");
}

// In the rotated-crystal view an atom names a unit-cell atom, whose fractional place is shown; a
// free point names none and shows its own place.
TEST(MeasuringRotatedView, AtomAndFreePointReports) {
  TCapturedState captured;
  TBuilderState& state = captured.state;
  Xtal x = Cell(4, 4, 4, 90, 90, 90);
  x.atoms = {Atom(8, 0.5f, 0.25f, 0.125f), Atom(14, 0.25f, 0.5f, 0.75f)};
  state.Slot(TCrystalId::A).xtal = x;
  state.view.currentView = TViewKind::kCrystal, state.view.xtalView = TXtalViewKind::kUnitCellBlock;
  state.geometry.yRes = 480;
  state.geometry.originH = 100, state.geometry.originV = 200;
  state.geometry.scale = 0.05f;
  ScreenAtomRec ball;
  ball.atomicNumber = 1;  // unit-cell atom 1, silicon
  ball.sx = 50, ball.sy = 60, ball.radius = 10;
  ball.rx = 1.5f, ball.ry = -2.5f, ball.rz = 0.5f;
  state.screenAtoms = {ball};
  const auto atom = PickAtom(state, {50, 479 - 60});
  ASSERT_TRUE(atom.has_value());
  EXPECT_EQ(PointReport(state, *atom), "'Si' at:\nx: 0.25\ny: 0.50\nz: 0.75");
  const TPick free = PickFreePoint(state, {300, 479 - 240}, false, {});
  EXPECT_FALSE(free.IsAtom());
  EXPECT_EQ(PointReport(state, free), "'Cu' at:\nx: 10.00\ny: 2.00\nz: 0.00");
}

}  // namespace
}  // namespace qrvs::builder::test
