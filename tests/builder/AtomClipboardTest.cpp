// The atom clipboard: cut atoms hidden and kept with their occupancy, a paste moved by the drag in
// pixels and in Angstrom, pasted atoms landing on shown atoms of their element left out, the
// capacity kept, the rotated crystal's unit-cell atoms cut for good, the layer range, the
// precipitate's atoms kept, and the same result on one thread or all.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <tuple>
#include <vector>

#include "builder/AtomClipboard.h"
#include "builder/SectionEdits.h"
#include "builder/Selection.h"
#include "tests/builder/BuilderTestSupport.h"

namespace qrvs::builder {
namespace {

using platform::MakeRect;
using platform::Rect;
using test::TCapturedState;

constexpr float kScale = 0.2f;  // [Å per pixel]

// A cross-section canvas of 400 × 300 pixels at 0.2 Å per pixel.
void SectionView(TBuilderState& state) {
  state.view.currentView = TViewKind::kCrystal;
  state.view.xtalView = TXtalViewKind::kSection;
  state.geometry.xRes = 400;
  state.geometry.yRes = 300;
  state.xSection.angstromPerPixel = kScale;
}

// A screen atom at canvas pixel (h, v), v upward, with its view place on the same frame.
ScreenAtomRec AtomAt(std::int32_t h, std::int32_t v, std::int32_t z = 14, float q = 1.0f, float depth = 0) {
  ScreenAtomRec a;
  a.atomicNumber = z;
  a.sx = h, a.sy = v;
  a.rx = static_cast<float>(h) * kScale;
  a.ry = static_cast<float>(v) * kScale;
  a.rz = depth;
  a.depth = static_cast<std::int32_t>(std::lround(depth / kScale));
  a.occupancy = q;
  return a;
}

// The window rectangle holding canvas rows v0 … v1 (upward) and columns h0 … h1.
Rect CanvasBox(const TBuilderState& state, std::int32_t h0, std::int32_t v0, std::int32_t h1, std::int32_t v1) {
  const std::int32_t rows = state.geometry.yRes;
  return MakeRect(h0, rows - 1 - v1, h1 + 1, rows - v0);
}

void Select(TBuilderState& state, const Rect& r) { SetSelection(state.selection, kRoiRect, r, TSelectionArea({r})); }

// The shown atoms as (h, v, x, y, z, q), sorted: what the canvas draws.
using TShown = std::tuple<std::int32_t, std::int32_t, float, float, std::int32_t, float>;
std::vector<TShown> Shown(const TBuilderState& state) {
  std::vector<TShown> shown;
  for (const ScreenAtomRec& a : state.screenAtoms)
    if (a.occupancy > 0) shown.emplace_back(a.sx, a.sy, a.rx, a.ry, a.atomicNumber, a.occupancy);
  std::sort(shown.begin(), shown.end());
  return shown;
}

TEST(AtomClipboard, SectionCutHidesAtomsAndKeepsTheirOccupancy) {
  TCapturedState s;
  SectionView(s.state);
  const float qs[] = {0.25f, 1.0f, 2.3f};
  for (int i = 0; i < 3; ++i) s.state.screenAtoms.push_back(AtomAt(50 + 10 * i, 100, 14, qs[i]));
  s.state.screenAtoms.push_back(AtomAt(300, 100));  // outside the marquee
  Select(s.state, CanvasBox(s.state, 40, 90, 80, 110));
  ASSERT_TRUE(CutAtoms(s.state));
  EXPECT_FALSE(s.state.selection.roiSet);
  ASSERT_EQ(s.state.clipboard.atoms.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(qs[i]);
    EXPECT_FLOAT_EQ(s.state.screenAtoms[static_cast<std::size_t>(i)].occupancy, -999.0f - qs[i]);
    EXPECT_FLOAT_EQ(s.state.clipboard.atoms[static_cast<std::size_t>(i)].occupancy, qs[i]);
    // Back within the float spacing near 1000 (6.1e-5), twice rounded.
    EXPECT_NEAR(RemovedOccupancy(RemovedOccupancy(qs[i])), qs[i], 1.3e-4);
  }
  EXPECT_FLOAT_EQ(s.state.screenAtoms[3].occupancy, 1.0f);
}

TEST(AtomClipboard, PasteDraggedMovesByPixelsAndAngstrom) {
  TCapturedState s;
  SectionView(s.state);
  s.state.screenAtoms.push_back(AtomAt(100, 150));
  s.state.screenAtoms[0].state = 1;  // selected: the copy is not
  Select(s.state, CanvasBox(s.state, 90, 140, 110, 160));
  ASSERT_TRUE(CopyAtoms(s.state));
  // The marquee dragged 12 px right and 5 px up (window v downward).
  MoveSelection(s.state.selection, 12, -5);
  ASSERT_TRUE(CommitFloatingAtoms(s.state));
  ASSERT_EQ(s.state.screenAtoms.size(), 2u);
  const ScreenAtomRec& a = s.state.screenAtoms[1];
  EXPECT_EQ(a.sx, 112);
  EXPECT_EQ(a.sy, 155);
  EXPECT_NEAR(a.rx, 20.0f + 2.4f, 1e-4f);
  EXPECT_NEAR(a.ry, 30.0f + 1.0f, 1e-4f);
  EXPECT_EQ(a.state, 0);
  EXPECT_EQ(s.state.clipboard.floating, TFloating::kNothing);
}

TEST(AtomClipboard, CopyCommittedInPlaceAddsNothingAndCutPastedInPlaceRestores) {
  TCapturedState s;
  SectionView(s.state);
  for (int i = 0; i < 5; ++i) s.state.screenAtoms.push_back(AtomAt(60 + 7 * i, 80 + 3 * i, i % 2 ? 8 : 14, 0.5f + 0.1f * i));
  const auto before = Shown(s.state);
  const Rect box = CanvasBox(s.state, 50, 70, 120, 120);

  Select(s.state, box);
  ASSERT_TRUE(CopyAtoms(s.state));
  EXPECT_FALSE(CommitFloatingAtoms(s.state));
  EXPECT_EQ(s.state.screenAtoms.size(), 5u);

  Select(s.state, box);
  ASSERT_TRUE(CutAtoms(s.state));
  EXPECT_TRUE(Shown(s.state).empty());
  ASSERT_TRUE(PasteAtoms(s.state));
  EXPECT_EQ(s.state.selection.roiRect, box);
  ASSERT_TRUE(CommitFloatingAtoms(s.state));
  EXPECT_EQ(Shown(s.state), before);
}

TEST(AtomClipboard, LandingTestLooksAtElementAndDistance) {
  TCapturedState s;
  SectionView(s.state);
  // Targets 10 px (2 Å) right of the copied atoms: same element on the spot, another element on
  // the spot, same element 0.12 Å away in depth, same element hidden.
  s.state.screenAtoms = {AtomAt(50, 50), AtomAt(50, 60), AtomAt(50, 70), AtomAt(50, 80)};
  s.state.screenAtoms.push_back(AtomAt(60, 50));
  s.state.screenAtoms.push_back(AtomAt(60, 60, 8));
  s.state.screenAtoms.push_back(AtomAt(60, 70, 14, 1.0f, 0.12f));
  s.state.screenAtoms.push_back(AtomAt(60, 80, 14, -1.0f));
  Select(s.state, CanvasBox(s.state, 45, 45, 55, 85));
  ASSERT_TRUE(CopyAtoms(s.state));
  ASSERT_EQ(s.state.clipboard.atoms.size(), 4u);
  MoveSelection(s.state.selection, 10, 0);
  const TPasteResult r = PasteAtomsInRegion(s.state, s.state.selection.area);
  EXPECT_EQ(r.added, 3);
  EXPECT_EQ(r.landedOnAtoms, 1);
  ASSERT_EQ(s.state.screenAtoms.size(), 11u);
  EXPECT_EQ(s.state.screenAtoms[8].sy, 60);
  EXPECT_EQ(s.state.screenAtoms[10].sy, 80);
}

TEST(AtomClipboard, PastePastTwiceTheCapacityIsRefusedWhole) {
  TCapturedState s;
  SectionView(s.state);
  s.state.maxAtoms = 3;  // room for 6 screen atoms
  for (int i = 0; i < 4; ++i) s.state.screenAtoms.push_back(AtomAt(20 + 10 * i, 40));
  Select(s.state, CanvasBox(s.state, 10, 30, 45, 50));
  ASSERT_TRUE(CopyAtoms(s.state));
  ASSERT_EQ(s.state.clipboard.atoms.size(), 3u);
  MoveSelection(s.state.selection, 0, -50);
  const TPasteResult r = PasteAtomsInRegion(s.state, s.state.selection.area);
  EXPECT_TRUE(r.refused);
  EXPECT_EQ(r.added, 0);
  EXPECT_EQ(s.tooManyAtoms, 1);
  EXPECT_EQ(s.state.screenAtoms.size(), 4u);
  // Two fit.
  s.state.clipboard.atoms.pop_back();
  EXPECT_EQ(PasteAtomsInRegion(s.state, s.state.selection.area).added, 2);
  EXPECT_EQ(s.state.screenAtoms.size(), 6u);
}

TEST(AtomClipboard, RotatedCrystalCutReachesTheUnitCellAtomsItNames) {
  TCapturedState s;
  s.state.view.currentView = TViewKind::kCrystal;
  s.state.view.xtalView = TXtalViewKind::kUnitCellBlock;
  s.state.geometry.xRes = 400;
  s.state.geometry.yRes = 300;
  Xtal& x = s.state.CurrentXtal();
  x.atoms = {test::Atom(14, 0, 0, 0, 0.5f), test::Atom(14, 0.5f, 0.5f, 0, 1.0f), test::Atom(8, 0.25f, 0, 0, 1.0f)};
  // Two balls of unit-cell atom 0 (two cells), one of atom 1, and names out of range; atom 2
  // lies outside the marquee.
  for (std::int32_t u : {0, 0, 1, 3, -1, 1000000}) {
    ScreenAtomRec a = AtomAt(100 + 5 * static_cast<std::int32_t>(s.state.screenAtoms.size()), 100);
    a.atomicNumber = u;
    s.state.screenAtoms.push_back(a);
  }
  ScreenAtomRec far = AtomAt(300, 200);
  far.atomicNumber = 2;
  s.state.screenAtoms.push_back(far);
  Select(s.state, CanvasBox(s.state, 90, 90, 140, 110));
  ASSERT_TRUE(CutAtoms(s.state));
  EXPECT_EQ(s.state.clipboard.atoms.size(), 6u);
  EXPECT_FLOAT_EQ(x.atoms[0].occupancy, -999.5f);  // hidden once, not given back by its twin
  EXPECT_FLOAT_EQ(x.atoms[1].occupancy, -1000.0f);
  EXPECT_FLOAT_EQ(x.atoms[2].occupancy, 1.0f);
  // The rotated crystal copies no atoms and pastes none.
  Select(s.state, CanvasBox(s.state, 290, 190, 310, 210));
  EXPECT_EQ(CopyAtomsInRegion(s.state, s.state.selection.area), 0);
  EXPECT_FALSE(CopyAtoms(s.state));
  EXPECT_FALSE(PasteAtoms(s.state));
}

TEST(AtomClipboard, CopyTakesTheCurrentLayerOnly) {
  TCapturedState s;
  SectionView(s.state);
  for (int i = 0; i < 6; ++i) s.state.screenAtoms.push_back(AtomAt(100, 100, 14, 1.0f, static_cast<float>(i)));
  s.state.layers.layers = {{0, 1, 0, 1.5f}, {2, 4, 1.5f, 4.5f}, {5, 5, 4.5f, 6}};
  s.state.layers.currentLayer = 1;
  Select(s.state, CanvasBox(s.state, 90, 90, 110, 110));
  EXPECT_EQ(CopyAtomsInRegion(s.state, s.state.selection.area), 3);
  EXPECT_FLOAT_EQ(s.state.clipboard.atoms.front().rz, 2.0f);
  EXPECT_EQ(ClearAtomsInRegion(s.state, s.state.selection.area), 3);
  EXPECT_GT(s.state.screenAtoms[1].occupancy, 0);
  EXPECT_LT(s.state.screenAtoms[2].occupancy, 0);
  EXPECT_GT(s.state.screenAtoms[5].occupancy, 0);
  // Pasted 10 px right: the three land at depths 2 to 4 and the layers take them in.
  s.state.clipboard.origArea = s.state.selection.area;
  MoveSelection(s.state.selection, 10, 0);
  EXPECT_EQ(PasteAtomsInRegion(s.state, s.state.selection.area).added, 3);
  ASSERT_EQ(s.state.screenAtoms.size(), 9u);
  for (std::size_t i = 1; i < 9; ++i) EXPECT_LE(s.state.screenAtoms[i - 1].rz, s.state.screenAtoms[i].rz);
  EXPECT_EQ(s.state.layers.layers.back().lastAtom, 8);
}

TEST(AtomClipboard, PrecipitateOfAKeepsAsOutsideAtomsOnTheClipboard) {
  TCapturedState s;
  SectionView(s.state);
  s.state.view.currentView = TViewKind::kInterface;
  s.state.view.xtalView = TXtalViewKind::kLattices;
  s.state.view.xSectionDrawn = true;
  const Xtal* a = &s.state.Slot(TCrystalId::A).xtal;
  const Xtal* b = &s.state.Slot(TCrystalId::B).xtal;
  // A and B inside the marquee and outside it.
  const std::int32_t hs[] = {100, 110, 300, 310};
  for (std::int32_t h : hs) {
    ScreenAtomRec atomA = AtomAt(h, 100, 14, 0.25f), atomB = AtomAt(h, 120, 8, 2.3f);
    atomA.crystal = a, atomB.crystal = b;
    s.state.screenAtoms.push_back(atomA);
    s.state.screenAtoms.push_back(atomB);
  }
  Select(s.state, CanvasBox(s.state, 90, 90, 120, 130));
  const auto region = SelectionCanvasRegion(s.state);
  s.state.precipitateA = true;
  const TPrecipitateResult r = CreatePrecipitate(s.state, &*region);
  ASSERT_TRUE(r.done);
  KeepRemovedAtoms(s.state, r.precipitateRemoved);
  for (const ScreenAtomRec& atom : s.state.screenAtoms) {
    const bool inside = atom.sx < 200;
    EXPECT_EQ(atom.occupancy > 0, atom.crystal == (inside ? a : b)) << atom.sx << " " << atom.sy;
  }
  ASSERT_EQ(s.state.clipboard.atoms.size(), 2u);
  for (const ScreenAtomRec& atom : s.state.clipboard.atoms) {
    EXPECT_EQ(atom.crystal, a);
    EXPECT_GT(atom.sx, 200);
    EXPECT_FLOAT_EQ(atom.occupancy, 0.25f);
  }
}

TEST(AtomClipboard, SameResultOnOneThreadAndOnAll) {
  // An atom on every pixel of the canvas (several blocks of work), two elements by column pairs;
  // a cut, a third of it shown again, then pasted 4 px left: landings on shown atoms of the same
  // element, on hidden atoms, and next to the other element.
  auto build = [](TBuilderState& state) {
    SectionView(state);
    state.maxAtoms = 200000;
    for (std::int32_t v = 0; v < 300; ++v)
      for (std::int32_t h = 0; h < 400; ++h) state.screenAtoms.push_back(AtomAt(h, v, (h / 2 + v) % 2 ? 14 : 8));
    Select(state, CanvasBox(state, 20, 20, 380, 280));
  };
  TCapturedState one, all;
  build(one.state);
  build(all.state);
  const TSelectionArea area = one.state.selection.area;
  one.state.clipboard.origArea = all.state.clipboard.origArea = area;
  const std::int32_t cut = ClearAtomsInRegion(one.state, area, 1);
  EXPECT_EQ(cut, 361 * 261);
  EXPECT_EQ(ClearAtomsInRegion(all.state, area, 0), cut);
  for (std::size_t i = 0; i < one.state.screenAtoms.size(); i += 3) {
    for (TCapturedState* s : {&one, &all}) {
      float& q = s->state.screenAtoms[i].occupancy;
      if (q < 0) q = RemovedOccupancy(q);
    }
  }
  TSelectionArea moved = area;
  moved.Translate(-4, 0);
  const TPasteResult r1 = PasteAtomsInRegion(one.state, moved, 1);
  const TPasteResult rAll = PasteAtomsInRegion(all.state, moved, 0);
  EXPECT_EQ(r1.added, rAll.added);
  EXPECT_EQ(r1.landedOnAtoms, rAll.landedOnAtoms);
  ASSERT_EQ(one.state.screenAtoms.size(), all.state.screenAtoms.size());
  bool same = true;
  for (std::size_t i = 0; i < one.state.screenAtoms.size(); ++i)
    same = same && one.state.screenAtoms[i].sx == all.state.screenAtoms[i].sx &&
           one.state.screenAtoms[i].sy == all.state.screenAtoms[i].sy &&
           one.state.screenAtoms[i].occupancy == all.state.screenAtoms[i].occupancy;
  EXPECT_TRUE(same);
  // The landings counted apart: on this frame 0.1 Å is less than a pixel, so an atom lands on a
  // shown one of its element exactly when they share pixel and element.
  const std::size_t before = one.state.screenAtoms.size() - static_cast<std::size_t>(r1.added);
  std::set<std::tuple<std::int32_t, std::int32_t, std::int32_t>> shown;
  for (std::size_t i = 0; i < before; ++i) {
    const ScreenAtomRec& t = one.state.screenAtoms[i];
    if (t.occupancy > 0) shown.emplace(t.sx, t.sy, t.atomicNumber);
  }
  std::int32_t landings = 0;
  for (const ScreenAtomRec& c : one.state.clipboard.atoms) landings += shown.count({c.sx - 4, c.sy, c.atomicNumber}) ? 1 : 0;
  EXPECT_GT(landings, 0);
  EXPECT_LT(landings, cut);
  EXPECT_EQ(landings, r1.landedOnAtoms);
  EXPECT_EQ(r1.added, cut - landings);
}

}  // namespace
}  // namespace qrvs::builder
