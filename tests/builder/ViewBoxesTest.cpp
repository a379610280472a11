// The boxes of the section views and the unit cells that reach into them: the zone's repeat as
// the depth (or a fixed depth), A's and B's halves of the interface box, the rotations about the
// viewing axis, the truncation of the cell range, every lattice point of random oblique boxes
// inside its range, and the refusals (no depth, a singular frame, too many cells).

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "builder/CellGeometry.h"
#include "builder/TBuilderState.h"
#include "builder/ViewBoxes.h"

namespace qrvs::builder {
namespace {

constexpr float kRightAngle = std::numbers::pi_v<float> / 2;

TVector V(float x, float y, float z) {
  TVector v;
  v.x = x, v.y = y, v.z = z;
  return v;
}

void Cubic(Xtal& x, float a) {
  x.defined = 1;
  x.a = x.b = x.c = a;
  x.alpha = x.beta = x.gamma = kRightAngle;
}

TMatrix Diagonal(float d) {
  TMatrix m(d);
  m.m[3][3] = 1;
  return m;
}

using Range = std::array<std::int32_t, 3>;

class ViewBoxes : public ::testing::Test {
protected:
  ViewBoxes() {
    state.hooks.putMessage = [this](std::string_view text) { messages.emplace_back(text); };
    Cubic(state.Slot(TCrystalId::A).xtal, 4);
    Cubic(state.Slot(TCrystalId::B).xtal, 4);
  }
  TBuilderState state;
  std::vector<std::string> messages;
};

TEST(CellRange, OneCellBeyondTheCornersTruncatedTowardZero) {
  const TCellRange inside = CellRangeOfPoints({V(0.2f, 0.2f, 0.2f), V(2.7f, 2.7f, 2.7f)});
  EXPECT_EQ(inside.low, (Range{0, 0, 0}));  // trunc(−0.8)
  EXPECT_EQ(inside.high, (Range{3, 3, 3}));  // trunc(3.7)
  const TCellRange negative = CellRangeOfPoints({V(-0.8f, -2.5f, 0), V(-0.1f, 1, 0)});
  EXPECT_EQ(negative.low, (Range{-1, -3, -1}));
  EXPECT_EQ(negative.high, (Range{0, 2, 1}));
  EXPECT_EQ(negative.Cells(), 2.0 * 6 * 3);
}

TEST_F(ViewBoxes, CrossSectionDepthIsTheZoneRepeatOrTheFixedDepth) {
  state.view.fieldOfViewX = state.view.fieldOfViewY = 8;
  // a = 4 Å along [1 1 0]: 4√2 = 5.657 Å.
  const auto range = SetFieldOfViewAxes(state, V(1, 1, 0), Diagonal(0.25f));
  ASSERT_TRUE(range);
  EXPECT_NEAR(state.view.fieldOfViewZ, 5.65685f, 1e-4);
  EXPECT_EQ(range->low, (Range{-1, -2, -1}));
  EXPECT_EQ(range->high, (Range{3, 2, 2}));  // 1.414 + 1 → 2
  state.view.absoluteCSet = true;
  state.view.absoluteC = 10;
  ASSERT_TRUE(SetFieldOfViewAxes(state, V(1, 1, 0), Diagonal(0.25f)));
  EXPECT_FLOAT_EQ(state.view.fieldOfViewZ, 10);
  // A zone of no length: refused, the old depth kept.
  state.view.absoluteCSet = false;
  EXPECT_FALSE(SetFieldOfViewAxes(state, V(0, 0, 0), Diagonal(0.25f)));
  EXPECT_FLOAT_EQ(state.view.fieldOfViewZ, 10);
  EXPECT_EQ(messages.size(), 1u);
  // A box of a million Å: more cells than the atom tables could ever use.
  state.view.fieldOfViewX = state.view.fieldOfViewY = 1e6f;
  EXPECT_FALSE(SetFieldOfViewAxes(state, V(0, 0, 1), Diagonal(0.25f)));
  EXPECT_EQ(messages.size(), 2u);
}

TEST_F(ViewBoxes, RangesOfMoreCandidateAtomsThanTheTablesCanUseAreRefused) {
  // 400 × 400 Å of a = 4 Å along [0 0 1]: 103 × 103 × 4 cells. With one atom a cell that is
  // 42,436 candidates, within 64 times the room of 20,000 screen atoms; with 40 atoms a cell,
  // 1.7 million, beyond it.
  ASSERT_EQ(state.maxAtoms, 10000);
  state.view.fieldOfViewX = state.view.fieldOfViewY = 400;
  Xtal& a = state.Slot(TCrystalId::A).xtal;
  a.atoms.resize(1);
  const auto range = SetFieldOfViewAxes(state, V(0, 0, 1), Diagonal(0.25f));
  ASSERT_TRUE(range);
  EXPECT_EQ(range->Cells(), 103.0 * 103 * 4);
  a.atoms.resize(40);
  EXPECT_FALSE(SetFieldOfViewAxes(state, V(0, 0, 1), Diagonal(0.25f)));
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_NE(messages[0].find("too many"), std::string::npos);
}

TEST_F(ViewBoxes, InterfaceHalvesRotationsAndFixedDepth) {
  TOrientation& o = state.orientation;
  o.zoneA = o.zoneAxis = V(0, 0, 1);
  o.IA = o.IB = Diagonal(0.25f);
  state.interfaceSettings.width = state.interfaceSettings.height = 8;
  state.view.topIsA = true;
  auto boxes = SetInterfaceAxes(state, false);
  ASSERT_TRUE(boxes);
  EXPECT_FLOAT_EQ(state.view.interfaceC, 4);
  EXPECT_EQ(boxes->rangeA.low[1], -1);  // y from 0 to 4 Å: 0 … 1 cells
  EXPECT_EQ(boxes->rangeA.high[1], 2);
  EXPECT_EQ(boxes->rangeB.low[1], -2);  // y from −4 to 0 Å
  EXPECT_EQ(boxes->rangeB.high[1], 1);
  state.view.topIsA = false;
  boxes = SetInterfaceAxes(state, false);
  ASSERT_TRUE(boxes);
  EXPECT_EQ(boxes->rangeA.low[1], -2);
  EXPECT_EQ(boxes->rangeB.high[1], 2);
  // Segments: both crystals fill the whole height.
  boxes = SetInterfaceAxes(state, true);
  ASSERT_TRUE(boxes);
  EXPECT_EQ(boxes->rangeA.low[1], -2);
  EXPECT_EQ(boxes->rangeA.high[1], 2);
  EXPECT_EQ(boxes->rangeB.low[1], -2);
  EXPECT_EQ(boxes->rangeB.high[1], 2);
  // No angles: the box-to-lattice matrices are the transposes.
  o.IA.m[0][1] = 0.1f;
  boxes = SetInterfaceAxes(state, false);
  ASSERT_TRUE(boxes);
  EXPECT_FLOAT_EQ(boxes->boxToA.m[1][0], 0.1f);
  EXPECT_FLOAT_EQ(boxes->boxToA.m[0][1], 0.0f);
  o.IA = Diagonal(0.25f);
  // Only B turned by 90° about the viewing axis: B's range follows, A's does not change.
  const auto straight = SetInterfaceAxes(state, false);
  state.interfaceSettings.rotationB = 90;
  boxes = SetInterfaceAxes(state, false);
  ASSERT_TRUE(boxes && straight);
  EXPECT_EQ(boxes->rangeA.low, straight->rangeA.low);
  EXPECT_EQ(boxes->rangeA.high, straight->rangeA.high);
  EXPECT_NE(boxes->rangeB.low, straight->rangeB.low);
  // x of the box runs along −b of B now: 0 … 8 Å → b from −2 to 0.
  EXPECT_EQ(boxes->rangeB.low[1], -3);
  // A fixed depth replaces both repeats.
  state.view.absoluteCSet = true;
  state.view.absoluteC = 10;
  ASSERT_TRUE(SetInterfaceAxes(state, false));
  EXPECT_FLOAT_EQ(state.view.interfaceCA, 10);
  EXPECT_FLOAT_EQ(state.view.interfaceCB, 10);
  // A singular frame or a zone of no length is refused.
  state.view.absoluteCSet = false;
  o.IB = TMatrix();
  EXPECT_FALSE(SetInterfaceAxes(state, false));
  o.IB = Diagonal(0.25f);
  o.zoneA = V(0, 0, 0);
  EXPECT_FALSE(SetInterfaceAxes(state, false));
  EXPECT_EQ(messages.size(), 2u);
}

// Random oblique cells, zones and turns: a box whose coordinates are the turned Cartesian ones;
// every lattice point inside it lies within the range.
TEST_F(ViewBoxes, EveryLatticePointOfTheBoxIsInItsRange) {
  std::mt19937 random(11);
  std::uniform_real_distribution<float> edge(2.5f, 7), angle(1.2f, 1.95f), turn(-180, 180), size(5, 25);
  std::uniform_int_distribution<int> index(-2, 2);
  for (int trial = 0; trial < 20; ++trial) {
    Xtal& x = state.CurrentXtal();
    x.a = edge(random), x.b = edge(random), x.c = edge(random);
    x.alpha = angle(random), x.beta = angle(random), x.gamma = angle(random);
    TMatrix T;
    if (!SetTMatrix(T, x)) continue;
    TMatrix rz, rx, r, tt, toBox, toLattice, section;
    CreateZRotMatrix(rz, turn(random));
    CreateXRotMatrix(rx, turn(random));
    MultiplyMatrix(rz, rx, r);
    TransposeMatrix(T, tt);
    MultiplyMatrix(r, tt, toBox);  // lattice → box
    ASSERT_TRUE(InvertMatrix(toBox, toLattice));
    TransposeMatrix(toLattice, section);
    state.view.fieldOfViewX = size(random), state.view.fieldOfViewY = size(random);
    TVector zone = V(static_cast<float>(index(random)), static_cast<float>(index(random)), 1);
    const auto range = SetFieldOfViewAxes(state, zone, section);
    ASSERT_TRUE(range);
    const float depth = state.view.fieldOfViewZ;
    int inside = 0;
    for (int i = -40; i <= 40; ++i)
      for (int j = -40; j <= 40; ++j)
        for (int k = -40; k <= 40; ++k) {
          TVector p;
          MultiplyMatrixVector(toBox, V(static_cast<float>(i), static_cast<float>(j), static_cast<float>(k)), p);
          if (p.x < 0 || p.x > state.view.fieldOfViewX || std::fabs(p.y) > state.view.fieldOfViewY / 2 || p.z < 0 ||
              p.z > depth)
            continue;
          ++inside;
          const Range n{i, j, k};
          for (std::size_t a = 0; a < 3; ++a) {
            EXPECT_GE(n[a], range->low[a]) << "trial " << trial;
            EXPECT_LE(n[a], range->high[a]) << "trial " << trial;
          }
        }
    EXPECT_GT(inside, 0);
  }
}

}  // namespace
}  // namespace qrvs::builder
