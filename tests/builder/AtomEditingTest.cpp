// The atom-editing tools on the screen atoms: an added atom's truncated radius, the capacity, the
// layers after an addition; a deleted stack; a moved stack keeping its offsets; the atom dialog's
// ranges in a section and in the rotated-crystal view.

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "builder/AtomEditing.h"
#include "builder/Layers.h"
#include "builder/Measuring.h"
#include "builder/TBuilderState.h"
#include "platform/FormatText.h"
#include "tests/builder/BuilderTestSupport.h"

namespace qrvs::builder::test {
namespace {

ScreenAtomRec Ball(int z, float x, float y, float depth, float s) {
  ScreenAtomRec a;
  a.atomicNumber = z;
  a.rx = x, a.ry = y, a.rz = depth;
  a.sx = static_cast<std::int32_t>(x / s + 0.5f), a.sy = static_cast<std::int32_t>(y / s + 0.5f);
  a.depth = static_cast<std::int32_t>(depth / s + 0.5f);
  a.radius = 8;
  return a;
}

// A cross-section view at 0.1 Å a pixel, its frame's origin at the canvas's corner.
class Editing : public ::testing::Test {
protected:
  Editing() {
    state.view.currentView = TViewKind::kCrystal, state.view.xtalView = TXtalViewKind::kSection;
    state.view.fieldOfViewX = 40, state.view.fieldOfViewY = 40, state.view.fieldOfViewZ = 4;
    state.geometry.xRes = 640, state.geometry.yRes = 480;
    state.xSection.angstromPerPixel = 0.1f;
    state.xSection.leftColumn = 0, state.xSection.centreRow = 0;
  }
  platform::Point WindowPoint(std::int32_t h, std::int32_t v) const { return {h, state.geometry.yRes - 1 - v}; }
  TCapturedState captured;
  TBuilderState& state = captured.state;
};

TEST_F(Editing, AnAddedAtomsRadiusIsTruncated) {
  state.covRad[28] = 1.35f;  // copper: 1.35 × 0.5 / 0.1 = 6.75 pixels
  state.measure.zPos = 1.26f;
  state.view.dwFactor = 0.7f, state.view.occFactor = 0.5f;
  const TPick point = PickFreePoint(state, WindowPoint(120, 80), false, {});
  ASSERT_TRUE(AddScreenAtom(state, point, 29));
  ASSERT_EQ(state.screenAtoms.size(), 1u);
  const ScreenAtomRec& a = state.screenAtoms[0];
  EXPECT_EQ(a.radius, 6);
  EXPECT_EQ(std::string(a.symbol), "Cu");
  EXPECT_FLOAT_EQ(a.rx, 12.0f);
  EXPECT_FLOAT_EQ(a.ry, 8.0f);
  EXPECT_FLOAT_EQ(a.rz, 1.26f);
  EXPECT_EQ(a.depth, 13);
  EXPECT_EQ(a.sx, 120);
  EXPECT_EQ(a.sy, 80);
  EXPECT_FLOAT_EQ(a.thermal, 0.7f);
  EXPECT_FLOAT_EQ(a.occupancy, 0.5f);
  EXPECT_EQ(a.crystal, &state.CurrentXtal());
  // It is hit at once.
  EXPECT_EQ(PickAtom(state, WindowPoint(120, 80))->index, 0);
}

TEST_F(Editing, AtTheCapacityNothingIsAdded) {
  state.maxAtoms = 2;
  for (int k = 0; k < 4; ++k) state.screenAtoms.push_back(Ball(14, k, 0, 0, 0.1f));
  EXPECT_FALSE(AddScreenAtom(state, PickFreePoint(state, WindowPoint(300, 100), false, {}), 29));
  EXPECT_EQ(captured.tooManyAtoms, 1);
  EXPECT_EQ(state.screenAtoms.size(), 4u);
  state.screenAtoms.pop_back();
  EXPECT_TRUE(AddScreenAtom(state, PickFreePoint(state, WindowPoint(300, 100), false, {}), 29));
  EXPECT_EQ(state.screenAtoms.size(), 4u);
}

TEST_F(Editing, AddingWhileOneLayerIsShownKeepsThatLayer) {
  // Layers at 0, 1 and 2 Å; the one at 1 Å shown.
  for (const float depth : {0.0f, 0.0f, 1.0f, 1.1f, 2.0f}) state.screenAtoms.push_back(Ball(14, 5 + depth, 3, depth, 0.1f));
  CreateLayers(state);
  ASSERT_EQ(state.layers.layers.size(), 3u);
  state.layers.currentLayer = 1, state.layers.barValue = 3;
  // An atom at 0.5 Å starts a layer of its own before the shown one.
  state.measure.zPos = 0.5f;
  ASSERT_TRUE(AddScreenAtom(state, PickFreePoint(state, WindowPoint(200, 200), false, {}), 8));
  ASSERT_EQ(state.layers.layers.size(), 4u);
  EXPECT_EQ(state.layers.currentLayer, 2);
  EXPECT_EQ(state.layers.barValue, 4);
  EXPECT_EQ(state.layers.barMaximum, 5);
  const TLayer& shown = state.layers.layers[2];
  EXPECT_FLOAT_EQ(shown.from, 1.0f);
  EXPECT_EQ(shown.firstAtom, 3);
  EXPECT_EQ(shown.lastAtom, 4);
  // The list is far to near again, the new atom in its place.
  EXPECT_EQ(state.screenAtoms[2].atomicNumber, 8);
  // An atom inside the shown layer keeps it shown too.
  state.measure.zPos = 1.2f;
  ASSERT_TRUE(AddScreenAtom(state, PickFreePoint(state, WindowPoint(210, 200), false, {}), 8));
  EXPECT_EQ(state.layers.currentLayer, 2);
  EXPECT_EQ(state.layers.layers[2].lastAtom, 5);
}

TEST_F(Editing, DeletingAStackDeletesAllOfItOnce) {
  // Three atoms on one spot at different depths, and one beside them.
  for (const float depth : {0.0f, 1.0f, 2.0f}) state.screenAtoms.push_back(Ball(14, 10, 10, depth, 0.1f));
  state.screenAtoms.push_back(Ball(8, 20, 10, 0, 0.1f));
  const auto pick = PickAtom(state, WindowPoint(100, 100));
  ASSERT_TRUE(pick.has_value());
  EXPECT_EQ(pick->sites.size(), 3u);
  EXPECT_EQ(DeleteScreenAtoms(state, *pick), 3);
  for (int k = 0; k < 3; ++k) EXPECT_FLOAT_EQ(state.screenAtoms[static_cast<std::size_t>(k)].occupancy, -1.0f);
  EXPECT_FLOAT_EQ(state.screenAtoms[3].occupancy, 1.0f);
  EXPECT_FALSE(PickAtom(state, WindowPoint(100, 100)).has_value());
}

TEST_F(Editing, AMovedStackLandsOnOnePixelAndKeepsItsOffsets) {
  // A stack whose atoms lie a little apart in Å but on one pixel.
  state.screenAtoms = {Ball(14, 10.0f, 10.0f, 0, 0.1f), Ball(14, 10.02f, 9.98f, 1, 0.1f), Ball(8, 9.97f, 10.01f, 2, 0.1f)};
  for (auto& a : state.screenAtoms) a.sx = 100, a.sy = 100;
  state.screenAtoms[2].radius = 11;
  const auto pick = PickAtom(state, WindowPoint(100, 100));
  ASSERT_TRUE(pick.has_value());
  const TAtomDrag drag = BeginAtomDrag(state, *pick, PickedStack(*pick));
  EXPECT_EQ(drag.radius, 11);
  // Hidden while they move.
  EXPECT_FALSE(PickAtom(state, WindowPoint(100, 100)).has_value());
  DragAtomsTo(state, drag, WindowPoint(130, 80));
  EXPECT_EQ(AtomDragText(state, drag, WindowPoint(130, 80)),
            "x,y: 130px,399px (" + platform::FormatText("%.2f\u00c5,%.2f\u00c5", pick->x + 3.0f, pick->y - 2.0f) +
                "), \u2206x,\u2206y: 30px,20px (3.00\u00c5,-2.00\u00c5)");
  EndAtomDrag(state, drag);
  const float offsets[3][2] = {{0, 0}, {0.02f, -0.02f}, {-0.03f, 0.01f}};
  for (std::size_t k = 0; k < 3; ++k) {
    const ScreenAtomRec& a = state.screenAtoms[k];
    EXPECT_EQ(a.sx, 130);
    EXPECT_EQ(a.sy, 80);
    EXPECT_NEAR(a.rx, 13.0f + offsets[k][0], 1e-5);
    EXPECT_NEAR(a.ry, 8.0f + offsets[k][1], 1e-5);
    EXPECT_GT(a.occupancy, 0);
  }
  EXPECT_EQ(PickAtom(state, WindowPoint(130, 80))->sites.size(), 3u);
}

TEST_F(Editing, AtomDialogRangesInASection) {
  state.covRad[13] = 1.2f, state.covRad[7] = 0.8f;
  state.screenAtoms = {Ball(14, 10, 5, 1, 0.1f)};
  state.screenAtoms[0].symbol = "Si";
  const auto pick = PickAtom(state, WindowPoint(100, 50));
  ASSERT_TRUE(pick.has_value());
  const auto fields = AtomDialogFields(state, *pick);
  ASSERT_TRUE(fields.has_value());
  EXPECT_EQ(*fields, (std::array<std::string, 6>{"Si", "10.0000", "5.0000", "1.0000", "0.5000", "1.0000"}));
  struct Case {
    std::array<std::string, 6> typed;
    std::array<bool, 6> edited;
    bool changed;
    int z;
    float x, y, zz, b, q;
  };
  const Case cases[] = {
      // The box edges themselves are taken.
      {{"Si", "40", "-20", "4", "10", "10"}, {false, true, true, true, true, true}, true, 14, 40, -20, 4, 10, 10},
      // Beyond them nothing, and an unknown symbol keeps the element.
      {{"Xq", "40.1", "20.5", "-1", "11", "-0.5"}, {true, true, true, true, true, true}, false, 14, 10, 5, 1, 0.5f, 1},
      // A new element with the other fields left alone; an unedited field is not read.
      {{"o", "33", "1", "1", "1", "1"}, {true, false, false, false, false, false}, true, 8, 10, 5, 1, 0.5f, 1},
      // An occupancy of exactly 0 hides the atom.
      {{"Si", "", "", "", "", "0"}, {false, true, true, true, true, true}, true, 14, 10, 5, 1, 0.5f, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed[0] + " " + c.typed[1]);
    state.screenAtoms = {Ball(14, 10, 5, 1, 0.1f)};
    const auto p = PickAtom(state, WindowPoint(100, 50));
    const TAtomDialogResult r = ApplyAtomDialog(state, *p, c.typed, c.edited);
    EXPECT_EQ(r.changed, c.changed);
    const ScreenAtomRec& a = state.screenAtoms[0];
    EXPECT_EQ(a.atomicNumber, c.z);
    EXPECT_FLOAT_EQ(a.rx, c.x);
    EXPECT_FLOAT_EQ(a.ry, c.y);
    EXPECT_FLOAT_EQ(a.rz, c.zz);
    EXPECT_FLOAT_EQ(a.thermal, c.b);
    EXPECT_FLOAT_EQ(a.occupancy, c.q);
    if (c.changed) {
      EXPECT_EQ(a.sx, static_cast<std::int32_t>(c.x * 10));
      EXPECT_EQ(a.radius, c.z == 8 ? 4 : 6);
    }
  }
}

TEST_F(Editing, AtomDialogInTheRotatedViewEditsTheUnitCell) {
  Xtal x = Cell(4, 4, 4, 90, 90, 90);
  x.atoms = {Atom(8, 0.5f, 0.5f, 0.5f), Atom(14, 0.25f, 0.25f, 0.25f)};
  x.basis = x.atoms;
  x.spaceGroup = 1;
  state.Slot(TCrystalId::A).xtal = x;
  state.view.currentView = TViewKind::kCrystal, state.view.xtalView = TXtalViewKind::kUnitCellBlock;
  ScreenAtomRec ball = Ball(0, 10, 10, 0, 0.1f);
  ball.atomicNumber = 1;  // unit-cell atom 1
  state.screenAtoms = {ball};
  const auto pick = PickAtom(state, WindowPoint(100, 100));
  ASSERT_TRUE(pick.has_value());
  EXPECT_EQ(*AtomDialogFields(state, *pick),
            (std::array<std::string, 6>{"Si", "0.2500", "0.2500", "0.2500", "0.5000", "1.0000"}));
  // 1 belongs to the next cell: refused; 0 taken.
  const TAtomDialogResult r = ApplyAtomDialog(state, *pick, {"Ge", "1", "0", "0.25", "3", "0.5"},
                                              {true, true, true, false, true, true});
  EXPECT_TRUE(r.changed);
  EXPECT_EQ(r.element, 32);
  for (const auto* list : {&state.CurrentXtal().atoms, &state.CurrentXtal().basis}) {
    const AtomRec& a = (*list)[1];
    EXPECT_EQ(a.atomicNumber, 32);
    EXPECT_FLOAT_EQ(a.x, 0.25f);
    EXPECT_FLOAT_EQ(a.y, 0.0f);
    EXPECT_FLOAT_EQ(a.thermal, 3.0f);
    EXPECT_FLOAT_EQ(a.occupancy, 0.5f);
  }
  // Nothing typed into another view's dialog is applied.
  state.view.currentView = TViewKind::kNothing;
  EXPECT_FALSE(AtomDialogFields(state, *pick).has_value());
  EXPECT_FALSE(ApplyAtomDialog(state, *pick, {"O", "0.1", "0.1", "0.1", "1", "1"}, {true, true, true, true, true, true})
                   .changed);
}

}  // namespace
}  // namespace qrvs::builder::test
