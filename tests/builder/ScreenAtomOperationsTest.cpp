// The hit-test grid against the plain scan from the front-most atom back, on random crowded
// canvases with hidden, deleted, huge and layered atoms, also after atoms moved; the drawn radius
// after a change of an element's radius; the arrow-key move with its status texts; the selection
// by a region; the plane's cover of balls behind it; and the canvas key table by tool.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "builder/ScreenAtomGrid.h"
#include "builder/ScreenAtomOperations.h"
#include "builder/ScreenAtoms.h"
#include "builder/TBuilderState.h"
#include "numeric/Rounding.h"

namespace qrvs::builder {
namespace {

// The hit test as the plain scan: every atom from the last of the layer down to the first,
// shown, not deleted, the canvas point closer than radius − 2.
std::vector<std::int32_t> ScanHits(const TBuilderState& state, platform::Point mouse) {
  std::vector<std::int32_t> sites;
  const std::int64_t h = mouse.h, v = static_cast<std::int64_t>(state.geometry.yRes) - mouse.v - 1;
  std::int32_t first = 0, last = static_cast<std::int32_t>(state.screenAtoms.size()) - 1;
  if (state.layers.currentLayer >= 0) {
    first = state.layers.layers[static_cast<std::size_t>(state.layers.currentLayer)].firstAtom;
    last = state.layers.layers[static_cast<std::size_t>(state.layers.currentLayer)].lastAtom;
  }
  for (std::int32_t i = last; i >= first; --i) {
    const ScreenAtomRec& a = state.screenAtoms[static_cast<std::size_t>(i)];
    const int z = a.atomicNumber;
    if (z < 1 || z > kNumRadii || !state.drawElement[static_cast<std::size_t>(z - 1)] || a.occupancy < 0) continue;
    const std::int64_t dh = h - a.sx, dv = v - a.sy, r = std::int64_t{a.radius} - 2;
    if (dh * dh + dv * dv < r * r) sites.push_back(i);
  }
  return sites;
}

// 10,000 atoms on a 300 × 200 canvas: crowded stacks, radii 0 to 14 (those below 2 reach out
// again as |r − 2|), a few huge balls, atoms off the canvas, deleted and hidden ones.
TBuilderState RandomCanvas(unsigned seed) {
  TBuilderState state;
  state.view.currentView = TViewKind::kCrystal, state.view.xtalView = TXtalViewKind::kSection;
  state.geometry.xRes = 300, state.geometry.yRes = 200;
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> h(-20, 320), v(-20, 220), radius(0, 14), z(1, 20), pick(0, 99);
  for (int k = 0; k < 10000; ++k) {
    ScreenAtomRec a;
    a.sx = h(random), a.sy = v(random);
    a.radius = radius(random);
    const int p = pick(random);
    if (p == 0) a.radius = 90;  // a ball the size of the canvas
    if (p == 1) a.radius = -7;
    a.atomicNumber = z(random);
    a.occupancy = p == 2 ? -1.0f : p == 3 ? 0.0f : 1.0f;
    state.screenAtoms.push_back(a);
  }
  state.drawElement[7] = false;  // oxygen hidden
  return state;
}

void ExpectGridEqualsScan(const TBuilderState& state, unsigned seed) {
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> h(-30, 330), v(-30, 230);
  for (int k = 0; k < 3000; ++k) {
    const platform::Point mouse{h(random), v(random)};
    const std::vector<std::int32_t> scan = ScanHits(state, mouse);
    const TAtomHit hit = HitScreenAtoms(state, mouse);
    ASSERT_EQ(hit.sites, scan) << "at " << mouse.h << ", " << mouse.v;
    EXPECT_EQ(hit.index, scan.empty() ? -1 : scan.front());
  }
}

TEST(HitTestGrid, EqualsTheBackwardScanOnRandomAtoms) {
  TBuilderState state = RandomCanvas(7);
  ExpectGridEqualsScan(state, 11);
  // A layer: only its atoms.
  state.layers.layers = {TLayer{0, 4999}, TLayer{5000, 9999}};
  state.layers.currentLayer = 1;
  ExpectGridEqualsScan(state, 12);
  // Moved atoms are found at their new places: the grid is made again.
  state.layers.currentLayer = -1;
  for (std::size_t k = 0; k < state.screenAtoms.size(); k += 3) state.screenAtoms[k].state = 1;
  state.xSection.angstromPerPixel = 0.1f;
  ASSERT_GT(ShiftAtoms(state, 7, -5).moved, 3000);
  ExpectGridEqualsScan(state, 13);
}

// The grid made again after changes that keep its cells (and reuse the last grid's layout while
// the atoms are read) and after changes that do not.
TEST(HitTestGrid, MadeAgainAfterEachKindOfChange) {
  TBuilderState state = RandomCanvas(21);
  ExpectGridEqualsScan(state, 22);
  const auto inside = [](const ScreenAtomRec& a) { return a.sx > 10 && a.sx < 290 && a.sy > 10 && a.sy < 190; };
  struct TCase {
    const char* what;
    std::function<void(ScreenAtomRec&, std::size_t)> change;
  };
  std::int32_t left = 0, bottom = 0;  // the lowest column and row of the atoms
  const std::vector<TCase> cases = {
      {"nothing changed", [](ScreenAtomRec&, std::size_t) {}},
      {"atoms moved a pixel within their cells", [&](ScreenAtomRec& a, std::size_t) {
         a.sx -= (a.sx - left) & 1, a.sy -= (a.sy - bottom) & 1;
       }},
      {"inner atoms moved a few pixels", [&](ScreenAtomRec& a, std::size_t k) {
         if (inside(a) && k % 2 == 0) a.sx += static_cast<int>(k % 7) - 3, a.sy -= static_cast<int>(k % 5) - 2;
       }},
      {"inner atoms swap places", [&](ScreenAtomRec& a, std::size_t k) {
         if (inside(a) && k % 3 == 0) std::swap(a.sx, a.sy), a.sy = std::min(a.sy, 189);
       }},
      {"radii changed", [](ScreenAtomRec& a, std::size_t k) {
         if (k % 4 == 0) a.radius = static_cast<std::int32_t>((k * 7) % 17);
       }},
      {"one atom far out", [](ScreenAtomRec& a, std::size_t k) {
         if (k == 5000) a.sx = 5000, a.sy = -3000;
       }},
      {"huge balls gone", [](ScreenAtomRec& a, std::size_t) { a.radius = std::min(a.radius, 6); }},
  };
  unsigned seed = 23;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    left = bottom = std::numeric_limits<std::int32_t>::max();
    for (const ScreenAtomRec& a : state.screenAtoms) left = std::min(left, a.sx), bottom = std::min(bottom, a.sy);
    for (std::size_t k = 0; k < state.screenAtoms.size(); ++k) c.change(state.screenAtoms[k], k);
    state.ScreenAtomsChanged();
    ExpectGridEqualsScan(state, seed++);
  }
}

TEST(HitTestGrid, FarSpreadAtomsAndEmptyLists) {
  // Two atoms two billion pixels apart: the grid stays small and finds both.
  std::vector<ScreenAtomRec> atoms(2);
  atoms[0].sx = -1000000000, atoms[0].sy = 5, atoms[0].radius = 12;
  atoms[1].sx = 1000000000, atoms[1].sy = -5, atoms[1].radius = 12;
  const TScreenAtomGrid grid(atoms);
  std::vector<std::int32_t> hits;
  grid.AtomsAt(-1000000000 + 9, 5, hits);
  grid.AtomsAt(1000000000, -5 - 9, hits);
  grid.AtomsAt(0, 0, hits);
  EXPECT_EQ(hits, (std::vector<std::int32_t>{0, 1}));
  const TScreenAtomGrid none{std::vector<ScreenAtomRec>{}};
  grid.AtomsAt(0, 0, hits);
  none.AtomsAt(0, 0, hits);
  EXPECT_EQ(hits.size(), 2u);
}

// A silicon cross-section 40 × 40 Å on 800 × 600: 13.5 pixels per Å, left column 130.
class SectionOperations : public ::testing::Test {
protected:
  SectionOperations() {
    state.view.currentView = TViewKind::kCrystal, state.view.xtalView = TXtalViewKind::kSection;
    state.view.fieldOfViewX = state.view.fieldOfViewY = 40;
    state.geometry.xRes = 800, state.geometry.yRes = 600;
    state.covRad[13] = 1.11f;  // Si
    state.covRad[7] = 0.73f;   // O
    state.hooks.status = [this](std::string_view text) { status.emplace_back(text); };
    Add(14, 2, 1), Add(14, 10, -3), Add(8, 20, 5);
    RecalculateScreenAtoms(state);
  }
  void Add(int z, float x, float y) {
    ScreenAtomRec a;
    a.atomicNumber = z;
    a.rx = x, a.ry = y, a.rz = 1;
    state.screenAtoms.push_back(a);
  }
  TBuilderState state;
  std::vector<std::string> status;
};

TEST_F(SectionOperations, RadiusFollowsTheElementRadiusWithoutDrift) {
  EXPECT_EQ(state.screenAtoms[0].radius, 7);  // 1.11 · 0.5 · 13.5 = 7.49
  // The atom window shrinks silicon to 0.02 Å (0.135 px → 0) and takes it back: 7 again.
  state.covRad[13] = 0.02f;
  EXPECT_EQ(UpdateAtomicRadius(state, 14), 2);
  EXPECT_EQ(state.screenAtoms[0].radius, 0);
  state.covRad[13] = 1.11f;
  UpdateAtomicRadius(state, 14);
  EXPECT_EQ(state.screenAtoms[0].radius, 7);
  EXPECT_EQ(state.screenAtoms[1].radius, 7);
  // Five steps of −10 % and five of +10 % end at 7.49 · 0.99⁵ = 7.1 px → 7; scaling the rounded
  // radius at each step would end at 10 (6, 5, 5, 5, 5, then 6, 7, 8, 9, 10).
  for (int k = 0; k < 5; ++k) state.covRad[13] *= 0.9f, UpdateAtomicRadius(state, 14);
  EXPECT_EQ(state.screenAtoms[0].radius, 4);  // 7.49 · 0.59 = 4.42
  for (int k = 0; k < 5; ++k) state.covRad[13] *= 1.1f, UpdateAtomicRadius(state, 14);
  EXPECT_EQ(state.screenAtoms[0].radius, 7);
  EXPECT_EQ(state.screenAtoms[2].radius, 5);  // oxygen untouched: 0.73 · 0.5 · 13.5 = 4.93
  // Nothing shown: nothing changed.
  state.view.currentView = TViewKind::kNothing;
  EXPECT_EQ(UpdateAtomicRadius(state, 14), 0);
}

TEST_F(SectionOperations, RadiusInTheBlockViewComesFromTheUnitCellAtom) {
  state.view.xtalView = TXtalViewKind::kUnitCellBlock;
  state.geometry.scale = 0.1f;  // 10 px per Å
  Xtal& x = state.CurrentXtal();
  x.atoms.resize(2);
  x.atoms[0].atomicNumber = 8, x.atoms[1].atomicNumber = 14;
  state.screenAtoms[0].atomicNumber = 1;  // names the silicon atom
  state.screenAtoms[1].atomicNumber = 0;  // the oxygen atom
  EXPECT_EQ(UpdateAtomicRadius(state, 14), 1);
  EXPECT_EQ(state.screenAtoms[0].radius, 6);  // 1.11 · 0.5 · 10 = 5.55
}

TEST_F(SectionOperations, ArrowMovesTheSelectionAndSaysHowFar) {
  // Nothing selected: nothing moves, nothing is said.
  EXPECT_EQ(ShiftAtoms(state, 0, 1).moved, 0);
  EXPECT_TRUE(status.empty());
  // Two selected, up arrow: one pixel up, 1/13.5 Å = 0.074 Å, the pixel ∆y shown downward.
  state.screenAtoms[0].state = state.screenAtoms[1].state = 1;
  const std::int32_t v0 = state.screenAtoms[0].sy;
  const TShiftResult two = ShiftAtoms(state, 0, 1);
  EXPECT_EQ(two.moved, 2);
  EXPECT_EQ(two.text, "\u2206x,\u2206y: 0px,-1px (0.00\u00C5,0.07\u00C5)");
  EXPECT_EQ(status.back(), two.text);
  EXPECT_EQ(state.screenAtoms[0].sy, v0 + 1);
  EXPECT_NEAR(state.screenAtoms[0].ry, 1 + 1 / 13.5, 1e-5);
  EXPECT_EQ(state.screenAtoms[2].sy, static_cast<int>(numeric::near(5 * 13.5f + 300)));
  // One selected, right arrow: its place too. x = 2 Å → 27 + 130 = 157 px, one right 158; y = 1 Å
  // → 313.5 rounded to 314, one up 315.
  state.screenAtoms[1].state = 0;
  const TShiftResult one = ShiftAtoms(state, 1, 0);
  EXPECT_EQ(one.text, "x,y: 158px,315px (2.07\u00C5,1.07\u00C5), \u2206x,\u2206y: 1px,0px (0.07\u00C5,0.00\u00C5)");
  // A deleted atom stays; one of occupancy 0 moves; outside the layer nothing moves.
  state.screenAtoms[0].occupancy = -1;
  state.screenAtoms[2].occupancy = 0;
  state.screenAtoms[2].state = 1;
  EXPECT_EQ(ShiftAtoms(state, -1, 0).moved, 1);
  EXPECT_EQ(state.screenAtoms[0].sx, 158);
  state.layers.layers = {TLayer{0, 1}};
  state.layers.currentLayer = 0;
  EXPECT_EQ(ShiftAtoms(state, -1, 0).moved, 0);
}

TEST_F(SectionOperations, ADrawnCellIsTakenAgainAfterAMove) {
  UCellRec& cell = state.uCell;
  cell.origin = {0, 0}, cell.aEnd = {5, 0}, cell.bEnd = {0, 5};
  state.view.fieldOfViewZ = 5;
  state.view.ucellDefined = true;
  SetUCellAtoms(state);
  ASSERT_EQ(cell.atoms.size(), 1u);
  EXPECT_NEAR(cell.atoms[0].x, 0.4, 1e-6);
  state.screenAtoms[0].state = 1;
  for (int k = 0; k < 14; ++k) ShiftAtoms(state, 1, 0);  // 14 px = 1.037 Å
  ASSERT_EQ(cell.atoms.size(), 1u);
  EXPECT_NEAR(cell.atoms[0].x, (2 + 14 / 13.5) / 5, 1e-5);
}

TEST_F(SectionOperations, RegionSelectionWithShiftNeverDeselects) {
  // The region holds the window points left of column 200: atom 0 (157 px), not 1 (265 px).
  auto leftPart = [](platform::Point p) { return p.h < 200; };
  state.screenAtoms[1].state = 1;
  state.screenAtoms[2].state = 2;  // marked
  EXPECT_EQ(SelectAtomsInRegion(state, leftPart, false), 1);
  EXPECT_EQ(state.screenAtoms[0].state, 1);
  EXPECT_EQ(state.screenAtoms[1].state, 0);
  EXPECT_EQ(state.screenAtoms[2].state, 0);  // the mark goes too
  // With Shift: the atoms outside keep their states.
  state.screenAtoms[1].state = 1;
  state.screenAtoms[0].state = 0;
  EXPECT_EQ(SelectAtomsInRegion(state, leftPart, true), 1);
  EXPECT_EQ(state.screenAtoms[0].state, 1);
  EXPECT_EQ(state.screenAtoms[1].state, 1);
  // The region is asked about the window point of the centre, rows counted downward.
  std::vector<platform::Point> asked;
  state.screenAtoms[2].occupancy = -1;  // deleted: not asked, state kept
  SelectAtomsInRegion(
      state, [&](platform::Point p) { return asked.push_back(p), false; }, false);
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[0], (platform::Point{state.screenAtoms[0].sx, 600 - state.screenAtoms[0].sy - 1}));
}

TEST(CanvasOperations, BallsMoreThanThreePixelsBehindThePlaneAreCovered) {
  TBuilderState state;
  state.geometry.scale = 1;  // Å = pixels
  ScreenAtomRec a;
  // The plane D = 8 (c = 1/8): 3.0 pixels behind is drawn whole, 3.01 covered.
  a.rz = 5.0f;
  EXPECT_FALSE(CoveredByPlane(state, a, {0, 0, 0.125f}));
  a.rz = 4.99f;
  EXPECT_TRUE(CoveredByPlane(state, a, {0, 0, 0.125f}));
  EXPECT_FALSE(CoveredByPlane(state, a, {0, 0, 0}));
  // A plane seen edge-on (c = 0) covers nothing; a tilted one is met at the ball's own place,
  // the block's screen offset included: X = 60 + 40, so the plane lies at depth 0 there.
  EXPECT_FALSE(CoveredByPlane(state, a, {0.01f, 0, 0}));
  state.geometry.xyzToScreen.m[0][3] = 40;
  a.rx = 60, a.rz = -3.01f;
  EXPECT_TRUE(CoveredByPlane(state, a, {0.01f, 0, 0.1f}));
  a.rz = -2.99f;
  EXPECT_FALSE(CoveredByPlane(state, a, {0.01f, 0, 0.1f}));
}

TEST(CanvasOperations, KeyTableByTool) {
  struct Case {
    TCanvasTool tool;
    std::uint32_t key;
    bool option;
    TCanvasKeyAction action;
    int dx, dy;
  };
  const Case cases[] = {
      {TCanvasTool::kLighting, 28, false, TCanvasKeyAction::kLight, -1, 0},
      {TCanvasTool::kLighting, 29, false, TCanvasKeyAction::kLight, 1, 0},
      {TCanvasTool::kLighting, 31, false, TCanvasKeyAction::kLight, 0, -1},
      {TCanvasTool::kLighting, 30, false, TCanvasKeyAction::kLight, 0, 1},
      {TCanvasTool::kLighting, 13, false, TCanvasKeyAction::kNone, 0, 0},
      {TCanvasTool::kRotate, 29, false, TCanvasKeyAction::kRotate, 1, 0},
      {TCanvasTool::kRotate, 28, false, TCanvasKeyAction::kRotate, -1, 0},
      {TCanvasTool::kRotate, 30, false, TCanvasKeyAction::kRotate, 0, -1},
      {TCanvasTool::kRotate, 31, false, TCanvasKeyAction::kRotate, 0, 1},
      {TCanvasTool::kRotate, 30, true, TCanvasKeyAction::kAskRotationStep, 0, -1},
      {TCanvasTool::kRotate, 8, false, TCanvasKeyAction::kNone, 0, 0},
      {TCanvasTool::kArrow, 28, false, TCanvasKeyAction::kShiftAtoms, -1, 0},
      {TCanvasTool::kArrow, 29, true, TCanvasKeyAction::kShiftAtoms, 1, 0},
      {TCanvasTool::kMoveAtom, 30, false, TCanvasKeyAction::kShiftAtoms, 0, 1},
      {TCanvasTool::kPicker, 31, false, TCanvasKeyAction::kShiftAtoms, 0, -1},
      {TCanvasTool::kArrow, 13, false, TCanvasKeyAction::kDeleteLines, 0, 0},
      {TCanvasTool::kInfo, 8, false, TCanvasKeyAction::kDeleteLines, 0, 0},
      {TCanvasTool::kArrow, 'a', false, TCanvasKeyAction::kNone, 0, 0},
  };
  for (const Case& c : cases) {
    const TCanvasKey key = CanvasKeyAction(c.tool, c.key, c.option);
    EXPECT_EQ(key.action, c.action) << ToolRow(c.tool) << " " << c.key;
    EXPECT_EQ(key.dx, c.dx) << ToolRow(c.tool) << " " << c.key;
    EXPECT_EQ(key.dy, c.dy) << ToolRow(c.tool) << " " << c.key;
  }
  // The light moves 0.05 a step, computed in double and kept as float.
  TBuilderState state;
  MoveLight(state, -1, 0);
  MoveLight(state, 0, 1);
  EXPECT_EQ(state.view.lightX, static_cast<float>(1.0 - 0.05));
  EXPECT_EQ(state.view.lightY, static_cast<float>(1.0 + 0.05));
  EXPECT_EQ(state.view.lightZ, 3.0f);
}

}  // namespace
}  // namespace qrvs::builder
