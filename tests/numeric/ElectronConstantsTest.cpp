// The beam electron's constants and functions against the closed forms evaluated with the CODATA
// 2018 values written out here, and against published tables.

#include "numeric/ElectronConstants.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

// h [J s], e [C], c [m/s], m0 [kg].
constexpr double kH = 6.62607015e-34, kE = 1.602176634e-19, kC = 299792458.0, kM0 = 9.1093837015e-31;

// λ = h / √(2 m0 eU (1 + eU / (2 m0 c²))) [Å].
double ClosedFormWavelength(double kilovolts) {
  const double eU = kE * 1000 * kilovolts;  // [J]
  return kH / std::sqrt(2 * kM0 * eU * (1 + eU / (2 * kM0 * kC * kC))) * 1e10;
}

// σ = 2π m e λ / h², m = m0 + eU/c² [1/(V Å)].
double ClosedFormSigma(double kilovolts) {
  const double m = kM0 + kE * 1000 * kilovolts / (kC * kC);
  return 2 * std::numbers::pi * m * kE * ClosedFormWavelength(kilovolts) * 1e-10 / (kH * kH) * 1e-10;
}

TEST(ElectronConstants, RestEnergyAndComptonWavelengthAreCodata) {
  EXPECT_NEAR(kElectronRestEnergyKeV, 510.99895000, 2e-7);
  EXPECT_NEAR(kComptonWavelengthAngstrom, 0.0242631023867, 1e-12);  // ± 7e-13 in the table
  EXPECT_NEAR(kPlanckTimesLightEVAngstrom, 12398.419843320, 1e-8);
}

TEST(ElectronConstants, FollowTheRelativisticFormulas) {
  for (const double kV : {1.0, 60.0, 100.0, 200.0, 300.0, 1000.0, 3000.0}) {
    SCOPED_TRACE(kV);
    EXPECT_NEAR(ElectronWavelength(kV) / ClosedFormWavelength(kV), 1, 1e-13);
    EXPECT_NEAR(InteractionConstant(ElectronWavelength(kV)) / ClosedFormSigma(kV), 1, 1e-13);
    EXPECT_NEAR(RelativisticGamma(kV), 1 + kE * 1000 * kV / (kM0 * kC * kC), 1e-13);
  }
}

TEST(ElectronConstants, PublishedWavelengthsInteractionConstantsAndGammas) {
  // Tables of electron microscopy, to the digits they give: λ [Å], σ [1/(V Å)], γ.
  struct Row { double kV, lambda, lambdaStep, sigma, gamma; };
  const Row rows[] = {
      {100, 0.03701, 1e-5, 9.244e-4, 1.1957},
      {200, 0.02508, 1e-5, 7.288e-4, 1.3914},
      {300, 0.01969, 1e-5, 6.526e-4, 1.5871},
      {400, 0.01644, 1e-5, 6.121e-4, 1.7828},
      {1000, 0.008719, 1e-6, 5.385e-4, 2.9570},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.kV);
    EXPECT_NEAR(ElectronWavelength(r.kV), r.lambda, r.lambdaStep / 2);
    EXPECT_NEAR(InteractionConstant(ElectronWavelength(r.kV)), r.sigma, 0.0005e-4);
    EXPECT_NEAR(RelativisticGamma(r.kV), r.gamma, 0.00005);
  }
}

}  // namespace
