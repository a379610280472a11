// The one unit cell of both programs: its matrices against each other (S = T·Tᵀ, G*·S = 1, G*
// against the reciprocal cell, V² = det S), published spacings, the cells it refuses, and the
// plane reciprocal cell's orders of g².

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <numbers>

#include "numeric/TReciprocalCell2D.h"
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

TEST(UnitCell, PlaneCellMeasuresEveryOrderAlike) {
  // Graphite's plane, a = 2.464 Å, γ = 120°: a* = b* = 1/(a sin 60°), γ* = 60°;
  // d(10) = a sin 60° = 2.1339 Å, d(11) = a/2 = 1.2320 Å, d(21) = a sin 60°/√7 = 0.8065 Å.
  const double a = 2.464, star = 1 / (a * std::sin(std::numbers::pi / 3));
  const TReciprocalCell2D<double> graphite{star, star, 0.5};
  const struct {
    double h, k, d;
  } spacings[] = {{1, 0, 2.1339}, {1, 1, 1.2320}, {2, 1, 0.8065}, {-1, 2, 1.2320}};
  for (const auto& s : spacings) {
    SCOPED_TRACE(::testing::Message() << s.h << " " << s.k);
    for (const double g2 : {graphite.G2<G2Order::kComponents>(s.h, s.k),
                            graphite.G2<G2Order::kComponentSquares>(s.h, s.k),
                            graphite.G2<G2Order::kIndices>(s.h, s.k), graphite.G2<G2Order::kCosineFirst>(s.h, s.k),
                            graphite.Dot(s.h, s.k, s.h, s.k)})
      EXPECT_NEAR(1 / std::sqrt(g2), s.d, 1e-4);
  }
  // An oblique plane cell: every order within a few units in the last place of the exact form.
  const TReciprocalCell2D<double> oblique{1 / 7.31, 1 / 5.17, -0.2873};
  for (const double h : {-7.0, 3.0, 12.5})
    for (const double k : {-5.0, 1.0, 9.25}) {
      const long double exact =
          (long double)h * h * oblique.aStar * oblique.aStar + (long double)k * k * oblique.bStar * oblique.bStar +
          2.0L * h * k * oblique.aStar * oblique.bStar * oblique.cosGammaStar;
      for (const double g2 : {oblique.G2<G2Order::kComponents>(h, k), oblique.G2<G2Order::kComponentSquares>(h, k),
                              oblique.G2<G2Order::kIndices>(h, k), oblique.G2<G2Order::kCosineFirst>(h, k)})
        EXPECT_NEAR(g2, double(exact), 8 * std::numeric_limits<double>::epsilon() * double(exact)) << h << " " << k;
      EXPECT_NEAR(oblique.Dot(h, k, -2.0, 3.0), oblique.Dot(-2.0, 3.0, h, k), 1e-14);
    }
}

TEST(UnitCell, PlaneOrdersAreTheSpaceOnesInTheirPlane) {
  // The plane cell's orders named after the three-dimensional ones give their bits at l = 0.
  for (const auto& shape : {std::array<float, 6>{6.1f, 7.4f, 8.3f, 78.2f, 86.9f, 101.3f},
                            std::array<float, 6>{4.9134f, 4.9134f, 5.4052f, 90, 90, 120}}) {
    const TReciprocalCell r = CellOf(shape[0], shape[1], shape[2], shape[3], shape[4], shape[5]).Reciprocal();
    const TReciprocalCell2D<float> plane{r.aStar, r.bStar, r.cosGammaStar};
    const TReciprocalCell2D<double> widened{r.aStar, r.bStar, r.cosGammaStar};
    for (const float h : {-3.0f, 0.0f, 2.0f, 5.5f})
      for (const float k : {-4.0f, 1.0f, 7.0f}) {
        EXPECT_EQ(plane.G2<G2Order::kIndices>(h, k), r.G2(h, k, 0)) << h << " " << k;
        EXPECT_EQ(widened.G2(h, k), G2OfComponents<double>(h * widened.aStar, k * widened.bStar, 0.0, 0.3, -0.4,
                                                           widened.cosGammaStar))
            << h << " " << k;
      }
  }
}

}  // namespace
