/*
 * Checks the crystal metric functions against cubic, silicon and hexagonal cells with known
 * geometry. metrim fills the global metric with the direct tensor followed by the reciprocal one,
 * and the length, angle and area functions then read it, choosing the tensor by a first argument
 * of 0 or 1. Tests that use the metric must call metrim first, since it is shared between them.
 */
#include "numeric/CrystalMetric.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace numeric;

double* ReciprocalTensor() { return metric + 9; }

TEST(CrystalMetricTest, CubicCell) {
  // A cell is three edge lengths followed by the cosines of its three angles, so the zeros mean
  // right angles.
  const float cell[6] = {4, 4, 4, 0, 0, 0};
  ASSERT_EQ(metrim(cell), 0);
  // Indices 0, 4 and 8 are the diagonal of the row-major 3 × 3 tensor.
  for (int i = 0; i < 9; ++i) {
    EXPECT_DOUBLE_EQ(metric[i], i % 4 == 0 ? 16 : 0);
    EXPECT_DOUBLE_EQ(ReciprocalTensor()[i], i % 4 == 0 ? 1.0 / 16 : 0);
  }
  const float x[3] = {1, 0, 0}, y[3] = {0, 1, 0};
  EXPECT_DOUBLE_EQ(scale(0, x), 4);
  EXPECT_DOUBLE_EQ(scale(1, x), 0.25);
  EXPECT_DOUBLE_EQ(cross(0, x, y), 16);
}

TEST(CrystalMetricTest, SiliconInterplanarSpacing) {
  // Si, Fd-3m, a = 5.431 Å: d(hkl) = a / sqrt(h² + k² + l²), so d(111) = 3.1356 Å and
  // d(220) = 1.92015 Å.
  const float a = 5.431f;
  const float cell[6] = {a, a, a, 0, 0, 0};
  ASSERT_EQ(metrim(cell), 0);
  const long h111[3] = {1, 1, 1}, h220[3] = {2, 2, 0};
  EXPECT_NEAR(1.0 / scalei(1, h111), 3.1356, 5e-5);
  EXPECT_NEAR(1.0 / scalei(1, h220), 1.92015, 1e-5);
  // The angle between (111) and (11-1) normals is 70.53°.
  const long h11m1[3] = {1, 1, -1};
  EXPECT_NEAR(std::acos(anglei(1, h111, h11m1)) * 180 / M_PI, 70.5288, 1e-3);
}

TEST(CrystalMetricTest, HexagonalCell) {
  const float cell[6] = {3, 3, 5, 0, 0, -0.5f};
  ASSERT_EQ(metrim(cell), 0);
  const float x[3] = {1, 0, 0}, y[3] = {0, 1, 0};
  // The direct axes meet at 120° and the reciprocal ones at 60°, so the cosine changes sign.
  EXPECT_NEAR(angle(0, x, y), -0.5, 1e-12);
  EXPECT_NEAR(angle(1, x, y), 0.5, 1e-12);
  // d(100) of a hexagonal cell is a·sqrt(3)/2; d(001) is c.
  const float h100[3] = {1, 0, 0}, h001[3] = {0, 0, 1};
  EXPECT_NEAR(1.0 / scale(1, h100), 3 * std::sqrt(3.0) / 2, 1e-6);
  EXPECT_NEAR(1.0 / scale(1, h001), 5, 1e-6);
  // The cell's base area a² sin 120°.
  EXPECT_NEAR(cross(0, x, y), 9 * std::sqrt(3.0) / 2, 1e-5);
}

TEST(CrystalMetricTest, ProductsAgreeBetweenFormsAndTensors) {
  const float cell[6] = {4.1f, 5.3f, 6.2f, 0.1f, -0.2f, 0.3f};
  ASSERT_EQ(metrim(cell), 0);
  const float h[3] = {1, -2, 3};
  const long hi[3] = {1, -2, 3};
  const float k[3] = {2, 0, -1};
  const long ki[3] = {2, 0, -1};
  EXPECT_NEAR(sum(metric, h, h), scale(0, h) * scale(0, h), 1e-9);
  // Exact agreement is expected because these small integers are represented exactly as floats.
  EXPECT_DOUBLE_EQ(sum(ReciprocalTensor(), h, k), sumi(ReciprocalTensor(), hi, ki));
  // G·G* is the identity.
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      double s = 0;
      for (int l = 0; l < 3; ++l) s += metric[3 * i + l] * ReciprocalTensor()[3 * l + j];
      EXPECT_NEAR(s, i == j ? 1 : 0, 1e-12);
    }
  float out[3];
  const float x[3] = {1, 0, 0};
  // A unit vector along the first axis picks out the first row of the tensor.
  trans(metric, x, out);
  for (int j = 0; j < 3; ++j) EXPECT_FLOAT_EQ(out[j], static_cast<float>(metric[j]));
}

TEST(CrystalMetricTest, InvertRefusesASingularMatrixAndLeavesTheOutput) {
  const double diag[9] = {0.5, 0, 0, 0, 1, 0, 0, 0, 1};
  double out[9] = {};
  ASSERT_EQ(invert(diag, out), 0);
  EXPECT_DOUBLE_EQ(out[0], 2);
  EXPECT_DOUBLE_EQ(out[4], 1);
  // The second row is twice the first, so the determinant is exactly 0.
  const double singular[9] = {1, 2, 3, 2, 4, 6, 0, 1, 1};
  // The sevens are a marker: a refused inversion must return -1 without writing any element.
  double untouched[9] = {7, 7, 7, 7, 7, 7, 7, 7, 7};
  EXPECT_EQ(invert(singular, untouched), -1);
  for (double e : untouched) EXPECT_EQ(e, 7);
}

}  // namespace
