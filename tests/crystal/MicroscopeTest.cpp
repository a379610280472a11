// Electron wavelength and interaction constant against the relativistic formulas evaluated
// with the CODATA 2018 constants; voltage refusal.

#include "crystal/TMicroscope.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

// SI units throughout; the helpers below convert to Å only in their last factor.
constexpr double kPlanck = 6.62607015e-34;
constexpr double kElectronMass = 9.1093837015e-31;
constexpr double kCharge = 1.602176634e-19;
constexpr double kLight = 299792458.0;

// Takes kilovolts. The bracket is the relativistic correction to the accelerating energy in
// joules, and 1e10 turns metres into Å: 300 kV gives about 0.0197.
double CodataWavelengthA(double kV) {
  const double eV = kCharge * kV * 1000.0;
  return kPlanck / std::sqrt(2.0 * kElectronMass * eV * (1.0 + eV / (2.0 * kElectronMass * kLight * kLight))) * 1e10;
}

// Evaluates 2π·m·e·λ/h² with the relativistic mass. The wavelength goes back to metres first, and
// the closing 1e-10 turns per volt-metre into per volt-Å.
double CodataSigmaPerVoltA(double kV) {
  const double eV = kCharge * kV * 1000.0;
  const double mass = kElectronMass * (1.0 + eV / (kElectronMass * kLight * kLight));
  const double lambda = CodataWavelengthA(kV) * 1e-10;
  return 2.0 * std::numbers::pi * mass * kCharge * lambda / (kPlanck * kPlanck) * 1e-10;
}

TEST(Microscope, WavelengthAndSigmaFollowCodataFrom100To400kV) {
  for (double kV : {100.0, 120.0, 200.0, 300.0, 400.0}) {
    TMicroscope m;
    ASSERT_TRUE(m.SetVoltage(static_cast<float>(kV)));
    // Dividing makes the tolerance relative; an absolute 2e-4 would be almost a third of the
    // interaction constant at 300 kV.
    EXPECT_NEAR(m.mWavelength / CodataWavelengthA(kV), 1.0, 2e-4) << kV;
    EXPECT_NEAR(m.mInteractionConstant / CodataSigmaPerVoltA(kV), 1.0, 2e-4) << kV;
  }
}

TEST(Microscope, PublishedWavelengthsAt200And300kV) {
  TMicroscope m;
  EXPECT_NEAR(m.mWavelength, 0.019687, 2e-6);  // default 300 kV
  ASSERT_TRUE(m.SetVoltage(200));
  EXPECT_NEAR(m.mWavelength, 0.025079, 2e-6);
  ASSERT_TRUE(m.SetVoltage(300));
  EXPECT_NEAR(m.mWavelength, 0.019687, 2e-6);
  EXPECT_NEAR(m.mInteractionConstant, 0.00065272185, 1e-9);
}

TEST(Microscope, NonPositiveOrNonFiniteVoltageIsRefusedAndOldValuesKept) {
  TMicroscope m;
  // Differs from the default 300 kV, so a refusal that fell back to the default would show.
  ASSERT_TRUE(m.SetVoltage(200));
  const float lambda = m.mWavelength, sigma = m.mInteractionConstant;
  // NaN fails every ordered comparison and infinity is positive, so a plain "kV <= 0" check would
  // let both through.
  for (float bad : {0.0f, -300.0f, NAN, INFINITY}) {
    EXPECT_FALSE(m.SetVoltage(bad));
    EXPECT_EQ(m.mVoltage, 200.0f);
    EXPECT_EQ(m.mWavelength, lambda);
    EXPECT_EQ(m.mInteractionConstant, sigma);
  }
}

}  // namespace
