// The reciprocal lattice on the crystal window through posted presses: the info and angle tools
// on silicon's drawn spots, the arrow tool's drags (000 sizes the spots, another spot rescales the
// pattern), the rotate tool turning crystal A's lattice in the interface view, and the
// matrix/precipitate view turned one pattern or all at once, with the zone label of the view;
// the colour palette. The presses go
// through the program's canvas and its mouse dispatch, with the tool chosen.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "builder/CellGeometry.h"
#include "builder/RecipLatticePattern.h"
#include "builder/TBuilderState.h"
#include "builder/CanvasTool.h"
#include "builder/ui/CanvasTools.h"
#include "builder/ui/RecipLatticeDrawing.h"
#include "builder/ui/ScreenRedraw.h"
#include "builder/ui/ViewCommands.h"
#include "builder/ui/ViewWindowPainter.h"
#include "builder/StructureReading.h"
#include "numeric/Rounding.h"
#include "platform/TickClock.h"
#include "platform/ui/OffscreenWorld.h"
#include "platform/ui/Menus.h"
#include "platform/ui/PlatformWindow.h"
#include "platform/ui/Port.h"
#include "platform/ui/SyntheticEvents.h"
#include "tests/builder/ui/MenuChoice.h"
#include "tests/builder/ui/CanvasTestSupport.h"

namespace qrvs::builder::test {
namespace {

constexpr double kPi = std::numbers::pi;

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

// The drawing area as the window shows it and as the offscreen picture holds it, alike.
bool ShowsItsPicture(TViewWindow& view) {
  const platform::TPort& window = view.Window().Port();
  const platform::TPort& world = view.OffscreenPort();
  const platform::Rect area = view.DrawingArea();
  for (int v = area.top; v < area.bottom; ++v)
    for (int h = area.left; h < area.right; ++h)
      if (window.GetPixel({h, v}) != world.GetPixel({h, v})) return false;
  return true;
}

// Silicon as crystal A in PrismolithX, its reciprocal lattice alone shown (Lattice ▸ Reciprocal
// Lattice), the rotated-crystal view along the zone.
class RecipLatticeTools : public TCanvasFixture {
protected:
  void ShowSilicon(const std::array<std::int16_t, 3>& zone) {
    OpenCrystal(TCrystalId::A, "Si.at");
    ASSERT_TRUE(test::ChooseFromMenu(platform::FourChar("Blt2")));
    ViewCrystalInWindow(state(), view(), zone);
    platform::DeliverPostedEvents();
  }
  // A press of the tool along the path (window points).
  void Press(TCanvasTool tool, const std::vector<platform::Point>& path, platform::TModifiers keys = {}) {
    UseTool(tool);
    Drag(path.front(), std::vector<platform::Point>(path.begin() + 1, path.end()), keys);
  }
  TBuilderRecipLattice& Lattice(TCrystalId id = TCrystalId::A) { return *state().Slot(id).xtal.recipLattice; }
  // The window's top right corner shows the zone label `text`: the label's area equals that text
  // drawn alone, 12-point bold, right-aligned 5 pixels from the edge with its baseline at 25.
  bool ShowsZoneLabel(const std::string& text) {
    const platform::Rect area = view().DrawingArea();
    platform::TOffscreenWorld alone(area, 32);
    alone.Port().BackColor(platform::kWhite);
    alone.Port().EraseRect(area);
    TViewWindowPainter painter(alone.Port(), state(), state().CurrentXtal());
    const int width = painter.TextWidth(text, 12, platform::kBoldText);
    painter.Text(text, {area.right - width - 5, 25}, 12, platform::kBoldText, platform::kBlack, true);
    for (int v = 10; v < 30; ++v)
      for (int h = area.right - width - 10; h < area.right; ++h)
        if (port().GetPixel({h, v}) != alone.Port().GetPixel({h, v})) return false;
    return true;
  }
  platform::Point Centre() { return {Lattice().centerH, Lattice().centerV}; }
};

TEST_F(RecipLatticeTools, InfoAndAngleOnTheDrawnSpots) {
  ShowSilicon({1, 0, -1});  // 111 and 1-11 lie in this zone
  const Reflection& r111 = Record(state(), TCrystalId::A, 1, 1, 1);
  const Reflection& r1m11 = Record(state(), TCrystalId::A, 1, -1, 1);
  ASSERT_TRUE(r111.shown);
  ASSERT_TRUE(r1m11.shown);
  const platform::Point p111 = At(r111), p1m11 = At(r1m11);
  // The window shows the spots in the spot colour (entry 255 of the canvas table, black).
  EXPECT_EQ(port().GetPixel(p111), CanvasColorTable()[255]);
  EXPECT_TRUE(ShowsItsPicture(view()));

  Press(TCanvasTool::kInfo, {p111});
  EXPECT_NE(state().recipTools.info.find("(1,1,1)"), std::string::npos) << state().recipTools.info;
  EXPECT_NE(state().recipTools.info.find("g = 0.32 Å-1"), std::string::npos) << state().recipTools.info;
  EXPECT_EQ(app->Info()->InfoString(), state().recipTools.info);

  Press(TCanvasTool::kAngle, {p111});
  EXPECT_EQ(state().measure.anglePt, 1);
  Press(TCanvasTool::kAngle, {{3, 3}});  // a miss keeps the tool waiting for the second reflection
  EXPECT_EQ(state().measure.anglePt, 1);
  Press(TCanvasTool::kAngle, {p1m11});
  EXPECT_EQ(state().measure.anglePt, 0);
  // (111)∧(1-11) = acos(1/3) = 70.53°.
  EXPECT_EQ(state().recipTools.info, "Angle between\n(1,1,1)-\n(1,-1,1)\nTheta = 70.53 ");
  EXPECT_TRUE(alerts.empty());
}

TEST_F(RecipLatticeTools, ArrowCursorOverTheSpots) {
  ShowSilicon({0, 0, 1});
  UseTool(TCanvasTool::kArrow);
  struct TCase {
    int h, k;
    platform::CursorShape cursor;
  };
  // Above and left of the centre, or below and right: the top-left to bottom-right diagonal.
  for (const TCase& c : {TCase{-2, 2, platform::CursorShape::DiagonalDown}, TCase{2, -2, platform::CursorShape::DiagonalDown},
                         TCase{2, 2, platform::CursorShape::DiagonalUp}, TCase{-2, -2, platform::CursorShape::DiagonalUp}}) {
    const platform::Point p = At(Record(state(), TCrystalId::A, c.h, c.k, 0));
    app->SelectCursor(p.h, p.v);
    EXPECT_EQ(window().Cursor(), c.cursor) << c.h << " " << c.k;
  }
  app->SelectCursor(3, 3);
  EXPECT_NE(window().Cursor(), platform::CursorShape::DiagonalUp);
  EXPECT_NE(window().Cursor(), platform::CursorShape::DiagonalDown);
}

TEST_F(RecipLatticeTools, TurningTheCrystalTurnsItsPattern) {
  ShowSilicon({0, 0, 1});
  const platform::Point c = Centre();
  const platform::Point before = At(Record(state(), TCrystalId::A, 4, 0, 0));
  // The rotate tool with Shift turns the view about its axis; the pattern is drawn anew at every
  // step, so 400 turns as far (a quarter turn either way).
  Press(TCanvasTool::kRotate, Arc(c, {c.h + 120, c.v}, -90, 9), Keys(true));
  const platform::Point after = At(Record(state(), TCrystalId::A, 4, 0, 0));
  EXPECT_NEAR(std::fabs(std::remainder(AngleAbout(c, after) - AngleAbout(c, before), 360.0)), 90, 2);
  EXPECT_NEAR(Distance(after, c), Distance(before, c), 1.5);
  EXPECT_TRUE(ShowsItsPicture(view()));
}

TEST_F(RecipLatticeTools, ArrowDragsSizeAndScale) {
  ShowSilicon({0, 0, 1});
  const platform::Point c = Centre();
  // 000: the spots take f·|q − c| with f = spot size over 000's radius.
  const Reflection beam = Record(state(), TCrystalId::A, 0, 0, 0);
  const float f0 = Lattice().spotSize / beam.radius;
  Press(TCanvasTool::kArrow, {c, {c.h + 10, c.v}, {c.h + 30, c.v + 40}});
  EXPECT_NEAR(Lattice().spotSize, f0 * 50, 1e-5);
  EXPECT_EQ(Lattice().scale, 150.0f);
  EXPECT_GT(Record(state(), TCrystalId::A, 0, 0, 0).radius, beam.radius);  // redrawn larger

  // 400 dragged to 100 pixels from the centre: the scale becomes 100/|g|, and 400 lies there.
  const Reflection g400 = Record(state(), TCrystalId::A, 4, 0, 0);
  ASSERT_TRUE(g400.shown);
  Press(TCanvasTool::kArrow, {At(g400), {c.h + 80, c.v}, {c.h + 100, c.v}});
  EXPECT_NEAR(Lattice().scale, 100 / std::sqrt(g400.g2), 1e-3);
  EXPECT_NEAR(Distance(At(Record(state(), TCrystalId::A, 4, 0, 0)), c), 100, 1.5);
  EXPECT_TRUE(ShowsItsPicture(view()));
}

TEST_F(RecipLatticeTools, RotateToolTurnsCrystalAsLatticeInTheInterfaceView) {
  ShowSiNaClInterface();
  ASSERT_TRUE(test::ChooseFromMenu(platform::FourChar("Blt2")));
  ASSERT_EQ(state().view.currentView, TViewKind::kInterface);
  // Viewed down [1 0 0] of B, silicon's 0-22 lies in the plane.
  const Reflection* start = nullptr;
  for (const Reflection& r : Lattice(TCrystalId::A).reflections)
    if (r.shown && r.radius >= 4 && !(r.h == 0 && r.k == 0 && r.l == 0) && (!start || r.radius > start->radius)) start = &r;
  ASSERT_NE(start, nullptr);
  const int h = start->h, k = start->k, l = start->l;
  const platform::Point c = Centre();
  const platform::Point before = At(*start);
  Press(TCanvasTool::kRotate, Arc(c, before, 90));
  // A clockwise quarter turn on the screen lowers A's in-plane angle by 90°, and its spot turns
  // with it; B's stays.
  EXPECT_NEAR(state().interfaceSettings.rotationA, -90, 1);
  EXPECT_EQ(state().interfaceSettings.rotationB, 0.0f);
  const Reflection& after = Record(state(), TCrystalId::A, h, k, l);
  ASSERT_TRUE(after.shown);
  EXPECT_NEAR(std::fabs(std::remainder(AngleAbout(c, At(after)) - AngleAbout(c, before), 360.0)), 90, 2);
  EXPECT_NEAR(Distance(At(after), c), Distance(before, c), 1.5);
  EXPECT_TRUE(ShowsItsPicture(view()));
}

class MatrixPrecipitateView : public RecipLatticeTools {
protected:
  void SetUp() override {
    OpenCrystal(TCrystalId::A, "Si.at");
    OpenCrystal(TCrystalId::B, "NaCl.at");
    MatrixPrecipitateStruct& r = state().matrixPrecipitate;
    r.showPattern = {1, 1, 0, 0};
    state().Slot(TCrystalId::B).xtal.recipLattice->spotColor = 40;
    ASSERT_TRUE(SetMatrixPrecipitateRotationMatrices(state()));
    DrawMatrixPrecipitateDiffractionPattern(state(), view());
    platform::DeliverPostedEvents();
  }
};

TEST_F(MatrixPrecipitateView, TurnsOnePatternOrAll) {
  EXPECT_EQ(state().view.currentView, TViewKind::kMatrixPrecipitate);
  EXPECT_EQ(state().current, TCrystalId::A);
  // Silicon's spots in entry 255, sodium chloride's (the precipitate) in entry 40, on top.
  const TPatternGeometry& g = state().recipTools.lastPattern;
  ASSERT_FALSE(g.shapes.empty());
  EXPECT_EQ(g.shapes.front().colorTableIndex, 255);
  EXPECT_EQ(g.shapes.back().colorTableIndex, 40);
  const platform::Point c = Centre();

  // A clockwise quarter turn from NaCl's 200 in small drags: its angle rises by 90, its spot
  // follows the mouse, silicon stays.
  const platform::Point b200 = At(Record(state(), TCrystalId::B, 2, 0, 0));
  const platform::Point a220 = At(Record(state(), TCrystalId::A, 2, 2, 0));
  Press(TCanvasTool::kRotate, Arc(c, b200, 90));
  EXPECT_NEAR(state().matrixPrecipitate.rotationAngle[1], 90, 1);
  EXPECT_EQ(state().matrixPrecipitate.rotationAngle[0], 0.0f);
  const platform::Point turned = At(Record(state(), TCrystalId::B, 2, 0, 0));
  EXPECT_NEAR(std::remainder(AngleAbout(c, turned) - AngleAbout(c, b200), 360.0), 90, 2);
  EXPECT_EQ(At(Record(state(), TCrystalId::A, 2, 2, 0)), a220);
  // Many turns stay within (−360, 360).
  Press(TCanvasTool::kRotate, Arc(c, turned, 5 * 360 + 30, 10));
  EXPECT_GT(state().matrixPrecipitate.rotationAngle[1], -360.0f);
  EXPECT_LT(state().matrixPrecipitate.rotationAngle[1], 360.0f);
  EXPECT_NEAR(std::remainder(state().matrixPrecipitate.rotationAngle[1] - 120.0, 360.0), 0, 3);

  // Option+Shift turns all the patterns, the angles kept: by the in-plane angle of the drag with
  // the opposite sign to the single pattern's turn, so a counter-clockwise drag turns them
  // clockwise.
  const std::array<float, 4> angles = state().matrixPrecipitate.rotationAngle;
  const platform::Point a220now = At(Record(state(), TCrystalId::A, 2, 2, 0));
  Press(TCanvasTool::kRotate, Arc(c, a220now, -45), Keys(true, true));
  EXPECT_EQ(state().matrixPrecipitate.rotationAngle, angles);
  EXPECT_NEAR(std::remainder(AngleAbout(c, At(Record(state(), TCrystalId::A, 2, 2, 0))) - AngleAbout(c, a220now), 360.0),
              45, 2);
  EXPECT_TRUE(ShowsItsPicture(view()));

  // A press on no spot without Option turns nothing.
  platform::Point empty = c;
  for (int d = 60; d < 200 && empty == c; ++d)
    if (PatternUnder(state(), {c.h + d, c.v + d / 2}) < 0) empty = {c.h + d, c.v + d / 2};
  ASSERT_NE(empty, c);
  const TMatrix display = state().matrixPrecipitate.displayMatrix[1];
  Press(TCanvasTool::kRotate, Arc(c, empty, 60));
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) EXPECT_EQ(state().matrixPrecipitate.displayMatrix[1].m[i][j], display.m[i][j]);
}

TEST_F(MatrixPrecipitateView, ArrowOnAPrecipitateSpotSizesItsSpots) {
  // In this view a spot's drag sizes its lattice's spots by the distance from the spot.
  const Reflection s = Record(state(), TCrystalId::B, 2, 0, 0);
  ASSERT_TRUE(s.shown);
  const float f0 = Lattice(TCrystalId::B).spotSize / s.radius;
  Press(TCanvasTool::kArrow, {At(s), {s.screenH + 6, s.screenV}, {s.screenH + 12, s.screenV + 16}});
  EXPECT_NEAR(Lattice(TCrystalId::B).spotSize, f0 * 20, 1e-5);
  EXPECT_EQ(Lattice(TCrystalId::A).spotSize, 0.25f);
  EXPECT_EQ(state().view.currentView, TViewKind::kMatrixPrecipitate);
}

TEST_F(RecipLatticeTools, ZoneLabelOfTheMatrixPrecipitateView) {
  OpenCrystal(TCrystalId::A, "Si.at");
  EXPECT_TRUE(ShowsZoneLabel("[UVW]: 0 0 1"));  // the new crystal's view
  // Draw ▸ Matrix/Precipitate Diffraction: the matrix seen down [1 1 0] with (0 0 1) up.
  answer = [&](const platform::TModalQuestion& q) {
    if (q.window != nullptr && q.layout == "144") {
      const char* fields[][2] = {{"75", "1"}, {"76", "1"}, {"77", "0"}, {"81", "0"}, {"82", "0"}, {"83", "1"}};
      for (const auto& [item, text] : fields) q.window->SetControlText(platform::ItemId(std::stoi(item)), text);
      q.window->ClickControl(platform::ItemId(1));
    }
    return platform::TModalAnswer{};
  };
  ASSERT_TRUE(test::ChooseFromMenu(platform::FourChar("Bmpd")));
  platform::DeliverPostedEvents();
  answer = nullptr;
  ASSERT_EQ(state().view.currentView, TViewKind::kMatrixPrecipitate);
  EXPECT_EQ(window().Title(), "Matrix/Precipitate Diffraction");
  // Bonds shows the program-wide switch, and the pattern has no bonds to choose.
  for (const char* id : {"Bbnd", "Bbds"})
    platform::SendCommand(platform::FourChar(id), platform::CommandKind::UpdateStatus);
  EXPECT_EQ(platform::IsMenuCommandChecked(platform::FourChar("Bbnd")), state().view.drawBonds);
  EXPECT_FALSE(platform::IsMenuCommandEnabled(platform::FourChar("Bbds")));
  EXPECT_TRUE(ShowsZoneLabel("[UVW]: 1 1 0"));
  EXPECT_FALSE(ShowsZoneLabel("[UVW]: 0 0 1"));
  // Option and a drag of 180 pixels across tilt all patterns by 90° about the screen's vertical,
  // the matrix's [0 0 1]: the view then looks down ±[1 −1 0].
  const platform::Point c = Centre();
  std::vector<platform::Point> path;
  for (int step = 0; step <= 18; ++step) path.push_back({c.h - 90 + 10 * step, c.v});
  Press(TCanvasTool::kRotate, path, Keys(false, true));
  EXPECT_TRUE(ShowsZoneLabel("[UVW]: 1 -1 0") || ShowsZoneLabel("[UVW]: -1 1 0"));
  EXPECT_TRUE(messages.empty());
}

TEST_F(RecipLatticeTools, PaletteReturnsTheSwatchClicked) {
  std::vector<std::string> layouts;
  answer = [&](const platform::TModalQuestion& q) {
    if (q.window != nullptr) {
      layouts.push_back(q.layout);
      const platform::Rect r = q.window->ControlBounds(platform::ItemId(18));
      const platform::Point middle{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
      platform::PostMouseDown(*q.window, middle);
      platform::PostMouseUp(*q.window, middle);
    }
    return platform::TModalAnswer{};
  };
  EXPECT_EQ(GetColorIndex(state(), 5), 17);
  EXPECT_EQ(layouts, (std::vector<std::string>{"135"}));
}

}  // namespace
}  // namespace qrvs::builder::test
