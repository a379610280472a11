// Strain from peaks on a lattice: a homogeneous displacement gradient E laid on the peaks must come
// back as the distortion tensor of every cell that has neighbours, its principal strains must be
// the eigenvalues of E's symmetric part with their eigenvectors, and the strain maps give every
// pixel its nearest peak's value.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "peaks/TLatticePeakImage.h"
#include "peaks/TPeakArray.h"
#include "image/TImage.h"
#include "numeric/TArray.h"
#include "numeric/TVector.h"

namespace {

constexpr float kE[2][2] = {{0.01f, 0.004f}, {0.002f, -0.02f}};

// Peaks n = 0 … 4, m = 0 … 3 of the lattice u (20, 0), v (0, 16), origin (10, 8), moved by E·(r − o).
TPeakArray StrainedPeaks() {
  TPeakArray peaks;
  for (int m = 0; m <= 3; ++m)
    for (int n = 0; n <= 4; ++n) {
      const float rx = 20.0f * n, ry = 16.0f * m;
      peaks.Add(10 + rx + kE[0][0] * rx + kE[0][1] * ry, 8 + ry + kE[1][0] * rx + kE[1][1] * ry);
    }
  return peaks;
}

const TLattice kAxisLattice(TVector(10, 8, 0, 0), TVector(20, 0, 0, 0), TVector(0, 16, 0, 0));

TEST(LatticePeakImage, HomogeneousGradientIsTheTensorOfEveryInnerCell) {
  const TLatticePeakImage grid(StrainedPeaks(), kAxisLattice, 120, 80);
  ASSERT_EQ(grid.columns, 5);
  ASSERT_EQ(grid.rows, 4);
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 5; ++c) {
      SCOPED_TRACE(std::to_string(c) + ", " + std::to_string(r));
      const TLatticePeak& p = *grid.latticePeak(c, r);
      ASSERT_TRUE(p.valid);
      EXPECT_EQ(p.n, c);
      EXPECT_EQ(p.m, r);
      const bool inner = c < 4 && r < 3;  // the last column and row have no forward neighbour
      for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j) EXPECT_NEAR(p.strain[i][j], inner ? kE[i][j] : 0.0f, 2e-5f);
    }
  EXPECT_EQ(grid.latticePeak(5, 0), nullptr);
  EXPECT_EQ(grid.latticePeak(0, -1), nullptr);

  // A lattice a hundredth of a pixel fine spans millions of points between two peaks: refused.
  TPeakArray far;
  far.Add(0, 0);
  far.Add(300, 300);
  const TLatticePeakImage fine(far, TLattice(TVector(0, 0, 0, 0), TVector(0.01f, 0, 0, 0), TVector(0, 0.01f, 0, 0)), 320, 320);
  EXPECT_EQ(fine.columns * fine.rows, 0);
  EXPECT_TRUE(fine.peaks.empty());
}

TEST(LatticePeakImage, PrincipalStrainsAreTheEigenpairsOfTheSymmetricPart) {
  TLatticePeak p;
  p.strain[0][0] = kE[0][0];
  p.strain[0][1] = kE[0][1];
  p.strain[1][0] = kE[1][0];
  p.strain[1][1] = kE[1][1];
  const TPrincipalStrain e = p.principalStrain();
  const double s = (kE[0][1] + kE[1][0]) / 2.0;
  const double sym[2][2] = {{kE[0][0], s}, {s, kE[1][1]}};
  EXPECT_GT(e.e1, e.e2);
  EXPECT_NEAR(e.e1 + e.e2, kE[0][0] + kE[1][1], 1e-6);                   // trace
  EXPECT_NEAR(double(e.e1) * e.e2, sym[0][0] * sym[1][1] - s * s, 1e-8);  // determinant
  for (const auto& [value, theta] : {std::pair{e.e1, e.theta1}, std::pair{e.e2, e.theta2}}) {
    const double vx = std::cos(theta), vy = std::sin(theta);
    EXPECT_NEAR(sym[0][0] * vx + sym[0][1] * vy, value * vx, 1e-6);
    EXPECT_NEAR(sym[1][0] * vx + sym[1][1] * vy, value * vy, 1e-6);
  }
  EXPECT_NEAR(std::fabs(e.theta2 - e.theta1), std::numbers::pi / 2, 1e-6);

  // No strain: e1 = e2 = 0, θ1 = 0, θ2 = π/2. Equal normal strains with shear: rotation π/4.
  const TPrincipalStrain zero = TLatticePeak{}.principalStrain();
  EXPECT_EQ(zero.e1, 0.0f);
  EXPECT_EQ(zero.theta1, 0.0f);
  EXPECT_NEAR(zero.theta2, std::numbers::pi / 2, 1e-6);
  TLatticePeak sheared;
  sheared.strain[0][0] = sheared.strain[1][1] = 0.01f;
  sheared.strain[0][1] = sheared.strain[1][0] = 0.003f;
  EXPECT_NEAR(sheared.rotationAngle(), std::numbers::pi / 4, 1e-6);
}

TEST(LatticePeakImage, LaterPeakOnAPointWinsAndMapsFollowTheNearestPeak) {
  TPeakArray peaks = StrainedPeaks();
  peaks.Add(10.5f, 8.25f);  // a second peak at (0, 0)
  const TLatticePeakImage grid(peaks, kAxisLattice, 120, 80);
  EXPECT_FLOAT_EQ(grid.latticePeak(0, 0)->imageX, 10.5f);
  EXPECT_FLOAT_EQ(grid.latticePeak(0, 0)->displacementY, 0.25f);
  EXPECT_NEAR(grid.minDisplacementLength, 0.0f, 1e-6f);

  // Every pixel carries the e1 and e2 of the peak nearest to it (found here by trying them all).
  const TPrincipalStrainMaps maps = grid.PrincipalStrainMaps(120, 80);
  ASSERT_EQ(maps.e1->mName, "Principal Strain e1");
  ASSERT_EQ(maps.e2->mName, "Principal Strain e2");
  for (long y = 0; y < 80; y += 3)
    for (long x = 0; x < 120; x += 5) {
      long best = -1;
      TPrincipalStrain expected{};
      for (const TLatticePeak& p : grid.peaks) {
        const long dx = x - long(p.imageX), dy = y - long(p.imageY), d = dx * dx + dy * dy;
        if (best < 0 || d < best) {
          best = d;
          expected = p.principalStrain();
        }
      }
      ASSERT_EQ(maps.e1->Pixels()[x + 120 * y], expected.e1) << x << ", " << y;
      ASSERT_EQ(maps.e2->Pixels()[x + 120 * y], expected.e2) << x << ", " << y;
    }
  // Axis arrows of a given length are that long whatever the strain.
  for (const TDisplacementArrow& a : grid.principalStrainVector1(8))
    EXPECT_NEAR(std::hypot(double(a.x2 - a.x1), double(a.y2 - a.y1)), 8.0, 0.75);
}

}  // namespace
