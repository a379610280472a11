// The crystal view in its window, driven as a user drives it: diamond silicon opened from its
// structure file and drawn along [0 0 1] with its box and the (1 1 1) plane (pixels checked),
// turned by posted arrow keys, drags and a clicked-off animation; the layer pop-up; bounding
// volume and supercell; rutile's bond-valence overlay.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <numbers>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "builder/CrystalView.h"
#include "builder/Layers.h"
#include "builder/StructureReading.h"
#include "builder/TBuilderState.h"
#include "builder/ui/BondStrengthOverlay.h"
#include "builder/ui/SectionCommands.h"
#include "builder/ui/ViewCommands.h"
#include "builder/ui/ViewWindow.h"
#include "builder/ui/ViewWindowPainter.h"
#include "platform/TickClock.h"
#include "platform/ui/ModalQuestions.h"
#include "platform/ui/OffscreenWorld.h"
#include "platform/ui/Port.h"
#include "platform/ui/SyntheticEvents.h"
#include "tests/app/ui/AppTestSupport.h"
#include "tests/builder/ui/ViewWindowTestSupport.h"

namespace qrvs::builder::test {
namespace {

TEST(BuilderViewWindow, SiliconAlongTheCAxisWithBoxAndPlane) {
  TViewFixture f("Si.at");
  Xtal& x = f.state.CurrentXtal();
  x.showPlane = true;
  x.planeH = x.planeK = x.planeL = 1;
  ViewCrystalInWindow(f.state, f.window, {0, 0, 1});
  const platform::TPort& port = f.window.OffscreenPort();
  // 18 balls: the corner atom closed on 8 corners, 3 face centres twice, 4 inside.
  ASSERT_EQ(f.state.screenAtoms.size(), 18u);
  EXPECT_FLOAT_EQ(1.0f / f.state.geometry.scale, 200.0f / 5.4309f);
  // The inner atom at (¼, ¾, ¾) lies in front of the plane x + y + z = 1 (g = 1.75): its disc
  // shows in its colour. The one at (¼, ¼, ¼) lies behind it (g = 0.75): the plane covers it and
  // shows its hatching over the background there.
  const platform::RGBColor silicon = ViewElementColor(f.state, 14);
  auto centre = [&](float u, float v, float w) {
    for (const ScreenAtomRec& a : f.state.screenAtoms)
      if (std::fabs(a.fx - u) < 1e-4f && std::fabs(a.fy - v) < 1e-4f && std::fabs(a.fz - w) < 1e-4f)
        return platform::Point{a.sx, f.state.geometry.yRes - a.sy};
    ADD_FAILURE() << "no ball at " << u << " " << v << " " << w;
    return platform::Point{};
  };
  EXPECT_EQ(port.GetPixel(centre(0.25f, 0.75f, 0.75f)), silicon);
  const platform::Point behind = centre(0.25f, 0.25f, 0.25f);
  const platform::Rect patch = platform::MakeRect(behind.h - 3, behind.v - 3, behind.h + 4, behind.v + 4);
  EXPECT_EQ(CountPixels(port, patch, silicon), 0);
  const int dark = CountPixels(port, patch, platform::kBlack);
  EXPECT_GT(dark, 0);
  EXPECT_LT(dark, 49);  // see-through
  EXPECT_EQ(dark + CountPixels(port, patch, platform::kWhite), 49);
  // The top face is drawn with the black pen along the block's top edge; the window holds the
  // picture and the label names the zone.
  const platform::Rect area = f.window.DrawingArea();
  EXPECT_EQ(CountPixels(port, area, platform::kBlack) > 0, true);
  EXPECT_EQ(WindowPixels(f.window), WorldPixels(f.window));
  EXPECT_TRUE(HasInk(port, platform::MakeRect(area.right - 130, 10, area.right, 30)));
}

// The zone label as the window shows it: each of its letters stands apart from the next (a
// column without ink between them), so that "[UVW]" reads as such.
TEST(BuilderViewWindow, TheZoneLabelsLettersStandApart) {
  TViewFixture f("Si.at");
  ViewCrystalInWindow(f.state, f.window, {0, 0, 1});
  const std::string label = "[UVW]: 0 0 1";
  TViewWindowPainter painter(f.window.OffscreenPort(), f.state, f.state.CurrentXtal());
  const int width = painter.TextWidth(label, 12, platform::kBoldText);
  const platform::Rect area = f.window.DrawingArea();
  EXPECT_EQ(WindowPixels(f.window), WorldPixels(f.window));
  // Runs of columns with ink over the label's area, left to right.
  const platform::TPort& port = f.window.OffscreenPort();
  int runs = 0;
  bool inRun = false;
  for (int h = area.right - width - 10; h < area.right; ++h) {
    bool ink = false;
    for (int v = 10; v < 30; ++v) ink = ink || port.GetPixel({h, v}) == platform::kBlack;
    if (ink && !inRun) ++runs;
    inRun = ink;
  }
  EXPECT_EQ(runs, static_cast<int>(std::count_if(label.begin(), label.end(), [](char c) { return c != ' '; })));
}

// Arrow keys, drags and the animation through posted events; each expected rotation is built
// from the screen-axis turns the user made.
TEST(BuilderViewWindow, KeysAndDragsTurnTheView) {
  TViewFixture f("Si.at");
  ViewCrystalInWindow(f.state, f.window, {0, 0, 1});
  platform::TPlatformWindow& w = f.window.Window();
  const float degree = std::numbers::pi_v<float> / 2 / 90;
  struct Case {
    const char* name;
    std::function<void()> post;
    TypeRotAxis axis;
    float degrees;
    double tolerance;
  };
  platform::TModifiers shift;
  shift.shift = true;
  const std::vector<Case> cases = {
      {"right arrow", [&] { platform::PostKey(w, 29); }, TypeRotAxis::kYAxis, 0.25f, 1e-6},
      {"shift right arrow", [&] { platform::PostKey(w, 29, shift); }, TypeRotAxis::kZAxis, -0.25f, 1e-6},
      {"8-pixel drag", [&] { Drag(w, {{200, 200}, {204, 200}, {208, 200}}); }, TypeRotAxis::kYAxis, 2.0f, 1e-6},
      {"shift quarter circle",
       [&] {
         // Counter-clockwise on the screen (v downwards) about the area's centre in 9° steps: the
         // picture follows, a positive turn about z.
         std::vector<platform::Point> path;
         for (int k = 0; k <= 10; ++k) {
           const double a = k * 9 * std::numbers::pi / 180;
           path.push_back({200 + static_cast<int>(std::lround(120 * std::cos(a))),
                           200 - static_cast<int>(std::lround(120 * std::sin(a)))});
         }
         Drag(w, path, shift);
       },
       TypeRotAxis::kZAxis, 90.0f, 2e-3},
      {"shift drag through the centre", [&] { Drag(w, {{100, 200}, {200, 200}, {300, 200}}, shift); },
       TypeRotAxis::kZAxis, 0.0f, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    f.state.geometry.displayRot = TMatrix(1.0f);
    platform::AdvanceTicks(60);  // no double clicks
    c.post();
    platform::DeliverPostedEvents();
    TMatrix expected(1.0f);
    SetDisRotMatrix(expected, c.axis, c.degrees * degree);
    ExpectMatrixNear(f.state.geometry.displayRot, expected, c.tolerance + 1e-6);
    if (c.degrees != 0) {
      EXPECT_EQ(f.state.geometry.whichRotAxis, static_cast<int>(c.axis));
    }
    EXPECT_EQ(WindowPixels(f.window), WorldPixels(f.window));
  }
}

TEST(BuilderViewWindow, ClickEndsTheAnimationAndItsPendingClicksAreDropped) {
  TViewFixture f("Si.at");
  ViewCrystalInWindow(f.state, f.window, {0, 0, 1});
  int toolClicks = 0;
  f.window.mouseDownAction = [&](const platform::TMouseEvent&) { ++toolClicks; };
  platform::TPlatformWindow& w = f.window.Window();
  DoAnimateCrystal(f.state, f.window, [&](int frame) {
    if (frame != 3) return;
    for (int k = 0; k < 2; ++k) {  // the ending click and one more
      platform::PostMouseDown(w, {100, 100});
      platform::PostMouseUp(w, {100, 100});
    }
  });
  platform::DeliverPostedEvents();
  EXPECT_EQ(toolClicks, 0);
  TMatrix expected(1.0f);
  SetDisRotMatrix(expected, TypeRotAxis::kYAxis, -3 * (std::numbers::pi_v<float> / 2) / 90);
  ExpectMatrixNear(f.state.geometry.displayRot, expected, 1e-5);
  // Afterwards clicks reach the tool again.
  platform::AdvanceTicks(60);
  platform::PostMouseDown(w, {100, 100});
  platform::PostMouseUp(w, {100, 100});
  platform::DeliverPostedEvents();
  EXPECT_EQ(toolClicks, 1);
}

TEST(BuilderViewWindow, LayerPopUpListsTheLayersAndSetsTheBar) {
  TViewFixture f("Si.at");
  f.state.screenAtoms.clear();
  for (float depth : {-1.25f, -1.0f, -0.8f, 0.0f, 0.2f}) {
    ScreenAtomRec a;
    a.rz = depth;
    f.state.screenAtoms.push_back(a);
  }
  CreateLayers(f.state);
  f.window.RebuildLayerMenu();
  EXPECT_EQ(f.state.layers.barMaximum, 3);
  std::vector<std::string> shown;
  TQuestionRecorder questions([&](const platform::TModalQuestion& q) {
    platform::TModalAnswer answer;
    if (q.kind == platform::QuestionKind::PopUpMenu) shown = q.buttons, answer.button = 2;
    return answer;
  });
  const platform::Rect area = f.window.DrawingArea();
  platform::PostMouseDown(f.window.Window(), {20, area.bottom + 5});
  platform::PostMouseUp(f.window.Window(), {20, area.bottom + 5});
  platform::DeliverPostedEvents();
  EXPECT_EQ(shown, (std::vector<std::string>{"All Layers", "-1.25--0.80", "0.00-0.20"}));
  EXPECT_EQ(f.state.layers.currentLayer, 0);
  EXPECT_EQ(f.state.layers.barValue, 2);
  DeleteLayersInWindow(f.state, f.window);
  EXPECT_EQ(f.window.LayerMenu().ItemCount(), 1);
  EXPECT_EQ(f.state.layers.barMaximum, 1);
}

TEST(BuilderViewWindow, BoundingVolumeAndSupercellAreShownAlongC) {
  TViewFixture f("Si.at");
  ExtendCrystalInWindow(f.state, f.window, 2, 1, 1);
  const Xtal& x = f.state.CurrentXtal();
  EXPECT_EQ(x.spaceGroup, 1);
  EXPECT_EQ(x.numAtoms(), 16);
  EXPECT_NEAR(x.a, 2 * 5.4309f, 1e-4);
  EXPECT_EQ(f.window.Window().Title(), "Unit Cell View of Si");
  // The 2 × 1 × 1 cell fills half the shorter side of the area along its a edge.
  EXPECT_NEAR(1.0f / f.state.geometry.scale, 200.0f / (2 * 5.4309f), 1e-3);
  ChangeBoundingVolumeInWindow(f.state, f.window, 1.5f, 1, 1);
  EXPECT_NEAR(f.state.CurrentXtal().a, 3 * 5.4309f, 1e-3);
  EXPECT_EQ(f.state.view.viewZoneAxis, (std::array<std::int16_t, 3>{0, 0, 1}));
  EXPECT_FALSE(f.state.screenAtoms.empty());
  EXPECT_EQ(WindowPixels(f.window), WorldPixels(f.window));
}

// Rutile viewed along [0 0 1], 2 × 2 × 2 cells, Ti–O with R0 = 1.815 Å and b = 0.37 Å: every
// titanium has the sum of its six oxygens, 4.07, written beside it; with a tolerance around 4.5
// every titanium is marked and ringed.
TEST(BuilderViewWindow, RutileBondStrengthOverlay) {
  TViewFixture f("rutile.at");
  Xtal& x = f.state.CurrentXtal();
  x.nx = x.ny = x.nz = 2;
  BondStrengthRec& rule = f.state.bondStrengthData[0];
  rule.configured = rule.enabled = true;
  rule.centralElement = 21, rule.neighbourElement = 7;
  rule.minLength = 1.5f, rule.maxLength = 2.2f;
  rule.expectedSum = 4.5f, rule.tolerance = 0.1f;
  rule.drawLines = rule.showValences = true;
  f.state.view.activeBondStrengths = false;
  ViewCrystalInWindow(f.state, f.window, {0, 0, 1});
  const auto before = WorldPixels(f.window);
  const auto results = ReportBondStrengths(f.state, f.window);
  ASSERT_FALSE(results.empty());
  for (const auto& r : results) {
    EXPECT_NEAR(r.rules[0].sum, 4.067, 0.01);
    EXPECT_TRUE(r.marked);
    EXPECT_EQ(f.state.screenAtoms[static_cast<std::size_t>(r.atom)].state, 2);
  }
  EXPECT_TRUE(f.state.bondStrengthsVisible);
  EXPECT_GT(CountPixels(f.window.OffscreenPort(), f.window.DrawingArea(), platform::kRed), 0);
  EXPECT_NE(WorldPixels(f.window), before);
  EXPECT_EQ(WindowPixels(f.window), WorldPixels(f.window));
  // After a move only the selected atom is evaluated again.
  f.state.screenAtoms[static_cast<std::size_t>(results[0].atom)].state = 1;
  const auto moved = ChangeBondStrengths(f.state, f.window, -1);
  ASSERT_EQ(moved.size(), 1u);
  EXPECT_EQ(moved[0].atom, results[0].atom);
  // No rule in use: nothing evaluated, nothing drawn.
  rule.enabled = false;
  EXPECT_TRUE(ReportBondStrengths(f.state, f.window).empty());
  EXPECT_FALSE(f.state.bondStrengthsVisible);
  // The picture export draws the same overlay into its own port.
  rule.enabled = true;
  platform::TOffscreenWorld page(f.window.DrawingArea(), 32);
  EXPECT_EQ(PrintBondStrengths(f.state, page.Port()).size(), results.size());
  EXPECT_GT(CountPixels(page.Port(), f.window.DrawingArea(), platform::kRed), 0);
}

// Silicon down [1 1 0] with the sums and the bond valences written: every sum is written, and no
// text covers another, also where the dumbbells' atoms lie close; a bond's valence is written
// once at most.
TEST(BuilderViewWindow, SiliconSectionLabelsDoNotCoverEachOther) {
  TViewFixture f("Si.at");
  // A field small enough for the texts to be read: about 20 pixels to the Ångström.
  f.state.view.fieldOfViewX = 18;
  f.state.view.fieldOfViewY = 14;
  f.state.view.activeBondStrengths = false;
  ASSERT_TRUE(ViewCrystalSectionInWindow(f.state, f.window, {1, 1, 0}));
  BondStrengthRec& rule = f.state.bondStrengthData[0];
  rule.configured = rule.enabled = true;
  rule.centralElement = rule.neighbourElement = 13;
  rule.minLength = 2.0f, rule.maxLength = 2.6f;
  rule.showValences = true;
  const auto results = EvaluateBondStrengths(f.state, TBondStrengthCandidates::kAll);
  ASSERT_FALSE(results.empty());
  std::set<std::pair<std::int32_t, std::int32_t>> bonds;
  for (const auto& r : results)
    for (const TValenceBond& b : r.rules[0].bonds)
      if (b.inside) bonds.emplace(std::min(r.atom, b.neighbour), std::max(r.atom, b.neighbour));
  TViewWindowPainter painter(f.window.OffscreenPort(), f.state, f.state.CurrentXtal());
  ASSERT_GT(1 / f.state.xSection.angstromPerPixel, 18.0f);
  const std::vector<platform::Rect> boxes = DrawBondStrengthResults(f.state, painter, results);
  EXPECT_GE(boxes.size(), results.size());
  EXPECT_LE(boxes.size(), results.size() + bonds.size());
  for (std::size_t i = 0; i < boxes.size(); ++i)
    for (std::size_t j = i + 1; j < boxes.size(); ++j)
      EXPECT_TRUE(platform::SectRect(boxes[i], boxes[j]).IsEmpty()) << "texts " << i << " and " << j;
}

}  // namespace
}  // namespace qrvs::builder::test
