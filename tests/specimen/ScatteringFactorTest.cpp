// Electron scattering factors of the bundled fits: published values, the Mott route from the
// independent five-Gaussian X-ray fits, the small-s limit, thermal damping, the table lookup
// and refusal of unknown types. s = |g|/2 in 1/A; factors in A.

#include "specimen/ScatteringFactors.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

#include "app/UserMessages.h"
#include "numeric/ElectronConstants.h"
#include "tests/support/TestSupport.h"

namespace {

TScatteringParameters Loaded(bool electron, bool five, const std::vector<TAtomTypeKey>& types) {
  TScatteringParameters p;
  p.useElectronFits = electron;
  p.useFiveParameterTable = five;
  EXPECT_TRUE(p.LoadScatteringFactors(types));
  return p;
}

double At(const TScatteringParameters& p, short type, double s, float thermal = 0) {
  return p.ScatteringFactor(static_cast<float>(4 * s * s), type, 0, thermal);
}

const std::vector<TAtomTypeKey> kTypes = {{"C", 6}, {"Si", 14}, {"Cu", 29}, {"Au", 79}};

TEST(ScatteringFactor, SiliconMatchesPublishedElectronFactors) {
  // f_e(Si) at s = 0 and s = 0.5 1/A from the published parameterisation: 5.814 and 0.742 A.
  for (bool electron : {true, false}) {
    const auto p = Loaded(electron, true, {{"Si", 14}});
    EXPECT_NEAR(At(p, 1, 0.5) / 0.742, 1.0, 0.02) << electron;
    if (electron) {
      EXPECT_NEAR(At(p, 1, 0.0) / 5.814, 1.0, 0.02);
    }
  }
}

TEST(ScatteringFactor, ElectronFitsAgreeWithMottFormulaOfIndependentXRayFits) {
  const auto electron = Loaded(true, true, kTypes);
  const auto mott = Loaded(false, true, kTypes);
  for (short t = 1; t <= 4; ++t) {
    for (double s = 0.1; s <= 1.0001; s += 0.05)
      EXPECT_NEAR(At(mott, t, s) / At(electron, t, s), 1.0, 0.03) << kTypes[t - 1].symbol << " s=" << s;
    EXPECT_NEAR(At(mott, t, 0) / At(electron, t, 0), 1.0, 0.07) << kTypes[t - 1].symbol;
  }
}

TEST(ScatteringFactor, MottRouteIsContinuousAtZeroAndEqualsSumOfAB) {
  const auto five = Loaded(false, true, kTypes);
  const auto four = Loaded(false, false, kTypes);
  for (const auto* p : {&five, &four}) {
    for (short t = 1; t <= 4; ++t) {
      const XRayFitRecord& x = p->xrayFits[t - 1];
      const int n = p->useFiveParameterTable ? 5 : 4;
      double sumAB = 0;
      for (int i = 0; i < n; ++i) sumAB += double(x.a[i]) * x.b[i];
      const double f0 = p->ScatteringFactor(0, t, kTypes[t - 1].z, 0);
      EXPECT_NEAR(f0, 0.023934 * sumAB, 1e-5 * f0);
      EXPECT_NEAR(p->ScatteringFactor(1e-8f, t, kTypes[t - 1].z, 0) / f0, 1.0, 1e-4) << kTypes[t - 1].symbol;
    }
  }
  // Carbon's forward value by the five-Gaussian route: 118.06 V A^2 / 47.874 V A.
  EXPECT_NEAR(five.ScatteringFactor(0, 1, 6, 0) * 47.874, 118.06, 0.05);
}

TEST(ScatteringFactor, SmallSDoesNotAmplifyTheFitsForwardError) {
  // Heavy atoms have fits whose f(0) differs from Z; dividing Z - f by s^2 would blow that up.
  const auto p = Loaded(false, false, {{"Tl", 81}, {"Au", 79}});
  for (short t = 1; t <= 2; ++t) {
    const double f0 = p.ScatteringFactor(0, t, 0, 0);
    const double small = p.ScatteringFactor(4 * 0.01f * 0.01f, t, t == 1 ? 81 : 79, 0);
    EXPECT_NEAR(small / f0, 1.0, 0.01);
  }
}

TEST(ScatteringFactor, ThermalDampingIsExpMinusBsSquared) {
  for (bool electron : {true, false}) {
    const auto p = Loaded(electron, true, kTypes);
    for (double g : {0.5, 1.0, 2.0}) {
      const float g2 = static_cast<float>(g * g);
      const double ratio = p.ScatteringFactor(g2, 2, 14, 0.5f) / p.ScatteringFactor(g2, 2, 14, 0.0f);
      EXPECT_NEAR(ratio, std::exp(-0.5 * g * g / 4), 1e-6);
    }
  }
}

TEST(ScatteringFactor, FiveGaussianLookupByKeyCaseAndIon) {
  float a[5], b[5], c;
  float a2[5], b2[5], c2;
  ASSERT_TRUE(Load5PameterScatteringFactors(a, b, c, "fe"));
  ASSERT_TRUE(Load5PameterScatteringFactors(a2, b2, c2, "FE"));
  EXPECT_EQ(a[0], a2[0]);
  EXPECT_NEAR(a[0], 12.311098f, 1e-6);
  ASSERT_TRUE(Load5PameterScatteringFactors(a, b, c, "Fe3+"));
  EXPECT_NE(a[0], a2[0]);
  ASSERT_TRUE(Load5PameterScatteringFactors(a, b, c, "O2-"));
  EXPECT_NEAR(a[0], 3.990247f, 1e-6);
  // An ion the table lacks takes its neutral element's row.
  ASSERT_TRUE(Load5PameterScatteringFactors(a, b, c, "Fe5+"));
  EXPECT_EQ(a[0], a2[0]);
  EXPECT_FALSE(Load5PameterScatteringFactors(a, b, c, "Xx"));
  EXPECT_FALSE(Load5PameterScatteringFactors(a, b, c, ""));
}

TEST(ScatteringFactor, UnknownTypesAreRefusedByNameAndEntriesKept) {
  qrvs::test_support::CapturedMessages captured;
  TScatteringParameters p = Loaded(true, true, kTypes);
  ASSERT_EQ(p.electronFits.size(), 4u);
  EXPECT_FALSE(p.LoadScatteringFactors({{"C", 6}, {"Es", 99}}));
  ASSERT_FALSE(captured.messages.empty());
  EXPECT_NE(captured.messages.back().find("Es"), std::string::npos);
  EXPECT_EQ(p.electronFits.size(), 4u);
  p.useElectronFits = false;
  EXPECT_FALSE(p.LoadScatteringFactors({{"Qq", 0}}));
  EXPECT_NE(captured.messages.back().find("Qq"), std::string::npos);
  EXPECT_EQ(p.ScatteringFactor(1, 7, 6, 0), 0.0f);
}

TEST(LenzAbsorption, CrossSectionIsTheIntegralOfTheDifferentialOne) {
  // sigma = integral of 2 pi theta |f(theta)|^2 over the scattering angle, f in A from the
  // differential amplitude at x = theta / lambda.
  for (const auto& [z, kV] : {std::pair<short, float>{6, 100}, {14, 300}, {79, 200}}) {
    const float lambda = static_cast<float>(ElectronWavelength(kV));
    double integral = 0;
    const double step = 1e-7;
    for (double theta = step / 2; theta < 0.5; theta += step * (1 + theta / 1e-5)) {
      const double width = step * (1 + theta / 1e-5);
      const double f = InelasticAbsorptionLenzModel(static_cast<float>(theta / lambda), z, 0, kV, lambda);
      integral += 2 * std::numbers::pi * theta * f * f * width;
    }
    EXPECT_NEAR(integral / InelasticCrossSectionLenzModel(z, kV), 1.0, 0.01) << z << " " << kV;
  }
}

TEST(LenzAbsorption, SiliconMeanFreePathIsOfTheMeasuredSize) {
  // Silicon, 8 atoms in 5.431^3 A^3: measured inelastic mean free paths are about 120 nm at
  // 100 kV and 170 nm at 300 kV; the Lenz model is good to a few tens of percent.
  const double n = 8 / std::pow(5.431, 3);
  const double at100 = 1 / (n * InelasticCrossSectionLenzModel(14, 100)) / 10;  // nm
  const double at300 = 1 / (n * InelasticCrossSectionLenzModel(14, 300)) / 10;
  EXPECT_GT(at100, 80);
  EXPECT_LT(at100, 180);
  EXPECT_GT(at300, 120);
  EXPECT_LT(at300, 260);
  // The absorptive forward amplitude gives back the same attenuation through the potential:
  // 2 sigma_int V_i = n sigma with V_i = 47.874 n f and sigma_int of the microscope.
  const float lambda = 0.019687f;
  const double sigmaInt = 0.00065272185;
  const double vi = 47.874 * n * InelasticAbsorptionAmplitude(14, 300, lambda);
  EXPECT_NEAR(2 * sigmaInt * vi / (n * InelasticCrossSectionLenzModel(14, 300)), 1.0, 2e-3);
}

TEST(LenzAbsorption, ThermalArgumentIsNotReadAndAmplitudeFallsWithAngle) {
  const double a = InelasticAbsorptionLenzModel(0.1f, 14, 0, 300, 0.019687f);
  EXPECT_EQ(a, InelasticAbsorptionLenzModel(0.1f, 14, 2.5f, 300, 0.019687f));
  EXPECT_GT(a, 0);
  EXPECT_LT(InelasticAbsorptionLenzModel(1.0f, 14, 0, 300, 0.019687f), a);
}

}  // namespace
