// Orientation relations of crystals A and B: the closed-form cases, round trips, the interface
// frame, the Kurdjumov-Sachs and Nishiyama-Wassermann relations of fcc and bcc iron against
// numpy (tests/data/builder/orientation.txt; tools/make_builder_fixtures.py checks their rotation
// angles against the published 42.85° and 45.99°), and degenerate definitions.

#include <gtest/gtest.h>

#include <cmath>

#include "builder/CellGeometry.h"
#include "builder/OrientationRelation.h"
#include "tests/builder/BuilderTestSupport.h"

namespace qrvs::builder::test {
namespace {

// Checks how an orientation relation between crystals A and B is turned into matrices and then
// used to carry vectors across. A test loads two cells, writes a definition into the shared
// orientation record, and calls the reset function that derives OR from it. Only after that do the
// vector conversions, the zone and the interface frame have a relation to work with. Results are
// compared with hand-worked values, with their own inverses, or with rows read from the fixture,
// and the last test checks that a refused definition leaves the derived matrices as they were.
void ExpectNear(const TVector& a, const TVector& b, float tolerance) {
  EXPECT_NEAR(a.x, b.x, tolerance);
  EXPECT_NEAR(a.y, b.y, tolerance);
  EXPECT_NEAR(a.z, b.z, tolerance);
}

// Parallel within a relative 1e-5 and pointing the same way.
void ExpectParallel(const TVector& a, const TVector& b) {
  TVector c;
  builder::VectorCrossProduct(a, b, c);
  // The cross product's length is |a||b| sin θ, so the bound scales with both vectors. A zero
  // vector fails here, because 0 < 0 is false.
  EXPECT_LT(c.length(), 1e-5f * a.length() * b.length()) << a.x << " " << a.y << " " << a.z;
  EXPECT_GT(builder::VectorDotProduct(a, b), 0.0f);
}

class BuilderOrientation : public ::testing::Test {
protected:
  void SetCrystals(const Xtal& a, const Xtal& b) {
    mCaptured.state.Slot(TCrystalId::A).xtal = a;
    mCaptured.state.Slot(TCrystalId::B).xtal = b;
    // SetCellMatrices is given only the crystal's id, so the cell must already be in its slot.
    ASSERT_TRUE(mCaptured.state.SetCellMatrices(TCrystalId::A));
    ASSERT_TRUE(mCaptured.state.SetCellMatrices(TCrystalId::B));
  }
  // Stores the definition only. OR keeps its old value until ResetORRelation is called.
  void PlanesAndDirections(TVector pa, TVector pb, TVector va, TVector vb) {
    TOrientation& o = mCaptured.state.orientation;
    o.orRelation = TRelationKind::kPlanesAndDirections;
    o.PA1 = pa, o.PB1 = pb, o.VA1 = va, o.VB1 = vb;
  }
  TCapturedState mCaptured;
  // mState and mOr are references into mCaptured, which must be declared before them. A field
  // written through mOr is therefore seen by every function that is passed mState.
  TBuilderState& mState = mCaptured.state;
  TOrientation& mOr = mCaptured.state.orientation;
};

TEST_F(BuilderOrientation, IdentityAndAxisAngle) {
  SetCrystals(Cell(4, 4, 4, 90, 90, 90), Cell(4, 4, 4, 90, 90, 90));
  PlanesAndDirections(V(0, 0, 1), V(0, 0, 1), V(1, 0, 0), V(1, 0, 0));
  ASSERT_TRUE(ResetORRelation(mState));
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) EXPECT_NEAR(mOr.OR.m[i][j], i == j ? 1.0f : 0.0f, 1e-6);
  TVector b;
  ASSERT_TRUE(VecAToVecB(mState, V(1, 1, 0), b));
  ExpectNear(b, V(1, 1, 0), 1e-6f);

  mOr.orRelation = TRelationKind::kAxisAndAngle;
  mOr.rotAxis = V(0, 0, 1);
  mOr.rotAngle = 90;
  ASSERT_TRUE(ResetORRelation(mState));
  const float expected[4][4] = {{0, -1, 0, 0}, {1, 0, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) EXPECT_NEAR(mOr.OR.m[i][j], expected[i][j], 1e-6);
  // Vectors are rows multiplied from the left, so (1, 0, 0)·OR picks out the first row of OR, (0,
  // -1, 0).
  ASSERT_TRUE(VecAToVecB(mState, V(1, 0, 0), b));
  ExpectNear(b, V(0, -1, 0), 1e-6f);
  TVector a;
  ASSERT_TRUE(VecBToVecA(mState, b, a));
  ExpectNear(a, V(1, 0, 0), 1e-6f);
  // An axis along -z turns the other way.
  mOr.rotAxis = V(0, 0, -1);
  ASSERT_TRUE(ResetORRelation(mState));
  ASSERT_TRUE(VecAToVecB(mState, V(1, 0, 0), b));
  ExpectNear(b, V(0, 1, 0), 1e-6f);
}

TEST_F(BuilderOrientation, ZoneIsReducedToWholeNumbers) {
  SetCrystals(Cell(4, 4, 4, 90, 90, 90), Cell(8, 8, 8, 90, 90, 90));
  PlanesAndDirections(V(0, 0, 1), V(0, 0, 1), V(1, 0, 0), V(1, 0, 0));
  ASSERT_TRUE(ResetORRelation(mState));
  TVector b;
  ASSERT_TRUE(VecAToVecB(mState, V(1, 1, 0), b));
  // The same length in Å spans half as many of B's cells: 1 · 4 / 8 = 0.5.
  ExpectNear(b, V(0.5f, 0.5f, 0), 1e-6f);
  mOr.origZone = V(1, 1, 0);
  mOr.wZone = TCrystalId::A;
  ASSERT_TRUE(ResetZone(mState));
  // The zone is given in A's indices, and zoneAxis holds it in B's: (0.5, 0.5, 0) is scaled up to
  // (1, 1, 0).
  EXPECT_EQ(mOr.zoneAxis, V(1, 1, 0));
  EXPECT_EQ(mOr.zoneA, V(1, 1, 0));
}

TEST_F(BuilderOrientation, RoundTripsAndTheInterfaceFrame) {
  // Oblique cells keep the direct and reciprocal conversions distinct; with two equal cubic cells
  // both would be the same matrix.
  SetCrystals(Cell(5.1f, 6.2f, 7.3f, 78, 95, 104), Cell(4.4f, 4.4f, 6.9f, 90, 90, 120));
  mOr.orRelation = TRelationKind::kAxisAndAngle;
  mOr.rotAxis = V(1, 2, 3);
  mOr.rotAngle = 37;
  ASSERT_TRUE(ResetORRelation(mState));
  for (const TVector& v : {V(1, 0, 0), V(1, -2, 3), V(0.5f, 0.25f, -1)}) {
    TVector b, a, gB, gA;
    ASSERT_TRUE(VecAToVecB(mState, v, b));
    ASSERT_TRUE(VecBToVecA(mState, b, a));
    ExpectNear(a, v, 1e-5f);
    ASSERT_TRUE(RecVecAToRecVecB(mState, v, gB));
    ASSERT_TRUE(RecVecBToRecVecA(mState, gB, gA));
    ExpectNear(gA, v, 1e-5f);
    // A plane normal stays normal to the directions in it: the zone law holds in both crystals.
    TVector inPlane, inPlaneB;
    // For v = (1, -2, 3) this gives [-2 -1 0], and 1·(-2) + (-2)·(-1) + 3·0 = 0. Each v has a
    // nonzero x or y, so the product never vanishes.
    builder::VectorCrossProduct(v, V(0, 0, 1), inPlane);  // a direction [u v w] with h u + k v + l w = 0
    ASSERT_TRUE(VecAToVecB(mState, inPlane, inPlaneB));
    EXPECT_NEAR(builder::VectorDotProduct(gB, inPlaneB), 0.0f, 1e-5f * gB.length() * inPlaneB.length());
  }

  // The zone [1 -1 2] lies in the plane (1 1 0) of B: IY is the unit normal, and IA = IB·OR⁻¹.
  mOr.interfaceNormal = V(1, 1, 0);
  mOr.zoneAxis = V(1, -1, 2);
  ASSERT_TRUE(SetInterfaceToB(mState));
  ASSERT_TRUE(SetInterfaceToA(mState));
  TVector n;
  // Plane indices are reciprocal coordinates, so the expected normal goes through
  // RecipToCartVector and is then scaled to unit length.
  ASSERT_TRUE(RecipToCartVector(mState.Slot(TCrystalId::B).T, V(1, 1, 0), n));
  ASSERT_TRUE(NormalizeVector(n));
  ExpectNear(mOr.IY, n, 1e-5f);
  EXPECT_NEAR(builder::VectorDotProduct(mOr.IX, mOr.IZ), 0.0f, 1e-6f);
  TMatrix orInverse, ia;
  ASSERT_TRUE(InvertMatrix(mOr.OR, orInverse));
  builder::MultiplyMatrix(mOr.IB, orInverse, ia);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(mOr.IA.m[i][j], ia.m[i][j], 1e-5f);
  EXPECT_EQ(mOr.IA.m[3][3], 1.0f);
  // The interface frame's z is B's zone axis: (0, 0, 1)·IB is parallel to [1 -1 2].
  ExpectParallel(V(mOr.IB.m[2][0], mOr.IB.m[2][1], mOr.IB.m[2][2]), V(1, -1, 2));
}

TEST_F(BuilderOrientation, FccBccRelationsEqualNumpy) {
  const auto lines = FixtureLines("orientation.txt");
  int relations = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // Matrix rows follow each relation line and are passed over here; they are read below through
    // i + 1 + r.
    if (lines[i][0] != "relation") continue;
    const auto& l = lines[i];
    SCOPED_TRACE(l[1]);
    // Reads three consecutive fields. Fields 2 to 13 hold A's plane, B's plane, A's direction and
    // B's direction, in that order.
    auto v = [&l](int at) { return V(std::stof(l[at]), std::stof(l[at + 1]), std::stof(l[at + 2])); };
    SetCrystals(Cell(3.6f, 3.6f, 3.6f, 90, 90, 90), Cell(2.87f, 2.87f, 2.87f, 90, 90, 90));
    PlanesAndDirections(v(2), v(5), v(8), v(11));
    ASSERT_TRUE(ResetORRelation(mState));
    // The Cartesian rotation from A's frame into B's: (TA⁻¹·OR·TB)ᵀ.
    TMatrix taInverse, q;
    ASSERT_TRUE(InvertMatrix(mState.Slot(TCrystalId::A).T, taInverse));
    builder::MultiplyMatrix(taInverse, mOr.OR, q);
    // q is both operand and result, so MultiplyMatrix has to allow its output to alias an input.
    builder::MultiplyMatrix(q, mState.Slot(TCrystalId::B).T, q);
    // The indices of q are swapped because the fixture's matrix acts on column vectors. Column 0
    // of each fixture row is skipped.
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c) EXPECT_NEAR(q.m[c][r], std::stof(lines[i + 1 + r][c + 1]), 1e-5f);
    TVector b, g;
    ASSERT_TRUE(VecAToVecB(mState, mOr.VA1, b));
    // Only the direction can match: the converted indices are also scaled by the ratio of the cell
    // edges, 3.6 / 2.87.
    ExpectParallel(b, mOr.VB1);
    ASSERT_TRUE(RecVecAToRecVecB(mState, mOr.PA1, g));
    ExpectParallel(g, mOr.PB1);
    ++relations;
  }
  // Without this count, a fixture with no relation lines would pass with nothing compared.
  EXPECT_EQ(relations, 2);
}

TEST_F(BuilderOrientation, DegenerateDefinitionsKeepThePreviousRelation) {
  SetCrystals(Cell(4, 4, 4, 90, 90, 90), Cell(4, 4, 4, 90, 90, 90));
  // An arbitrary marker value, which shows that a failed conversion does not write to its output.
  TVector out = V(7, 7, 7);
  EXPECT_FALSE(VecAToVecB(mState, V(1, 0, 0), out));
  EXPECT_EQ(out, V(7, 7, 7));
  EXPECT_EQ(mCaptured.messages.back(), "The orientation relation must be defined first");

  mOr.orRelation = TRelationKind::kAxisAndAngle;
  mOr.rotAxis = V(0, 0, 1);
  mOr.rotAngle = 30;
  ASSERT_TRUE(ResetORRelation(mState));
  mOr.interfaceNormal = V(1, 0, 0);
  mOr.zoneAxis = V(0, 0, 1);
  ASSERT_TRUE(SetInterfaceToB(mState));
  // mOr is a reference, so the comparison needs a copy taken while the relation is valid.
  const TOrientation before = mOr;

  mOr.rotAxis = V(0, 0, 0);  // a zero axis
  EXPECT_FALSE(ResetORRelation(mState));
  PlanesAndDirections(V(1, 1, 1), V(1, 1, 1), V(1, 1, 1), V(1, 0, 0));  // [111] along (111)'s normal
  EXPECT_FALSE(ResetORRelation(mState));
  mOr.interfaceNormal = V(0, 0, 2);  // parallel to the zone
  EXPECT_FALSE(SetInterfaceToB(mState));
  // Only derived members are compared, since the input fields now hold the rejected definitions.
  EXPECT_EQ(mOr.OR, before.OR);
  EXPECT_EQ(mOr.RA, before.RA);
  EXPECT_EQ(mOr.VA2, before.VA2);
  EXPECT_EQ(mOr.IB, before.IB);
  EXPECT_EQ(mOr.IX, before.IX);
  // One message for each refusal: the conversion without a relation, the two failed resets and the
  // failed interface.
  EXPECT_EQ(mCaptured.messages.size(), 4u);
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) EXPECT_TRUE(std::isfinite(mOr.OR.m[i][j]));
}

}  // namespace
}  // namespace qrvs::builder::test
