// The screen atoms of the section views: the scale and frame on the canvas, the recomputed pixel
// places and radii, the hit test (rim, stacks, hidden and deleted atoms, layers), selection by
// click with and without Shift, the Shift lock of a free point, and the atoms of a drawn cell.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "builder/ScreenAtoms.h"
#include "builder/TBuilderState.h"
#include "crystal/ElementData.h"

namespace qrvs::builder {
namespace {

TEST(ScreenAtoms, ScaleAndFrameOfTheBox) {
  struct TCase {
    float width, height, magnification;
    std::int32_t xRes, yRes;
    float pixelsPerAngstrom;
    TXSection frame;  // only the integer fields are compared
  };
  const TCase cases[] = {
      // 0.9 · 600 / 40 = 13.5 px/Å; 400 − 270 = 130.
      {40, 40, 1, 800, 600, 13.5f, {0, 300, 130, 570, 130, 30, 670}},
      {40, 40, 2, 800, 600, 27.0f, {0, 300, -140, 840, -140, -240, 940}},
      // A wide box is fitted by its width; odd canvas sizes halve toward zero.
      {90, 30, 1, 801, 601, 6.01f, {0, 300, 129, 390, 129, 209, 670}},
  };
  for (const TCase& c : cases) {
    const TXSection x = XSectionScale(c.width, c.height, c.xRes, c.yRes, c.magnification);
    EXPECT_NEAR(1.0f / x.angstromPerPixel, c.pixelsPerAngstrom, 1e-4);
    EXPECT_EQ(x.centreRow, c.frame.centreRow);
    EXPECT_EQ(x.leftColumn, c.frame.leftColumn);
    EXPECT_EQ((std::array<std::int32_t, 4>{x.top, x.left, x.bottom, x.right}),
              (std::array<std::int32_t, 4>{c.frame.top, c.frame.left, c.frame.bottom, c.frame.right}));
  }
}

TEST(ScreenAtoms, RecalculatedPlacesDepthsSymbolsAndRadii) {
  TBuilderState state;
  state.view.currentView = TViewKind::kCrystal, state.view.xtalView = TXtalViewKind::kSection;
  state.view.fieldOfViewX = state.view.fieldOfViewY = 40;
  state.geometry.xRes = 800, state.geometry.yRes = 600;
  state.covRad[13] = 1.11f;
  ScreenAtomRec si;
  si.atomicNumber = 14;
  si.rx = 10, si.ry = -3.1f, si.rz = 2;
  ScreenAtomRec unknown = si;
  unknown.atomicNumber = 120;  // outside the tables: no symbol, no radius, no crash
  state.screenAtoms = {si, unknown};
  RecalculateScreenAtoms(state);
  const ScreenAtomRec& a = state.screenAtoms[0];
  EXPECT_EQ(a.sx, 130 + 135);
  EXPECT_EQ(a.sy, 300 - 42);  // 13.5 · −3.1 = −41.85
  EXPECT_EQ(a.depth, 27);
  EXPECT_EQ(a.radius, 7);  // 1.11 · 0.5 · 13.5 = 7.49
  EXPECT_STREQ(a.symbol, "Si");
  EXPECT_EQ(state.screenAtoms[1].symbol, nullptr);
  EXPECT_EQ(state.screenAtoms[1].radius, 0);
  // Twice the magnification: the radius comes from the element's radius again, not the old one.
  state.view.magnification = 2;
  RecalculateScreenAtoms(state);
  EXPECT_EQ(state.screenAtoms[0].radius, 15);  // 14.985
  // The interface view before an interface box is set: no scale, the atoms kept as they are.
  state.view.currentView = TViewKind::kInterface;
  RecalculateScreenAtoms(state);
  EXPECT_EQ(state.screenAtoms[0].radius, 15);
  EXPECT_FLOAT_EQ(state.xSection.angstromPerPixel, 1 / 27.0f);
}

class HitTest : public ::testing::Test {
protected:
  HitTest() {
    state.view.currentView = TViewKind::kCrystal, state.view.xtalView = TXtalViewKind::kSection;
    state.geometry.yRes = 100;
  }
  // An atom of radius 10 at canvas (50, 50).
  void Add(int count = 1, float occupancy = 1) {
    for (int k = 0; k < count; ++k) {
      ScreenAtomRec a;
      a.atomicNumber = 14;
      a.sx = 50, a.sy = 50, a.radius = 10;
      a.occupancy = occupancy;
      state.screenAtoms.push_back(a);
    }
  }
  // The window point of canvas (h, v).
  platform::Point At(int h, int v) const { return {h, state.geometry.yRes - v - 1}; }
  TBuilderState state;
};

TEST_F(HitTest, TheRimMissesAndAStackIsHitFrontFirst) {
  Add();
  EXPECT_EQ(HitScreenAtoms(state, At(59, 50)).index, -1);  // 81 ≥ (10 − 2)²
  EXPECT_EQ(HitScreenAtoms(state, At(57, 50)).index, 0);
  EXPECT_EQ(HitScreenAtoms(state, At(50, 57)).index, 0);
  Add();
  const TAtomHit two = HitScreenAtoms(state, At(50, 50));
  EXPECT_EQ(two.index, 1);
  EXPECT_EQ(two.sites, (std::vector<std::int32_t>{1, 0}));
  EXPECT_FALSE(two.oneSite());
  EXPECT_EQ(SelectScreenAtoms(state, two, false).size(), 2u);
  EXPECT_EQ(state.screenAtoms[0].state, 1);
  EXPECT_EQ(state.screenAtoms[1].state, 1);
  // Twelve stacked atoms: every one is listed and toggled.
  state.screenAtoms.clear();
  Add(12);
  const TAtomHit twelve = HitScreenAtoms(state, At(50, 50));
  EXPECT_EQ(twelve.sites.size(), 12u);
  SelectScreenAtoms(state, twelve, false);
  for (const ScreenAtomRec& a : state.screenAtoms) EXPECT_EQ(a.state, 1);
}

TEST_F(HitTest, HiddenElementsAndDeletedAtomsAreNeverHit) {
  Add(1, -1);
  EXPECT_EQ(HitScreenAtoms(state, At(50, 50)).index, -1);
  state.screenAtoms.clear();
  Add(1, 0);  // removed but still there: hit and selectable
  EXPECT_EQ(HitScreenAtoms(state, At(50, 50)).index, 0);
  state.drawElement[13] = false;
  EXPECT_EQ(HitScreenAtoms(state, At(50, 50)).index, -1);
}

TEST_F(HitTest, TheRotatedCrystalViewNamesItsUnitCellAtoms) {
  // There the screen atom's number is the index of the crystal's atom, whose element counts.
  state.view.xtalView = TXtalViewKind::kUnitCellBlock;
  Xtal& x = state.CurrentXtal();
  x.atoms.resize(2);
  x.atoms[0].atomicNumber = 8, x.atoms[1].atomicNumber = 22;
  Add();
  state.screenAtoms[0].atomicNumber = 1;
  EXPECT_EQ(ScreenAtomElement(state, state.screenAtoms[0]), 22);
  state.drawElement[21] = false;
  EXPECT_EQ(HitScreenAtoms(state, At(50, 50)).index, -1);
  state.drawElement[21] = true;
  EXPECT_EQ(HitScreenAtoms(state, At(50, 50)).index, 0);
  state.screenAtoms[0].atomicNumber = 2;  // names no atom of the crystal
  EXPECT_EQ(ScreenAtomElement(state, state.screenAtoms[0]), 0);
  EXPECT_EQ(HitScreenAtoms(state, At(50, 50)).index, -1);
}

TEST_F(HitTest, OutsideTheLayerNeitherHitNorCleared) {
  Add(2);
  state.layers.layers = {TLayer{0, 0}, TLayer{1, 1}};
  state.layers.currentLayer = 0;
  state.screenAtoms[1].state = 1;
  const TAtomHit hit = HitScreenAtoms(state, At(50, 50));
  EXPECT_EQ(hit.sites, std::vector<std::int32_t>{0});
  SelectScreenAtoms(state, hit, false);
  EXPECT_EQ(state.screenAtoms[0].state, 1);
  EXPECT_EQ(state.screenAtoms[1].state, 1);  // not in the layer: kept
  EXPECT_TRUE(DeselectAllScreenAtoms(state) == std::vector<std::int32_t>{0});
  EXPECT_EQ(state.screenAtoms[1].state, 1);
}

TEST_F(HitTest, ClickOnASelectedAtomWithAndWithoutShift) {
  Add();
  state.screenAtoms.push_back(state.screenAtoms[0]);
  state.screenAtoms[1].sx = 80;
  ScreenAtomRec marked = state.screenAtoms[0];
  marked.sx = 20, marked.state = 2;
  state.screenAtoms.push_back(marked);
  state.screenAtoms[0].state = state.screenAtoms[1].state = 1;
  // Without Shift the clicked atom stays selected, the other selected one is cleared, the
  // marked one stays marked.
  SelectScreenAtoms(state, HitScreenAtoms(state, At(50, 50)), false);
  EXPECT_EQ(state.screenAtoms[0].state, 1);
  EXPECT_EQ(state.screenAtoms[1].state, 0);
  EXPECT_EQ(state.screenAtoms[2].state, 2);
  // With Shift it is unselected and the others stay; a marked atom clicked becomes selected.
  state.screenAtoms[1].state = 1;
  SelectScreenAtoms(state, HitScreenAtoms(state, At(50, 50)), true);
  EXPECT_EQ(state.screenAtoms[0].state, 0);
  EXPECT_EQ(state.screenAtoms[1].state, 1);
  SelectScreenAtoms(state, HitScreenAtoms(state, At(20, 50)), true);
  EXPECT_EQ(state.screenAtoms[2].state, 1);
}

TEST_F(HitTest, ShiftLocksAFreePointToTheColumnOrTheRow) {
  state.xSection.leftColumn = 10, state.xSection.centreRow = 50, state.xSection.angstromPerPixel = 0.5f;
  const platform::Point last{20, 20};
  const TFreePoint diagonal = FreePointAt(state, At(25, 25), true, last);
  EXPECT_EQ(diagonal.canvas, (platform::Point{20, 25}));  // |dv| = |dh|: the column
  EXPECT_FLOAT_EQ(diagonal.x, 5.0f);
  EXPECT_FLOAT_EQ(diagonal.y, -12.5f);
  EXPECT_EQ(FreePointAt(state, At(30, 24), true, last).canvas, (platform::Point{30, 20}));
  EXPECT_EQ(FreePointAt(state, At(30, 24), false, last).canvas, (platform::Point{30, 24}));
  EXPECT_EQ(FreePointAt(state, At(30, 24), true, {0, 0}).canvas, (platform::Point{30, 24}));
}

TEST(ScreenAtoms, AtomsOfTheDrawnCell) {
  TBuilderState state;
  state.view.currentView = TViewKind::kCrystal, state.view.xtalView = TXtalViewKind::kSection;
  state.view.fieldOfViewZ = 4;
  state.view.proximityToUnity = 0.001f;
  UCellRec& cell = state.uCell;
  auto atom = [](float x, float y, float z, float b = 0.5f) {
    ScreenAtomRec a;
    a.atomicNumber = 14;
    a.symbol = ElementSymbol(14);
    a.rx = x, a.ry = y, a.rz = z, a.thermal = b;
    return a;
  };
  // A square cell of 4 Å: 0.9995 snaps to 1 and belongs to the next cell; −0.0004 snaps to 0.
  cell.origin = {0, 0}, cell.aEnd = {4, 0}, cell.bEnd = {0, 4}, cell.gamma = 90;
  state.screenAtoms = {atom(0.9995f * 4, 1, 1), atom(-0.0004f * 4, 1, 1, 0.6f), atom(1, 1, 1), atom(1, 1, 4.5f)};
  state.screenAtoms.push_back(atom(2, 2, 2));
  state.screenAtoms.back().occupancy = 0;  // removed: not in the cell
  SetUCellAtoms(state);
  ASSERT_EQ(cell.atoms.size(), 2u);
  // Different B, different types, numbered in order of appearance (B 0.6 first).
  EXPECT_EQ(cell.numTypes, 2);
  EXPECT_FLOAT_EQ(cell.atoms[0].x, 0.0f);
  EXPECT_EQ(cell.atoms[0].type, 1);
  EXPECT_FLOAT_EQ(cell.atoms[1].x, 0.25f);
  EXPECT_FLOAT_EQ(cell.atoms[1].z, 0.25f);
  EXPECT_EQ(cell.atoms[1].type, 2);
  // An oblique cell (γ = 60°, edges 4 and 3 Å): a point α·a + β·b has fractional (α, β).
  cell.aEnd = {4, 0}, cell.bEnd = {1.5f, 3 * std::sqrt(3.0f) / 2}, cell.gamma = 60;
  const float alpha = 0.3f, beta = 0.6f;
  state.screenAtoms = {atom(alpha * 4 + beta * 1.5f, beta * 3 * std::sqrt(3.0f) / 2, 1)};
  SetUCellAtoms(state);
  ASSERT_EQ(cell.atoms.size(), 1u);
  EXPECT_NEAR(cell.atoms[0].x, alpha, 1e-5);
  EXPECT_NEAR(cell.atoms[0].y, beta, 1e-5);
  EXPECT_NEAR(cell.atoms[0].z, 0.25, 1e-6);
  // No slab depth: no atoms, no division by zero.
  state.view.fieldOfViewZ = 0;
  SetUCellAtoms(state);
  EXPECT_TRUE(cell.atoms.empty());
}

}  // namespace
}  // namespace qrvs::builder
