// The reciprocal lattice on the crystal window through posted presses: the info and angle tools
// on silicon's drawn spots, the arrow tool's drags (000 sizes the spots, another spot rescales the
// pattern), the rotate tool turning crystal A's lattice in the interface view, and the
// matrix/precipitate view turned one pattern or all at once; the colour palette. The presses reach
// the lattice tools through the window's click hook.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "builder/CellGeometry.h"
#include "builder/RecipLatticePattern.h"
#include "builder/TBuilderState.h"
#include "builder/ToolType.h"
#include "builder/ui/CanvasTools.h"
#include "builder/ui/RecipLatticeDrawing.h"
#include "builder/ui/ScreenRedraw.h"
#include "builder/ui/ViewCommands.h"
#include "builder/StructureReading.h"
#include "numeric/Rounding.h"
#include "platform/TickClock.h"
#include "platform/ui/PlatformWindow.h"
#include "platform/ui/Port.h"
#include "platform/ui/SyntheticEvents.h"
#include "tests/builder/ui/ViewWindowTestSupport.h"

namespace qrvs::builder::test {
namespace {

constexpr double kPi = 3.14159265358979;

const Reflection& Record(const TBuilderState& state, TCrystalId id, int h, int k, int l) {
  const Reflection* r = state.Slot(id).xtal.recipLattice->Find(h, k, l);
  EXPECT_NE(r, nullptr);
  return *r;
}

platform::Point At(const Reflection& r) { return {r.screenH, r.screenV}; }

double AngleAbout(platform::Point c, platform::Point p) { return std::atan2(double(p.v - c.v), double(p.h - c.h)) * 180 / kPi; }

double Distance(platform::Point a, platform::Point b) { return std::hypot(double(a.h - b.h), double(a.v - b.v)); }

// A turn about c from p through the degrees given (clockwise on the screen, v down, when
// positive) in steps of `step` degrees.
std::vector<platform::Point> Arc(platform::Point c, platform::Point p, double degrees, double step = 3) {
  const double r = Distance(c, p), a0 = std::atan2(double(p.v - c.v), double(p.h - c.h));
  std::vector<platform::Point> path{p};
  const int n = static_cast<int>(std::lround(std::fabs(degrees) / step));
  for (int i = 1; i <= n; ++i) {
    const double a = a0 + (degrees > 0 ? 1 : -1) * i * step * kPi / 180;
    path.push_back({c.h + static_cast<int>(std::lround(r * std::cos(a))), c.v + static_cast<int>(std::lround(r * std::sin(a)))});
  }
  return path;
}

// Silicon as crystal A, the rotated-crystal view along the zone with its reciprocal lattice shown.
struct TLatticeFixture : TViewFixture {
  explicit TLatticeFixture(const std::array<std::int16_t, 3>& zone) : TViewFixture("Si.at") {
    ViewCrystalInWindow(state, window, zone);
    state.view.drawRecLattice = true;
    ReDrawScreenAtoms(state, window);
  }
  void Tool(std::int32_t tool) {
    window.mouseDownAction = [this, tool](const platform::TMouseEvent& e) {
      taken = RecipLatticeMouseDown(state, window, TCrystalId::A, e.where, tool);
    };
  }
  void Press(const std::vector<platform::Point>& path, platform::TModifiers modifiers = {}) {
    platform::AdvanceTicks(60);
    Drag(window.Window(), path, modifiers);
    platform::DeliverPostedEvents();
  }
  TRecipLattice& Lattice() { return *state.Slot(TCrystalId::A).xtal.recipLattice; }
  bool taken = false;
};

TEST(BuilderRecipLatticeTools, InfoAndAngleOnTheDrawnSpots) {
  TLatticeFixture f({1, 0, -1});  // 111 and 1-11 lie in this zone
  const platform::Point p111 = At(Record(f.state, TCrystalId::A, 1, 1, 1));
  const platform::Point p1m11 = At(Record(f.state, TCrystalId::A, 1, -1, 1));
  ASSERT_TRUE(Record(f.state, TCrystalId::A, 1, 1, 1).shown);
  ASSERT_TRUE(Record(f.state, TCrystalId::A, 1, -1, 1).shown);
  // The window shows the spots in the spot colour (entry 255 of the canvas table, black).
  EXPECT_EQ(f.window.Window().Port().GetPixel(p111), CanvasColorTable()[255]);

  f.Tool(kInfoTool);
  f.Press({p111});
  EXPECT_TRUE(f.taken);
  EXPECT_NE(f.state.recipTools.info.find("(1,1,1)"), std::string::npos) << f.state.recipTools.info;
  EXPECT_NE(f.state.recipTools.info.find("g = 0.32 Å-1"), std::string::npos) << f.state.recipTools.info;
  f.Press({{3, 3}});
  EXPECT_FALSE(f.taken);

  f.Tool(kAngleTool);
  f.Press({p111});
  EXPECT_EQ(f.state.recipTools.anglePt, 1);
  f.Press({{3, 3}});  // a miss keeps the tool waiting for the second reflection
  EXPECT_FALSE(f.taken);
  EXPECT_EQ(f.state.recipTools.anglePt, 1);
  f.Press({p1m11});
  EXPECT_TRUE(f.taken);
  EXPECT_EQ(f.state.recipTools.anglePt, 0);
  // (111)∧(1-11) = acos(1/3) = 70.53°.
  EXPECT_EQ(f.state.recipTools.info, "Angle between\n(1,1,1)-\n(1,-1,1)\nTheta = 70.53 ");
}

TEST(BuilderRecipLatticeTools, TurningTheCrystalTurnsItsPattern) {
  TLatticeFixture f({0, 0, 1});
  const platform::Point c{f.Lattice().centerH, f.Lattice().centerV};
  const platform::Point before = At(Record(f.state, TCrystalId::A, 4, 0, 0));
  // The view's own drag with Shift turns about the viewing axis; the pattern is drawn anew with
  // the atoms at every step, so 400 turns as far (a quarter turn either way).
  f.Press(Arc({200, 200}, {320, 200}, -90, 9), {.shift = true});
  const platform::Point after = At(Record(f.state, TCrystalId::A, 4, 0, 0));
  EXPECT_NEAR(std::fabs(std::remainder(AngleAbout(c, after) - AngleAbout(c, before), 360.0)), 90, 2);
  EXPECT_NEAR(Distance(after, c), Distance(before, c), 1.5);
  EXPECT_EQ(WindowPixels(f.window), WorldPixels(f.window));
}

TEST(BuilderRecipLatticeTools, ArrowDragsSizeAndScale) {
  TLatticeFixture f({0, 0, 1});
  f.Tool(kArrowTool);
  const platform::Point c{f.Lattice().centerH, f.Lattice().centerV};
  // 000: the spots take f·|q − c| with f = spot size over 000's radius.
  const Reflection beam = Record(f.state, TCrystalId::A, 0, 0, 0);
  const float f0 = f.Lattice().spotSize / beam.radius;
  f.Press({c, {c.h + 10, c.v}, {c.h + 30, c.v + 40}});
  EXPECT_TRUE(f.taken);
  EXPECT_NEAR(f.Lattice().spotSize, f0 * 50, 1e-5);
  EXPECT_EQ(f.Lattice().scale, 150.0f);
  EXPECT_GT(Record(f.state, TCrystalId::A, 0, 0, 0).radius, beam.radius);  // redrawn larger

  // 400 dragged to 100 pixels from the centre: the scale becomes 100/|g|, and 400 lies there.
  const Reflection g400 = Record(f.state, TCrystalId::A, 4, 0, 0);
  ASSERT_TRUE(g400.shown);
  f.Press({At(g400), {c.h + 80, c.v}, {c.h + 100, c.v}});
  EXPECT_NEAR(f.Lattice().scale, 100 / std::sqrt(g400.g2), 1e-3);
  EXPECT_NEAR(Distance(At(Record(f.state, TCrystalId::A, 4, 0, 0)), c), 100, 1.5);
  EXPECT_EQ(WindowPixels(f.window), WorldPixels(f.window));
}

TEST(BuilderRecipLatticeTools, RotateToolTurnsCrystalAsLatticeInTheInterfaceView) {
  TLatticeFixture f({0, 0, 1});
  // The interface view with A's frame the cubic cell's own (box → fractional = 1/a).
  f.state.view.currentView = 1;
  f.state.view.drawRealLattice = false;
  TMatrix toLattice(1.0f);
  for (int i = 0; i < 3; ++i) toLattice.m[i][i] = 1 / f.state.Slot(TCrystalId::A).xtal.a;
  f.state.orientation.IA = toLattice;
  ReDrawScreenAtoms(f.state, f.window);
  const platform::Point c{f.Lattice().centerH, f.Lattice().centerV};
  const platform::Point before = At(Record(f.state, TCrystalId::A, 4, 0, 0));
  ASSERT_TRUE(Record(f.state, TCrystalId::A, 4, 0, 0).shown);
  f.Tool(kRotateTool);
  f.Press(Arc(c, before, 90));
  EXPECT_TRUE(f.taken);
  // A clockwise quarter turn on the screen lowers A's in-plane angle by 90°, and 400 turns with it.
  EXPECT_NEAR(f.state.interfaceSettings.rotationA, -90, 1);
  const Reflection& after = Record(f.state, TCrystalId::A, 4, 0, 0);
  ASSERT_TRUE(after.shown);
  EXPECT_NEAR(std::fabs(std::remainder(AngleAbout(c, At(after)) - AngleAbout(c, before), 360.0)), 90, 2);
  EXPECT_EQ(f.state.interfaceSettings.rotationB, 0.0f);
}

struct TMatrixPrecipitateFixture : TViewFixture {
  TMatrixPrecipitateFixture() : TViewFixture("Si.at") {
    const auto file = std::filesystem::path(QRVS_TEST_DATA_DIR) / "builder" / "files" / "NaCl.at";
    EXPECT_EQ(OpenStructFile(state, TCrystalId::B, file), TOpenResult::kOpened);
    MatrixPrecipitateStruct& r = state.matrixPrecipitate;
    r.showPattern = {1, 1, 0, 0};
    state.Slot(TCrystalId::B).xtal.recipLattice->spotColor = 40;
    EXPECT_TRUE(SetMatrixPrecipitateRotationMatrices(state));
    DrawMatrixPrecipitateDiffractionPattern(state, window);
    window.mouseDownAction = [this](const platform::TMouseEvent& e) {
      RotateMatrixPrecipitateDiffractionPattern(state, window, e.where, e.modifiers);
    };
  }
  void Press(const std::vector<platform::Point>& path, platform::TModifiers modifiers = {}) {
    platform::AdvanceTicks(60);
    Drag(window.Window(), path, modifiers);
    platform::DeliverPostedEvents();
  }
  platform::Point Centre() {
    const TRecipLattice& l = *state.Slot(TCrystalId::A).xtal.recipLattice;
    return {l.centerH, l.centerV};
  }
};

TEST(BuilderRecipLatticeTools, MatrixPrecipitateViewTurnsOnePatternOrAll) {
  TMatrixPrecipitateFixture f;
  EXPECT_EQ(f.state.view.currentView, 6);
  EXPECT_EQ(f.state.current, TCrystalId::A);
  // Silicon's spots in entry 255, sodium chloride's (the precipitate) in entry 40, on top.
  const TPatternGeometry& g = f.state.recipTools.lastPattern;
  ASSERT_FALSE(g.shapes.empty());
  EXPECT_EQ(g.shapes.front().colorTableIndex, 255);
  EXPECT_EQ(g.shapes.back().colorTableIndex, 40);
  const platform::Point c = f.Centre();

  // A clockwise quarter turn from NaCl's 200 in small drags: its angle rises by 90, its spot
  // follows the mouse, silicon stays.
  const platform::Point b200 = At(Record(f.state, TCrystalId::B, 2, 0, 0));
  const platform::Point a220 = At(Record(f.state, TCrystalId::A, 2, 2, 0));
  f.Press(Arc(c, b200, 90));
  EXPECT_NEAR(f.state.matrixPrecipitate.rotationAngle[1], 90, 1);
  EXPECT_EQ(f.state.matrixPrecipitate.rotationAngle[0], 0.0f);
  const platform::Point turned = At(Record(f.state, TCrystalId::B, 2, 0, 0));
  EXPECT_NEAR(std::remainder(AngleAbout(c, turned) - AngleAbout(c, b200), 360.0), 90, 2);
  EXPECT_EQ(At(Record(f.state, TCrystalId::A, 2, 2, 0)), a220);
  // Many turns stay within (−360, 360).
  f.Press(Arc(c, turned, 5 * 360 + 30, 10));
  EXPECT_GT(f.state.matrixPrecipitate.rotationAngle[1], -360.0f);
  EXPECT_LT(f.state.matrixPrecipitate.rotationAngle[1], 360.0f);
  EXPECT_NEAR(std::remainder(f.state.matrixPrecipitate.rotationAngle[1] - 120.0, 360.0), 0, 3);

  // Option+Shift turns all the patterns, the angles kept: by the in-plane angle of the drag with
  // the opposite sign to the single pattern's turn, so a counter-clockwise drag turns them
  // clockwise.
  const std::array<float, 4> angles = f.state.matrixPrecipitate.rotationAngle;
  const platform::Point a220now = At(Record(f.state, TCrystalId::A, 2, 2, 0));
  f.Press(Arc(c, a220now, -45), {.shift = true, .option = true});
  EXPECT_EQ(f.state.matrixPrecipitate.rotationAngle, angles);
  EXPECT_NEAR(std::remainder(AngleAbout(c, At(Record(f.state, TCrystalId::A, 2, 2, 0))) - AngleAbout(c, a220now), 360.0),
              45, 2);
  EXPECT_EQ(WindowPixels(f.window), WorldPixels(f.window));

  // A press on no spot without Option turns nothing.
  const TMatrix display = f.state.matrixPrecipitate.displayMatrix[1];
  f.Press(Arc(c, {c.h + 3, c.v + 90}, 60));
  ExpectMatrixNear(f.state.matrixPrecipitate.displayMatrix[1], display, 0);
}

TEST(BuilderRecipLatticeTools, PaletteReturnsTheSwatchClicked) {
  TScratchHome home("builder-palette");
  std::vector<std::string> asked;
  TQuestionRecorder questions(Answer({[](platform::TPlatformWindow& w) {
                                        const platform::Rect r = w.ControlBounds(platform::ItemId(18));
                                        platform::PostMouseDown(w, {(r.left + r.right) / 2, (r.top + r.bottom) / 2});
                                        platform::PostMouseUp(w, {(r.left + r.right) / 2, (r.top + r.bottom) / 2});
                                      }},
                                     std::nullopt, asked));
  EXPECT_EQ(GetColorIndex(5), 17);
  EXPECT_EQ(asked, (std::vector<std::string>{"135"}));
}

}  // namespace
}  // namespace qrvs::builder::test
