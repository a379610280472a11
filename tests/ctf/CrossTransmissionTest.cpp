// The cross-transmission function of a beam pair against the same physics written with Cartesian
// vectors: E = exp(−½ π² λ² Δ² (q1² − q2²)²) · exp(−π² α² |w1 g1 − w2 g2|²), wi = f + Cs λ² qi²,
// and the azimuths the astigmatisms and coma see taken from the vectors' real directions.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "ctf/CrossTransmission.h"
#include "ctf/FocusSettings.h"
#include "numeric/ElectronConstants.h"

namespace {

constexpr double kPi = std::numbers::pi;

TLensValues Lens300() {
  TLensValues lens;
  lens.voltage = 300;
  lens.wavelength = static_cast<float>(ElectronWavelength(300));
  lens.aberrations.csA = 6.0e6;  // 0.6 mm
  lens.spread = 30;
  lens.convergenceRad = 2.0e-4f;
  return lens;
}

struct Cartesian {
  double x, y;
};

// g = h a* + k b* in the image's frame: a along x, so b* (⟂ a) along y and a* at γ* from it.
Cartesian Vector(const TPlaneReciprocalCell& c, double h, double k) {
  const double sinG = std::sqrt(1.0 - c.cosGammaStar * c.cosGammaStar);
  return {h * c.aStar * sinG, k * c.bStar + h * c.aStar * c.cosGammaStar};
}

// χ of the aberration model at the beam's Cartesian frequency and focus f.
double Chi(const TLensValues& l, Cartesian g, double f) {
  TAberrations a = l.aberrations;
  a.focusA = f;
  return AberrationPhase(a, l.wavelength, g.x, g.y);
}

double Reference(const TLensValues& l, const TPlaneReciprocalCell& c, double h1, double k1, double h2, double k2,
                 double f) {
  const Cartesian g1 = Vector(c, h1, k1), g2 = Vector(c, h2, k2);
  const double q1s = g1.x * g1.x + g1.y * g1.y, q2s = g2.x * g2.x + g2.y * g2.y;
  const double lambda = l.wavelength;
  const double delta = l.spread / std::sqrt(2 * std::log(2.0)), alpha = l.convergenceRad / std::sqrt(std::log(2.0));
  const double cs = l.aberrations.csA, w1 = f + cs * lambda * lambda * q1s, w2 = f + cs * lambda * lambda * q2s;
  const double dx = w1 * g1.x - w2 * g2.x, dy = w1 * g1.y - w2 * g2.y;
  const double e = std::exp(-0.5 * kPi * kPi * lambda * lambda * delta * delta * (q1s - q2s) * (q1s - q2s)) *
                   std::exp(-kPi * kPi * alpha * alpha * (dx * dx + dy * dy));
  return e * std::cos(Chi(l, g1, f) - Chi(l, g2, f));
}

TPairBeam Beam(const TPlaneReciprocalCell& c, float h, float k) {
  const Cartesian g = Vector(c, h, k);
  return {static_cast<float>(std::hypot(g.x, g.y)), h, k};
}

}  // namespace

TEST(CrossTransmission, MatchesTheVectorFormOnObliqueCellsWithAllAberrations) {
  struct Case {
    TPlaneReciprocalCell cell;
    float h1, k1, h2, k2;
  };
  const Case cases[] = {
      {{0.25f, 0.25f, 0.5f}, 1, 1, 2, -1},              // hexagonal, γ* = 60°
      {{0.31f, 0.19f, -0.3f}, 2, 1, -1, 3},             // oblique
      {{0.2f, 0.3f, 0.0f}, 3, 0, 0, 2},                 // rectangular
  };
  TLensValues lens = Lens300();
  lens.aberrations.a1A = 120, lens.aberrations.a1AngleRad = 35 * kPi / 180;
  lens.aberrations.a2A = 2000, lens.aberrations.a2AngleRad = -20 * kPi / 180;
  lens.aberrations.b2A = 3000, lens.aberrations.b2AngleRad = 75 * kPi / 180;
  for (const Case& c : cases) {
    TCrossTransmissionCurve curve;
    ASSERT_TRUE(ComputeCrossTransmission(lens, c.cell, Beam(c.cell, c.h1, c.k1), Beam(c.cell, c.h2, c.k2), -2000,
                                         -2500, 100, curve));
    ASSERT_EQ(curve.values.size(), 100u);
    for (std::size_t i = 0; i < 100; i += 9)
      EXPECT_NEAR(curve.values[i], Reference(lens, c.cell, c.h1, c.k1, c.h2, c.k2, curve.focus[i]), 2e-5)
          << c.h1 << c.k1 << "/" << c.h2 << c.k2 << " at " << curve.focus[i];
  }
}

TEST(CrossTransmission, AzimuthsFollowTheCellNotTheIndices) {
  const TPlaneReciprocalCell hexagonal{0.25f, 0.25f, 0.5f};  // γ* = 60°
  // From a (the image's x axis): a* lies 30° from a on the hexagonal cell (γ = 120°), b* at 90°.
  EXPECT_NEAR(PlaneAzimuth(hexagonal, 1, 0) * 180 / kPi, 30.0, 1e-4);
  EXPECT_NEAR(PlaneAzimuth(hexagonal, 0, 1) * 180 / kPi, 90.0, 1e-4);
  EXPECT_NEAR(PlaneAzimuth(hexagonal, 1, 1) * 180 / kPi, 60.0, 1e-4);
  EXPECT_NEAR(PlaneAzimuth(hexagonal, -1, 0) * 180 / kPi, -150.0, 1e-4);
  // Two-fold astigmatism alone on a hexagonal cell: (1,0) and (0,1) have the same length, so the
  // phase difference is the astigmatism's alone: (π/2) λ A1 q² (cos 2(30° − φ) − cos 2(90° − φ)).
  TLensValues lens = Lens300();
  lens.spread = 0, lens.convergenceRad = 0, lens.aberrations.csA = 0;
  lens.aberrations.a1A = 500, lens.aberrations.a1AngleRad = 0;
  TCrossTransmissionCurve curve;
  ASSERT_TRUE(ComputeCrossTransmission(lens, hexagonal, Beam(hexagonal, 1, 0), Beam(hexagonal, 0, 1), -100, 100, 4,
                                       curve));
  const double phase = 0.5 * kPi * lens.wavelength * 500 * 0.0625 * (1.0 - std::cos(2 * kPi / 3));
  for (float v : curve.values) EXPECT_NEAR(v, std::cos(phase), 1e-5);
}

TEST(CrossTransmission, EqualBeamsAreUndampedAndUnshifted) {
  const TPlaneReciprocalCell cell{0.25f, 0.25f, 0.0f};
  TCrossTransmissionCurve curve;
  ASSERT_TRUE(ComputeCrossTransmission(Lens300(), cell, Beam(cell, 2, 0), Beam(cell, 2, 0), -3000, 1000, 50, curve));
  for (float v : curve.values) EXPECT_NEAR(v, 1.0f, 1e-6);
}

TEST(CrossTransmission, WithoutDampingTheCurveIsTheCosineOfThePhaseDifference) {
  TLensValues lens = Lens300();
  lens.spread = 0, lens.convergenceRad = 0;
  const TPlaneReciprocalCell cell{0.25f, 0.25f, 0.0f};
  TCrossTransmissionCurve curve;
  ASSERT_TRUE(ComputeCrossTransmission(lens, cell, Beam(cell, 2, 0), Beam(cell, 1, 1), -2000, -2500, 20, curve));
  const double l = lens.wavelength, q1 = 0.25, q2 = 0.125;  // q²
  for (std::size_t i = 0; i < curve.values.size(); ++i) {
    const double f = curve.focus[i];
    const double phase = kPi * l * f * (q1 - q2) + 0.5 * kPi * lens.aberrations.csA * l * l * l * (q1 * q1 - q2 * q2);
    EXPECT_NEAR(curve.values[i], std::cos(phase), 1e-5);
  }
}

TEST(CrossTransmission, FocusRunsUpwardFromTheSmallerEndWhateverTheOrder) {
  const TPlaneReciprocalCell cell;
  TCrossTransmissionCurve a, b;
  ASSERT_TRUE(ComputeCrossTransmission(Lens300(), cell, {0.5f, 1, 0}, {0.3f, 0, 1}, -2000, -2500, 250, a));
  ASSERT_TRUE(ComputeCrossTransmission(Lens300(), cell, {0.5f, 1, 0}, {0.3f, 0, 1}, -2500, -2000, 250, b));
  EXPECT_FLOAT_EQ(a.focus.front(), -2500);
  EXPECT_FLOAT_EQ(a.focus.back(), -2002);
  EXPECT_EQ(a.values, b.values);
  // Equal ends leave no range to plot.
  EXPECT_FALSE(ComputeCrossTransmission(Lens300(), cell, {0.5f, 1, 0}, {0.3f, 0, 1}, -2000, -2000, 250, a));
  EXPECT_TRUE(a.values.empty());
}

TEST(CrossTransmission, AxisLimitIsAPowerOfTen) {
  struct Case {
    std::vector<float> values;
    float limit;
  };
  const Case cases[] = {{{0.2f, -1.0f}, 10}, {{0.5f, -0.1f}, 1}, {{0.05f}, 0.1f}, {{0, 0}, 1}, {{}, 1}};
  for (const Case& c : cases) EXPECT_FLOAT_EQ(CrossTransmissionAxisLimit(c.values), c.limit);
}
