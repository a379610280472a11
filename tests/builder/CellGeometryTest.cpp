// The geometry kit against gemmi's UnitCell (tests/data/builder/cell_metric.txt, written by
// tools/make_builder_fixtures.py) for cubic to triclinic cells, the closed-form cases, and the
// refusals that keep NaN out of the matrices.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "builder/CellGeometry.h"
#include "crystal/TCrystal.h"
#include "tests/builder/BuilderTestSupport.h"

namespace qrvs::builder::test {
namespace {

TEST(BuilderGeometry, MetricEqualsGemmiUnitCell) {
  const auto lines = FixtureLines("cell_metric.txt");
  Xtal x;
  TMatrix t, s;
  int row = 0, cells = 0;
  for (const auto& l : lines) {
    auto f = [&l](std::size_t i) { return std::stof(l[i]); };
    if (l[0] == "cell") {
      x = Cell(f(1), f(2), f(3), f(4), f(5), f(6));
      SCOPED_TRACE(l[1] + " " + l[4] + " " + l[5] + " " + l[6]);
      ASSERT_TRUE(builder::SetTMatrix(t, x));
      builder::SetSMatrix(s, x);
      row = 0;
      ++cells;
    } else if (l[0] == "T") {
      for (int c = 0; c < 3; ++c) EXPECT_NEAR(t.m[row][c], f(c + 1), 1e-5 * x.c) << "row " << row;
      ++row;
    } else if (l[0] == "recip") {
      const float expected = f(4);
      EXPECT_NEAR(LengthOfRecipVector(V(f(1), f(2), f(3)), x), expected, 1e-5 * expected);
    } else if (l[0] == "angle") {
      EXPECT_NEAR(FindAngleBetweenReflections(V(f(1), f(2), f(3)), V(f(4), f(5), f(6)), x), f(7), 2e-3);
    } else if (l[0] == "length") {
      const TVector v = V(f(1), f(2), f(3));
      EXPECT_NEAR(LengthOfRealVector(v, x), f(4), 1e-5 * f(4));
      // The metric gives the same length: |v|² = vᵀ S v.
      TVector sv;
      builder::MultiplyMatrixVector(s, v, sv);
      EXPECT_NEAR(std::sqrt(builder::VectorDotProduct(v, sv)), f(4), 1e-5 * f(4));
    }
  }
  EXPECT_EQ(cells, 5);
}

TEST(BuilderGeometry, ClosedFormCells) {
  TMatrix t, s;
  const Xtal cubic = Cell(4, 4, 4, 90, 90, 90);
  ASSERT_TRUE(builder::SetTMatrix(t, cubic));
  builder::SetSMatrix(s, cubic);
  TMatrix diagonal(4.0f), metric(16.0f);
  diagonal.m[3][3] = metric.m[3][3] = 1.0f;
  EXPECT_EQ(t, diagonal);  // right angles snap to exact zeros and ones
  EXPECT_EQ(s, metric);
  EXPECT_FLOAT_EQ(LengthOfRecipVector(V(1, 0, 0), cubic), 0.25f);
  EXPECT_NEAR(FindAngleBetweenReflections(V(1, 0, 0), V(1, 1, 0), cubic), 45.0f, 1e-4);
  // (111) and (1-11): arccos(1/3) = 70.5288°.
  EXPECT_NEAR(FindAngleBetweenReflections(V(1, 1, 1), V(1, -1, 1), cubic), 70.5288f, 1e-3);
  TVector direction;
  ASSERT_TRUE(builder::RecipToRlVector(V(1, 1, 0), direction, s));
  EXPECT_FLOAT_EQ(direction.x, 1.0f / 16);
  EXPECT_FLOAT_EQ(direction.y, 1.0f / 16);
  EXPECT_EQ(direction.z, 0.0f);

  const Xtal hexagonal = Cell(3, 3, 5, 90, 90, 120);
  ASSERT_TRUE(builder::SetTMatrix(t, hexagonal));
  EXPECT_FLOAT_EQ(t.m[1][0], -1.5f);
  EXPECT_NEAR(t.m[1][1], 2.598076f, 1e-5);
  EXPECT_NEAR(LengthOfRealVector(V(1, 1, 0), hexagonal), 3.0f, 1e-5);
}

TEST(BuilderGeometry, FracVecToIntVecFindsSmallWholeNumbers) {
  const struct {
    TVector in, out;
  } cases[] = {
      {V(0.5f, 0.25f, 0), V(2, 1, 0)},
      {V(1.0f / 3, 0.5f, 0), V(2, 3, 0)},  // second pass
      {V(0.25f, 1.0f / 3, 0), V(6, 8, 0)},  // third pass, factor 6
      {V(0, 0, 0), V(0, 0, 0)},
      {V(0.1234f, 0.5f, 0), V(0.1234f, 0.5f, 0)},  // no pass succeeds
      {V(-0.5f, 1.5f, 2.0f), V(-1, 3, 4)},
  };
  for (const auto& c : cases) {
    TVector v = c.in;
    v.w = 7;
    FracVecToIntVec(v);
    EXPECT_EQ(v, c.out) << c.in.x << " " << c.in.y << " " << c.in.z;
  }
}

TEST(BuilderGeometry, DegenerateInputIsRefusedAndOutputKept) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  TMatrix keep(2.0f);
  // A translation is dropped by the inverse; a singular block is refused.
  TMatrix m(2.0f);
  m.m[0][3] = 5.0f;
  TMatrix inverse;
  ASSERT_TRUE(InvertMatrix(m, inverse));
  EXPECT_EQ(inverse.m[0][3], 0.0f);
  EXPECT_FLOAT_EQ(inverse.m[0][0], 0.5f);
  TMatrix singular(1.0f);
  singular.m[1][0] = 2, singular.m[1][1] = 4, singular.m[1][2] = 6;
  singular.m[0][1] = 2, singular.m[0][2] = 3;
  TMatrix out = keep;
  EXPECT_FALSE(InvertMatrix(singular, out));
  EXPECT_EQ(out, keep);
  TMatrix withNan(1.0f);
  withNan.m[2][2] = nan;
  EXPECT_FALSE(InvertMatrix(withNan, out));
  EXPECT_EQ(out, keep);

  TVector zero = V(0, 0, 0), kept = zero;
  EXPECT_FALSE(NormalizeVector(zero));
  EXPECT_EQ(zero, kept);
  TVector v = V(3, 0, 4);
  ASSERT_TRUE(NormalizeVector(v));
  EXPECT_EQ(v, V(0.6f, 0, 0.8f));

  // Cells whose angles leave no volume (V'² ≤ 0), or a zero edge.
  const Xtal impossible[] = {Cell(4, 4, 4, 120, 120, 120), Cell(4, 4, 4, 10, 10, 100),
                             Cell(0, 4, 4, 90, 90, 90)};
  for (const Xtal& x : impossible) {
    TMatrix t = keep;
    EXPECT_FALSE(builder::SetTMatrix(t, x));
    EXPECT_EQ(t, keep);
  }
  // A slot keeps its matrices when its crystal's cell has no volume, and says so.
  TCapturedState captured;
  TCrystalSlot& slot = captured.state.Slot(TCrystalId::C);
  slot.xtal = Cell(3, 3, 3, 90, 90, 90);
  ASSERT_TRUE(captured.state.SetCellMatrices(TCrystalId::C));
  const TMatrix t3 = slot.T, s3 = slot.S;
  slot.xtal = impossible[0];
  EXPECT_FALSE(captured.state.SetCellMatrices(TCrystalId::C));
  EXPECT_EQ(slot.T, t3);
  EXPECT_EQ(slot.S, s3);
  ASSERT_EQ(captured.messages.size(), 1u);
  EXPECT_NE(captured.messages[0].find("alpha = 120.00"), std::string::npos) << captured.messages[0];

  TMatrix r = keep;
  EXPECT_FALSE(SetRMatrix(V(1, 1, 0), V(2, 2, 0), TMatrix(1.0f), r));  // parallel directions
  EXPECT_EQ(r, keep);
  TVector direction = V(9, 9, 9);
  EXPECT_FALSE(builder::RecipToRlVector(V(1, 0, 0), direction, TMatrix()));
  EXPECT_EQ(direction, V(9, 9, 9));
}

TEST(BuilderGeometry, RotationsAndProducts) {
  TMatrix x, z, product, transposed;
  CreateXRotMatrix(x, 90);
  CreateZRotMatrix(z, 90);
  EXPECT_NEAR(x.m[1][2], -1.0f, 1e-6);
  EXPECT_NEAR(z.m[0][1], -1.0f, 1e-6);
  // A rotation times its transpose is the identity.
  TransposeMatrix(z, transposed);
  builder::MultiplyMatrix(z, transposed, product);
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) EXPECT_NEAR(product.m[i][j], i == j ? 1.0f : 0.0f, 1e-6);
  TVector c;
  builder::VectorCrossProduct(V(1, 0, 0), V(0, 1, 0), c);
  EXPECT_EQ(c, V(0, 0, 1));
}

// Both programs measure a cell alike, to the bit: the builder's geometry and the crystal model's
// metric come from the one unit cell, so a crystal read by either shows the same spacings.
TEST(BuilderGeometry, TheCrystalModelsCellToTheBit) {
  int cells = 0;
  for (const auto& l : FixtureLines("cell_metric.txt")) {
    if (l[0] != "cell") continue;
    ++cells;
    SCOPED_TRACE(l[4] + " " + l[5] + " " + l[6]);
    const Xtal x =
        Cell(std::stof(l[1]), std::stof(l[2]), std::stof(l[3]), std::stof(l[4]), std::stof(l[5]), std::stof(l[6]));
    TCrystal crystal;
    crystal.mA = x.a, crystal.mB = x.b, crystal.mC = x.c;
    crystal.mAlpha = x.alpha, crystal.mBeta = x.beta, crystal.mGamma = x.gamma;
    crystal.UpdateUnitCellParameters();
    TMatrix t, s;
    ASSERT_TRUE(builder::SetTMatrix(t, x));
    builder::SetSMatrix(s, x);
    EXPECT_EQ(t, crystal.mTMatrix);
    EXPECT_EQ(s, crystal.mSMatrix);
    const TReciprocalCell r = ReciprocalCell(x);
    EXPECT_EQ(r.aStar, crystal.mRecipA);
    EXPECT_EQ(r.bStar, crystal.mRecipB);
    EXPECT_EQ(r.cStar, crystal.mRecipC);
    EXPECT_EQ(r.cosAlphaStar, crystal.mCosRecipAlpha);
    EXPECT_EQ(r.cosBetaStar, crystal.mCosRecipBeta);
    EXPECT_EQ(r.cosGammaStar, crystal.mCosRecipGamma);
    for (const TVector& g : {V(1, 0, 0), V(1, -1, 1), V(2, 1, 3), V(0, 1, -2)}) {
      EXPECT_EQ(LengthOfRecipVector(g, x), crystal.LengthOfRecipVector(g));
      EXPECT_EQ(LengthOfRealVector(g, x), crystal.LengthOfRealVector(g));
    }
  }
  EXPECT_EQ(cells, 5);
}

}  // namespace
}  // namespace qrvs::builder::test
