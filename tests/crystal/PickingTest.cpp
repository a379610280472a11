#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>

#include "crystal/TCrystal.h"
#include "tests/crystal/CrystalTestSupport.h"

namespace {

// A screen atom of element Z at the view pixel (h, v) [from the lower-left corner] with the
// pixel radius and rotated position (x, y, z) [Å].
SAtom ScreenAtom(int Z, int h, int v, int radius, float x = 0, float y = 0, float z = 0,
                 int depth = 0) {
  SAtom s;
  s.SetElement(Z);
  s.screenH = static_cast<std::int16_t>(h);
  s.screenV = static_cast<std::int16_t>(v);
  s.pixelRadius = static_cast<std::int16_t>(radius);
  s.screenDepth = static_cast<std::int16_t>(depth);
  s.viewX = x;
  s.viewY = y;
  s.viewZ = z;
  return s;
}

// A 200 × 100 view placed at (10, 20) in the window, holding the atoms in their order.
void SetScreenAtoms(TCrystal& c, const std::vector<SAtom>& atoms) {
  c.mViewRect = platform::MakeRect(10, 20, 210, 120);
  c.mViewWidth = 200;
  c.mViewHeight = 100;
  c.mAngstromPerPixel = 0.1f;
  c.mScreenAtoms = atoms;
  c.mNumScreenAtoms = static_cast<std::int32_t>(atoms.size());
}

// The window point of the view pixel (h, v).
platform::Point At(int h, int v) { return {10 + h, 20 + 100 - v}; }

}  // namespace

TEST(Picking, PickTestAndGetAtom) {
  TCrystal c;
  SetScreenAtoms(c, {ScreenAtom(29, 50, 50, 5), ScreenAtom(14, 52, 50, 5),
                     ScreenAtom(8, 150, 50, 1), ScreenAtom(1, 100, 20, 0)});
  const struct {
    platform::Point p;
    int found;  // index of the atom, -1 none
    int got;    // GetAtom's answer
  } cases[] = {
      {At(51, 50), 1, 1},   // overlap: the later (front) atom wins
      {At(46, 50), 0, 0},   // only the back atom within its radius
      {At(45, 50), -1, -1}, // exactly the radius away: a miss
      {At(153, 50), 2, -1}, // 3 px from a 1-px atom: within √10, but not GetAtom's test
      {At(153, 51), -1, -1},// 3² + 1² = 10: not below 10
      {At(150, 50), 2, 2},  // the centre
      {At(100, 20), 3, -1}, // radius 0: pickable by the floor, never got
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(std::to_string(k.p.h) + "," + std::to_string(k.p.v));
    platform::Point p = k.p;
    SAtom out;
    EXPECT_EQ(c.InObject(p), k.found >= 0);
    EXPECT_EQ(c.FindAtom(p, &out), k.found >= 0);
    if (k.found >= 0) {
      EXPECT_EQ(out.atomicNumber, c.mScreenAtoms[k.found].atomicNumber);
      EXPECT_EQ(p, At(c.mScreenAtoms[k.found].screenH, c.mScreenAtoms[k.found].screenV));
    }
    platform::Point q = k.p;
    SAtom* got = c.GetAtom(q);
    EXPECT_EQ(got, k.got >= 0 ? &c.mScreenAtoms[k.got] : nullptr);
  }
  TCrystal empty;
  platform::Point p{0, 0};
  EXPECT_FALSE(empty.InObject(p));
}

TEST(Picking, MagnifierKeysAndWheel) {
  TCapturedMessages captured;
  TCrystal c;
  const struct {
    bool shift, option, doubleClick;
    float factor;
  } keys[] = {{false, false, false, 1.1f},
              {true, false, false, 2.0f},
              {false, true, false, 0.90909094f},
              {true, true, false, 0.5f}};
  for (const auto& k : keys) {
    c.mMagnification = 1;
    captured.shiftDown = k.shift;
    captured.optionDown = k.option;
    EXPECT_TRUE(c.DoMouseDown(platform::Point{}, kMagnifyingGlassTool, false));
    EXPECT_FLOAT_EQ(c.mMagnification, k.factor);
  }
  c.mMagnification = 3;
  EXPECT_TRUE(c.DoMouseDown(platform::Point{}, kMagnifyingGlassTool, true));
  EXPECT_EQ(c.mMagnification, 1.0f);
  EXPECT_FALSE(c.DoMouseDown(platform::Point{}, kPointerTool, false));
  EXPECT_FALSE(c.DoMouseDown(platform::Point{}, kPointerTool, true));  // no crystal window
  EXPECT_FALSE(c.DoMouseDown(platform::Point{}, kLineTool, false));

  // The wheel: 480 doubles, -240 halves, and a larger backward step still only halves.
  for (const auto& [delta, factor] :
       {std::pair{480L, 2.0f}, std::pair{-240L, 0.5f}, std::pair{-960L, 0.5f},
        std::pair{-480L, 0.5f}, std::pair{120L, 1.25f}}) {
    c.mMagnification = 1;
    EXPECT_TRUE(c.DoWheelEvent(platform::Point{}, delta));
    EXPECT_FLOAT_EQ(c.mMagnification, factor) << delta;
  }
}

// Silicon: an atom at the origin, its neighbour at a/4 (1 1 1) and that atom's neighbour at
// a/2 (1 1 0). Bond 2.352 Å, bond angle 109.47° (the tetrahedral angle, acos(-1/3)).
TEST(Picking, DistanceAndAngleOfSiliconNeighbours) {
  TCapturedMessages captured;
  TCrystal c;
  const float a = 5.431f;
  SetScreenAtoms(c, {ScreenAtom(14, 20, 20, 4, 0, 0, 0),
                     ScreenAtom(14, 60, 60, 4, a / 4, a / 4, a / 4),
                     ScreenAtom(14, 100, 20, 4, a / 2, a / 2, 0),
                     ScreenAtom(14, 140, 20, 4, 1, 2, 0), ScreenAtom(14, 180, 20, 4, 1, 2, 3)});
  c.MeasureDistance(At(20, 20));
  EXPECT_EQ(c.mMeasureCount, 1);
  c.MeasureDistance(At(1, 99));  // a miss beeps and keeps the state
  EXPECT_EQ(captured.beeps, 1);
  EXPECT_EQ(c.mMeasureCount, 1);
  c.MeasureDistance(At(61, 59));
  EXPECT_EQ(c.mMeasureCount, 0);
  ASSERT_FALSE(captured.statuses.empty());
  EXPECT_EQ(captured.statuses.back(),
            "Dist. between Si' and 'Si' :Real: 2.35\u00c5,  Proj : 1.92\u00c5");
  EXPECT_EQ(c.mMeasureLine[0], At(20, 20));
  EXPECT_EQ(c.mMeasureLine[1], At(60, 60));
  // Atoms differing only in depth: no projected distance.
  c.MeasureDistance(At(140, 20));
  c.MeasureDistance(At(180, 20));
  EXPECT_EQ(captured.statuses.back(),
            "Dist. between Si' and 'Si' :Real: 3.00\u00c5,  Proj : 0.00\u00c5");

  c.MeasureAngle(At(20, 20));
  c.MeasureAngle(At(60, 60));
  EXPECT_EQ(c.mAngleCount, 2);
  c.MeasureAngle(At(60, 60));  // the vertex again: no angle, beep, state kept
  EXPECT_EQ(c.mAngleCount, 2);
  EXPECT_EQ(captured.beeps, 2);
  c.MeasureAngle(At(100, 20));
  EXPECT_EQ(c.mAngleCount, 0);
  EXPECT_EQ(captured.statuses.back(), "Measured Angle:  109.47 Deg.");
}

TEST(Picking, InquiryNamesTheAtomAndItsPosition) {
  TCapturedMessages captured;
  TCrystal c;
  SAtom atom = ScreenAtom(14, 50, 50, 6, 1.5f, -2.25f, 0.5f);
  atom.labelSuffix = '2';
  SetScreenAtoms(c, {atom});
  c.mViewMatrix = TMatrix(1.0f);
  c.Inquire(At(10, 10));  // nothing there
  EXPECT_TRUE(captured.statuses.empty());
  c.Inquire(At(52, 50));
  ASSERT_EQ(captured.statuses.size(), 1u);
  EXPECT_EQ(captured.statuses[0], "Si2: at (1.500,-2.250,0.500)");
  EXPECT_EQ(captured.redraws, 1);
  ASSERT_EQ(captured.marks.size(), 1u);
  EXPECT_EQ(captured.marks[0].kind, TCrystalMark::Kind::kRing);
  EXPECT_EQ(captured.marks[0].a, At(50, 50));
  // The ring never reaches the view's outer pixel row.
  EXPECT_EQ(captured.marks[0].clip, platform::MakeRect(11, 21, 209, 119));
}

// Every displayed copy in a 2 × 2 × 2 block: 27 lattice points for an atom at the origin,
// one per cell for one at the cell centre.
TEST(Picking, SelectedAtomIsRingedOnEveryCopy) {
  TCapturedMessages captured;
  TCrystal c;
  c.mViewRect = platform::MakeRect(0, 0, 512, 512);
  c.mViewHeight = c.mViewWidth = 512;
  c.mAngstromPerPixel = 0.05f;
  c.mViewMatrix = TMatrix(1.0f);
  c.mCellsU = c.mCellsV = c.mCellsW = 2;
  TAtom atom;
  atom.radius = 1.28f;
  c.ShowSelectedAtom(&atom);
  EXPECT_EQ(captured.marks.size(), 27u);
  EXPECT_EQ(captured.redraws, 1);
  std::set<std::pair<int, int>> centres;
  for (const TCrystalMark& m : captured.marks) {
    centres.insert({m.a.h, m.a.v});
    EXPECT_EQ(m.radius, std::lround(1.28f / 0.05f * 0.5f) + 2);
  }
  EXPECT_EQ(centres.size(), 9u);  // the identity view stacks the z copies
  captured.marks.clear();
  atom.x = atom.y = atom.z = 0.5f;
  c.ShowSelectedAtom(&atom);
  EXPECT_EQ(captured.marks.size(), 8u);
}
