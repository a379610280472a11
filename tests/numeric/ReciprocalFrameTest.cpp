// The image frame of a plane reciprocal vector and a beam tilt as its Laue-circle centre, on
// oblique cells, against the reciprocal vectors worked out from the direct cell's Cartesian axes.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <numbers>

#include "numeric/TReciprocalCell2D.h"

namespace {

constexpr double kPi = std::numbers::pi;

// A plane cell of edges a, b at γ [degrees], a along x and b = b (cos γ, sin γ): its reciprocal
// axes a* = (1/a, −cos γ/(a sin γ)) and b* = (0, 1/(b sin γ)), the vectors with a*·a = b*·b = 1 and
// a*·b = b*·a = 0, and the reciprocal cell of their lengths and angle.
struct TPlaneCell {
  double a, b, gamma;
  std::array<double, 2> aStar() const {
    const double g = gamma * kPi / 180;
    return {1 / a, -std::cos(g) / (a * std::sin(g))};
  }
  std::array<double, 2> bStar() const { return {0, 1 / (b * std::sin(gamma * kPi / 180))}; }
  TReciprocalCell2D<double> Reciprocal() const {
    const std::array<double, 2> p = aStar(), q = bStar();
    const double lp = std::hypot(p[0], p[1]), lq = std::hypot(q[0], q[1]);
    return {lp, lq, (p[0] * q[0] + p[1] * q[1]) / (lp * lq)};
  }
};

const TPlaneCell kCells[] = {{3.0, 4.0, 90}, {3.21, 3.21, 120}, {5.1, 7.4, 62}, {4.2, 2.9, 104.5}};

TEST(ReciprocalFrame, ImageVectorIsTheCartesianReciprocalVectorAndIndicesOfItsInverse) {
  const std::array<double, 2> indices[] = {{1, 0}, {0, 1}, {2, -3}, {-1.5, 0.25}, {0, 0}};
  for (const TPlaneCell& cell : kCells) {
    const TReciprocalCell2D<double> r = cell.Reciprocal();
    const std::array<double, 2> p = cell.aStar(), q = cell.bStar();
    for (const auto& [h, k] : indices) {
      SCOPED_TRACE(testing::Message() << "gamma " << cell.gamma << ", (" << h << ", " << k << ")");
      const std::array<double, 2> v = r.ImageVector(h, k);
      EXPECT_NEAR(v[0], h * p[0] + k * q[0], 1e-12);
      EXPECT_NEAR(v[1], h * p[1] + k * q[1], 1e-12);
      EXPECT_NEAR(v[0] * v[0] + v[1] * v[1], r.G2(h, k), 1e-12);
      const std::array<double, 2> back = r.IndicesOf(v[0], v[1]);
      EXPECT_NEAR(back[0], h, 1e-12);
      EXPECT_NEAR(back[1], k, 1e-12);
    }
  }
  EXPECT_EQ((TReciprocalCell2D<double>{0, 1, 0}.IndicesOf(1, 1)), (std::array<double, 2>{0, 0}));
}

// A tilt θ towards φ (from a towards b) puts the Laue-circle centre at sin θ / λ along φ; the
// azimuth reads back in (−180°, 180°], an untilted beam at 0, and a centre beyond 1/λ as 90°.
TEST(ReciprocalFrame, TiltAndLaueCentreAreInverseOnObliqueCells) {
  const double lambda = 0.025079;  // 200 kV
  const TBeamTilt tilts[] = {{10, 0}, {10, 90}, {25, 30}, {3, -135}, {40, 170}, {7, 250}};
  for (const TPlaneCell& cell : kCells) {
    const TReciprocalCell2D<double> r = cell.Reciprocal();
    const std::array<double, 2> p = cell.aStar(), q = cell.bStar();
    for (const TBeamTilt& tilt : tilts) {
      SCOPED_TRACE(testing::Message() << "gamma " << cell.gamma << ", " << tilt.mrad << " mrad at " << tilt.degrees);
      const auto [h, k] = LaueCentreOfTilt(r, lambda, tilt);
      const double x = h * p[0] + k * q[0], y = h * p[1] + k * q[1];
      const double phi = tilt.degrees * kPi / 180, along = std::sin(tilt.mrad * 0.001) / lambda;
      EXPECT_NEAR(x, along * std::cos(phi), 1e-9);
      EXPECT_NEAR(y, along * std::sin(phi), 1e-9);
      const TBeamTilt back = TiltOfLaueCentre(r, lambda, h, k);
      EXPECT_NEAR(back.mrad, tilt.mrad, 1e-9);
      EXPECT_NEAR(back.degrees, tilt.degrees > 180 ? tilt.degrees - 360 : tilt.degrees, 1e-7);
    }
    const TBeamTilt none = TiltOfLaueCentre(r, lambda, 0, 0);
    EXPECT_EQ(none.mrad, 0);
    EXPECT_EQ(none.degrees, 0);
    const std::array<double, 2> far = r.IndicesOf(0, -2 / lambda);
    const TBeamTilt beyond = TiltOfLaueCentre(r, lambda, far[0], far[1]);
    EXPECT_NEAR(beyond.mrad, 500 * kPi, 1e-9);
    EXPECT_NEAR(beyond.degrees, -90, 1e-9);
  }
}

}  // namespace
