#include "numeric/TCellMetric.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

using numeric::LatticeSpace;
using numeric::TCellMetric;

// G of edges a, b, c [Å] and cosines of α, β, γ, and G* = G⁻¹.
TCellMetric MetricOf(float a, float b, float c, float cosAlpha, float cosBeta, float cosGamma) {
  TMatrix g(1.0f);
  g.m[0][0] = a * a, g.m[1][1] = b * b, g.m[2][2] = c * c;
  g.m[0][1] = g.m[1][0] = a * b * cosGamma;
  g.m[0][2] = g.m[2][0] = a * c * cosBeta;
  g.m[1][2] = g.m[2][1] = b * c * cosAlpha;
  TMatrix gStar;
  EXPECT_TRUE(InvertMatrix(g, gStar));
  return TCellMetric(g, gStar);
}

TEST(CellMetric, CubicCell) {
  const TCellMetric m = MetricOf(4, 4, 4, 0, 0, 0);
  for (int i = 0; i < 9; ++i) {
    EXPECT_DOUBLE_EQ(m.Tensor(LatticeSpace::kDirect)[i], i % 4 == 0 ? 16 : 0);
    EXPECT_DOUBLE_EQ(m.Tensor(LatticeSpace::kReciprocal)[i], i % 4 == 0 ? 1.0 / 16 : 0);
  }
  const float x[3] = {1, 0, 0};
  EXPECT_DOUBLE_EQ(m.Length(LatticeSpace::kDirect, x), 4);
  EXPECT_DOUBLE_EQ(m.Length(LatticeSpace::kReciprocal, x), 0.25);
}

TEST(CellMetric, SiliconInterplanarSpacing) {
  // Si, Fd-3m, a = 5.431 Å: d(hkl) = a / sqrt(h² + k² + l²), so d(111) = 3.1356 Å and
  // d(220) = 1.92015 Å; the (111) and (11-1) normals meet at 70.53°.
  const TCellMetric m = MetricOf(5.431f, 5.431f, 5.431f, 0, 0, 0);
  const float h111[3] = {1, 1, 1}, h220[3] = {2, 2, 0}, h11m1[3] = {1, 1, -1};
  EXPECT_NEAR(1.0 / m.Length(LatticeSpace::kReciprocal, h111), 3.1356, 5e-5);
  EXPECT_NEAR(1.0 / m.Length(LatticeSpace::kReciprocal, h220), 1.92015, 1e-5);
  EXPECT_NEAR(std::acos(m.Cosine(LatticeSpace::kReciprocal, h111, h11m1)) * 180 / std::numbers::pi, 70.5288, 1e-3);
}

TEST(CellMetric, HexagonalCell) {
  const TCellMetric m = MetricOf(3, 3, 5, 0, 0, -0.5f);
  const float x[3] = {1, 0, 0}, y[3] = {0, 1, 0}, z[3] = {0, 0, 1};
  EXPECT_NEAR(m.Cosine(LatticeSpace::kDirect, x, y), -0.5, 1e-12);
  EXPECT_NEAR(m.Cosine(LatticeSpace::kReciprocal, x, y), 0.5, 1e-6);
  // d(100) of a hexagonal cell is a·sqrt(3)/2; d(001) is c.
  EXPECT_NEAR(1.0 / m.Length(LatticeSpace::kReciprocal, x), 3 * std::sqrt(3.0) / 2, 1e-6);
  EXPECT_NEAR(1.0 / m.Length(LatticeSpace::kReciprocal, z), 5, 1e-6);
}

TEST(CellMetric, LoweredDirectVectorMeasuresLikeItself) {
  // A direct vector u is G·u on the reciprocal axes: the same length through G*, and the
  // product of u with any direct v is the plain sum of (G·u)·v.
  const TCellMetric m = MetricOf(4.1f, 5.3f, 6.2f, 0.1f, -0.2f, 0.3f);
  const float u[3] = {1, -2, 3}, v[3] = {2, 0, -1};
  float lowered[3];
  m.Lower(u, lowered);
  EXPECT_NEAR(m.Length(LatticeSpace::kReciprocal, lowered), m.Length(LatticeSpace::kDirect, u), 2e-5);
  EXPECT_NEAR(lowered[0] * v[0] + lowered[1] * v[1] + lowered[2] * v[2], m.Product(LatticeSpace::kDirect, u, v), 1e-4);
  EXPECT_NEAR(m.Product(LatticeSpace::kDirect, u, u), std::pow(m.Length(LatticeSpace::kDirect, u), 2), 1e-9);
}

}  // namespace
