// The one unit cell of both programs: its matrices against each other (S = T·Tᵀ, G*·S = 1, G*
// against the reciprocal cell, V² = det S), published spacings, and the cells it refuses.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "crystal/TUnitCell.h"
#include "numeric/Rounding.h"

namespace {

TUnitCell CellOf(float a, float b, float c, float alpha, float beta, float gamma) {
  return TUnitCell(a, b, c, DegreeToRad(alpha), DegreeToRad(beta), DegreeToRad(gamma));
}

double Product(const TMatrix& x, const TMatrix& y, int i, int j, bool transposeY) {
  double s = 0;
  for (int k = 0; k < 3; ++k) s += double(x.m[i][k]) * (transposeY ? y.m[j][k] : y.m[k][j]);
  return s;
}

TEST(UnitCell, MatricesAgreeForCellsOfEveryShape) {
  const struct {
    float a, b, c, alpha, beta, gamma;
  } cells[] = {{5.431f, 5.431f, 5.431f, 90, 90, 90},
               {4.9134f, 4.9134f, 5.4052f, 90, 90, 120},
               {5.1f, 6.3f, 7.2f, 90, 104.5f, 90},
               {6.1f, 7.4f, 8.3f, 78.2f, 86.9f, 101.3f},
               {4.75f, 4.75f, 4.75f, 57.23f, 57.23f, 57.23f},
               {4, 5, 6, 80, 90, 90}};
  for (const auto& shape : cells) {
    SCOPED_TRACE(::testing::Message() << shape.alpha << " " << shape.beta << " " << shape.gamma);
    const TUnitCell cell = CellOf(shape.a, shape.b, shape.c, shape.alpha, shape.beta, shape.gamma);
    ASSERT_TRUE(cell.HasVolume());
    const TMatrix t = cell.CellMatrix(), s = cell.Metric();
    TMatrix gStar;
    ASSERT_TRUE(cell.ReciprocalMetric(gStar));
    const TReciprocalCell r = cell.Reciprocal();
    // a along x, b in the x-y plane.
    EXPECT_EQ(t.m[0][1], 0.0f);
    EXPECT_EQ(t.m[0][2], 0.0f);
    EXPECT_EQ(t.m[1][2], 0.0f);
    const double scale = double(shape.c) * shape.c;
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) {
        EXPECT_NEAR(Product(t, t, i, j, true), s.m[i][j], 2e-6 * scale) << i << j;
        EXPECT_NEAR(Product(gStar, s, i, j, false), i == j ? 1.0 : 0.0, 1e-5) << i << j;
      }
    // G* holds the reciprocal cell: a*², a*b* cos γ*, …
    const float star[3] = {r.aStar, r.bStar, r.cStar};
    const float cosine[3][3] = {
        {1, r.cosGammaStar, r.cosBetaStar}, {r.cosGammaStar, 1, r.cosAlphaStar}, {r.cosBetaStar, r.cosAlphaStar, 1}};
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) EXPECT_NEAR(gStar.m[i][j], star[i] * star[j] * cosine[i][j], 2e-6) << i << j;
    const double det = s.m[0][0] * (double(s.m[1][1]) * s.m[2][2] - double(s.m[1][2]) * s.m[2][1]) -
                       s.m[0][1] * (double(s.m[1][0]) * s.m[2][2] - double(s.m[1][2]) * s.m[2][0]) +
                       s.m[0][2] * (double(s.m[1][0]) * s.m[2][1] - double(s.m[1][1]) * s.m[2][0]);
    EXPECT_NEAR(cell.Volume(), std::sqrt(det), 1e-5 * cell.Volume());
    EXPECT_NEAR(double(cell.Volume()) * r.volumeStar, 1.0, 1e-5);
    // g² is the quadratic form of G*, and to the bit the scalar product of g with itself.
    for (const TVector g : {TVector(1, 0, 0, 0), TVector(1, -1, 1, 0), TVector(2, 1, 3, 0), TVector(0, 1, -2, 0)}) {
      double form = 0;
      const float x[3] = {g.x, g.y, g.z};
      for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) form += double(x[i]) * gStar.m[i][j] * x[j];
      EXPECT_NEAR(r.G2(g.x, g.y, g.z), form, 1e-5 * form);
      EXPECT_EQ(r.G2(g.x, g.y, g.z), r.Dot(g, g));
      EXPECT_EQ(r.Length(g), std::sqrt(r.Dot(g, g)));
    }
  }
}

TEST(UnitCell, PublishedSpacings) {
  // Silicon, a = 5.431 Å: d(111) = 3.1356 Å, d(220) = 1.9202 Å.
  const TReciprocalCell si = CellOf(5.431f, 5.431f, 5.431f, 90, 90, 90).Reciprocal();
  EXPECT_NEAR(1 / std::sqrt(si.G2(1, 1, 1)), 3.1356, 1e-4);
  EXPECT_NEAR(1 / std::sqrt(si.G2(2, 2, 0)), 1.9202, 1e-4);
  EXPECT_EQ(si.cosAlphaStar, 0.0f);  // right angles give exact zeros
  // α-quartz, a = 4.9134 Å, c = 5.4052 Å: d(100) = 4.2552 Å, d(101) = 3.3434 Å.
  const TReciprocalCell quartz = CellOf(4.9134f, 4.9134f, 5.4052f, 90, 90, 120).Reciprocal();
  EXPECT_NEAR(1 / std::sqrt(quartz.G2(1, 0, 0)), 4.2552, 1e-4);
  EXPECT_NEAR(1 / std::sqrt(quartz.G2(1, 0, 1)), 3.3434, 1e-4);
  EXPECT_NEAR(RadToDegree(quartz.gammaStar), 60.0f, 1e-4);
}

TEST(UnitCell, CellsWithoutVolumeAreRefused) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const struct {
    TUnitCell cell;
    const char* text;
  } refused[] = {
      {CellOf(4, 4, 4, 120, 120, 120),
       "The cell a = 4.0000, b = 4.0000, c = 4.0000, alpha = 120.00, beta = "
       "120.00, gamma = 120.00 has no volume"},
      {CellOf(4, 4, 4, 10, 10, 100), nullptr},
      {CellOf(0, 4, 4, 90, 90, 90),
       "The cell a = 0.0000, b = 4.0000, c = 4.0000, alpha = 90.00, beta = "
       "90.00, gamma = 90.00 has no volume"},
      {CellOf(4, -4, 4, 90, 90, 90), nullptr},
      {CellOf(4, 4, nan, 90, 90, 90), nullptr},
      {CellOf(4, 4, 4, 90, 90, 180), nullptr},
      {CellOf(3e20f, 3e20f, 3e20f, 90, 90, 90), nullptr},
  };
  for (const auto& r : refused) {
    EXPECT_FALSE(r.cell.HasVolume()) << r.cell.NoVolumeText();
    if (r.text) {
      EXPECT_EQ(r.cell.NoVolumeText(), r.text);
    }
  }
  EXPECT_TRUE(CellOf(4, 4, 4, 60, 60, 60).HasVolume());
  EXPECT_TRUE(CellOf(4, 4, 4, 119, 119, 119).HasVolume());
}

}  // namespace
