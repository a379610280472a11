// Turning the view: key and mouse steps against explicit rotations, the Shift sweep about the
// window centre, moves that sweep no angle, a movie's full turn, and a long animation that stays
// a rotation.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "builder/CrystalView.h"
#include "builder/ViewRotation.h"
#include "numeric/Rounding.h"
#include "tests/builder/BuilderTestSupport.h"

namespace qrvs::builder::test {
namespace {

// Turns the view by keys, drags, movie frames and animation steps, and compares the accumulated
// matrix displayRot with explicit rotations or with its own starting value. Each step builds on
// the matrix left by the one before, so the order of calls matters within a test. The key and drag
// steps also record their axis in whichRotAxis, which the movie test sets by hand before it runs
// the frames.
void ExpectNear(const TMatrix& a, const TMatrix& b, double tolerance) {
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) EXPECT_NEAR(a.m[i][j], b.m[i][j], tolerance) << i << "," << j;
}

TMatrix Rotation(TypeRotAxis axis, float degrees) { return RotationMatrix(axis, DegreeToRad(degrees)); }

TEST(BuilderViewRotation, KeysAndMouseSteps) {
  struct Case {
    const char* name;
    void (*act)(TBuilderState&);
    TMatrix expected;
    int axis;
  };
  // One key step and one pixel of drag both turn by 0.25°, so 8 px give 2° and 4 px give 1°.
  // Screen v grows downwards, which makes the drag up negative about x.
  const std::vector<Case> cases = {
      {"right arrow", [](TBuilderState& s) { RotateByKeys(s, 1, 0, false); }, Rotation(TypeRotAxis::kYAxis, 0.25f), 1},
      {"down arrow", [](TBuilderState& s) { RotateByKeys(s, 0, 1, false); }, Rotation(TypeRotAxis::kXAxis, 0.25f), 0},
      {"right arrow about z", [](TBuilderState& s) { RotateByKeys(s, 1, 0, true); },
       Rotation(TypeRotAxis::kZAxis, -0.25f), 2},
      {"8 px drag right", [](TBuilderState& s) { RotateByDrag(s, 100, 100, 108, 100, 200, 200, false); },
       Rotation(TypeRotAxis::kYAxis, 2), 1},
      {"4 px drag up", [](TBuilderState& s) { RotateByDrag(s, 100, 100, 100, 96, 200, 200, false); },
       Rotation(TypeRotAxis::kXAxis, -1), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new state per case, since a rotation left from an earlier case would add to this one.
    TCapturedState s;
    c.act(s.state);
    ExpectNear(s.state.geometry.displayRot, c.expected, 1e-6);
    EXPECT_EQ(s.state.geometry.whichRotAxis, c.axis);
  }
}

TEST(BuilderViewRotation, ShiftDragSweepsTheAngleAboutTheCentre) {
  TCapturedState s;
  // A quarter circle of radius 100 about (200, 200), counter-clockwise on the screen (v down),
  // through whole pixels.
  int hp = 300, vp = 200;
  for (int k = 1; k <= 90; ++k) {
    const double a = k * std::numbers::pi / 180;
    const int h = 200 + static_cast<int>(std::lround(100 * std::cos(a)));
    const int v = 200 - static_cast<int>(std::lround(100 * std::sin(a)));
    RotateByDrag(s.state, hp, vp, h, v, 200, 200, true);
    // The next step starts at the rounded pixel where this one ended. The rounding errors of
    // single steps therefore cancel, and the sum is the angle from (300, 200) to (200, 100),
    // exactly 90°.
    hp = h, vp = v;
  }
  ExpectNear(s.state.geometry.displayRot, Rotation(TypeRotAxis::kZAxis, 90), 1e-3);
  EXPECT_EQ(s.state.geometry.whichRotAxis, 2);
}

TEST(BuilderViewRotation, MovesThatSweepNoAngleLeaveTheRotation) {
  TCapturedState s;
  // Starting away from the identity makes a wrong reset of the matrix visible.
  RotateByKeys(s.state, 1, 1, false);
  const TMatrix before = s.state.geometry.displayRot;
  EXPECT_FALSE(RotateByDrag(s.state, 200, 200, 250, 230, 200, 200, true));  // from the centre
  EXPECT_FALSE(RotateByDrag(s.state, 250, 230, 200, 200, 200, 200, true));  // to the centre
  EXPECT_FALSE(RotateByDrag(s.state, 120, 130, 120, 130, 200, 200, false));
  EXPECT_EQ(s.state.geometry.displayRot, before);
  // The arms from the centre are (100, 0) and (−100, 0), so their cross product is 0. The matrix
  // may be recomputed here, hence a tolerance instead of exact equality.
  RotateByDrag(s.state, 300, 200, 100, 200, 200, 200, true);  // straight through: sine 0
  ExpectNear(s.state.geometry.displayRot, before, 1e-6);
}

TEST(BuilderViewRotation, MovieTurnsOnceAndLongAnimationsStayRotations) {
  TCapturedState s;
  Xtal& x = s.state.Slot(TCrystalId::A).xtal;
  x = Cell(5.1f, 6.3f, 7.2f, 90, 103.5f, 90);
  ASSERT_TRUE(s.state.SetCellMatrices(TCrystalId::A));
  OrientAlongZone(s.state, x, V(2, 1, 3));
  RotateByDrag(s.state, 10, 10, 18, 5, 200, 200, false);  // last about x
  for (int axis = 0; axis < 3; ++axis) {
    // The movie turns about the recorded axis, so setting it selects the axis under test.
    s.state.geometry.whichRotAxis = axis;
    const TMatrix start = s.state.geometry.displayRot;
    for (int f = 0; f < kMovieFrames; ++f) MovieStep(s.state);
    ExpectNear(s.state.geometry.displayRot, start, 1e-4);
  }
  const TMatrix start = s.state.geometry.displayRot;
  // 18,000 steps of 1° give rounding errors time to build up in the matrix.
  for (int f = 0; f < 360 * 50; ++f) AnimationStep(s.state);  // fifty turns
  const TMatrix& d = s.state.geometry.displayRot;
  // The rows must stay orthonormal: 1 for a row with itself, 0 for two different rows.
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      double dot = 0;
      for (int k = 0; k < 3; ++k) dot += static_cast<double>(d.m[i][k]) * d.m[j][k];
      EXPECT_NEAR(dot, i == j ? 1 : 0, 1e-5);
    }
  // Looser than the check above, because the total angle may drift slightly while the matrix
  // remains a rotation.
  ExpectNear(d, start, 2e-3);
}

}  // namespace
}  // namespace qrvs::builder::test
