// Electron wavelength and interaction constant against the relativistic formulas evaluated
// with the CODATA 2018 constants; voltage refusal.

#include "specimen/TMicroscope.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include "app/UserMessages.h"
#include "specimen/SpecimenUserHooks.h"
#include "specimen/TQuorvalisDataRec.h"
#include "tests/support/TestSupport.h"

namespace {

// SI units throughout, so lengths come out in metres and the functions below scale them to Å.
constexpr double kPlanck = 6.62607015e-34;
constexpr double kElectronMass = 9.1093837015e-31;
constexpr double kCharge = 1.602176634e-19;
constexpr double kLight = 299792458.0;

// λ = h / sqrt(2 m eV (1 + eV / 2mc²)), with the factor 1e10 turning metres into Å. At 300 kV the
// bracket is about 1 + 300 / 1022 = 1.294, and the result is 0.019687 Å.
double CodataWavelengthA(double kV) {
  const double eV = kCharge * kV * 1000.0;
  return kPlanck / std::sqrt(2.0 * kElectronMass * eV * (1.0 + eV / (2.0 * kElectronMass * kLight * kLight))) * 1e10;
}

// σ = 2π m e λ / h² with the relativistic mass, about 1.587 times the rest mass at 300 kV. The
// wavelength goes back to metres first; the last 1e-10 turns 1/(V m) into 1/(V Å), giving 6.526e-4
// at 300 kV.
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
    // Both are stored as float.
    EXPECT_NEAR(m.mWavelength / CodataWavelengthA(kV), 1.0, 2e-7) << kV;
    EXPECT_NEAR(m.mInteractionConstant / CodataSigmaPerVoltA(kV), 1.0, 2e-7) << kV;
  }
}

TEST(Microscope, PublishedWavelengthsAt200And300kV) {
  TMicroscope m;
  EXPECT_NEAR(m.mWavelength, 0.019687, 2e-6);  // default 300 kV
  ASSERT_TRUE(m.SetVoltage(200));
  EXPECT_NEAR(m.mWavelength, 0.025079, 2e-6);
  ASSERT_TRUE(m.SetVoltage(300));
  EXPECT_NEAR(m.mWavelength, 0.019687, 2e-6);
  EXPECT_NEAR(m.mInteractionConstant, 6.526e-4, 0.0005e-4);
  // The default microscope is that of 300 kV.
  EXPECT_EQ(TMicroscope().mWavelength, m.mWavelength);
  // Exact equality after the detour through 200 kV: the constants must depend on the present
  // voltage alone, not on those set before.
  EXPECT_EQ(TMicroscope().mInteractionConstant, m.mInteractionConstant);
}

TEST(Microscope, NonPositiveOrNonFiniteVoltageIsRefusedAndOldValuesKept) {
  TMicroscope m;
  // A voltage other than the default, so that falling back to 300 kV on refusal would not pass for
  // keeping the old values.
  ASSERT_TRUE(m.SetVoltage(200));
  const float lambda = m.mWavelength, sigma = m.mInteractionConstant;
  // NaN compares false with everything and infinity is greater than zero, so a plain "not above
  // zero" test would let both through.
  for (float bad : {0.0f, -300.0f, NAN, INFINITY}) {
    EXPECT_FALSE(m.SetVoltage(bad));
    EXPECT_EQ(m.mVoltage, 200.0f);
    EXPECT_EQ(m.mWavelength, lambda);
    EXPECT_EQ(m.mInteractionConstant, sigma);
  }
}

// Stands in for the user while it lives: it answers the lens intensity dialog with a preset value
// and records messages and calculation state masks. The installed hooks hold this object's address
// and messages refers to its own member, so it must stay where it was built and not be copied.
struct TMicroscopeHookCapture {
  qrvs::test_support::CapturedMessages captured;
  std::vector<std::string>& messages = captured.messages;
  std::vector<std::uint16_t> masks;
  std::optional<float> answer;
  TSpecimenUserHooks previousHooks;
  TMicroscopeHookCapture() {
    TSpecimenUserHooks hooks;
    hooks.editLensIntensity = [this](float) { return answer; };
    hooks.maskCalculationState = [this](std::uint16_t mask) { masks.push_back(mask); };
    previousHooks = InstallSpecimenUserHooks(hooks);
  }
  // The body runs before the members are destroyed, so the hooks pointing at answer and masks are
  // replaced while both still exist.
  ~TMicroscopeHookCapture() { InstallSpecimenUserHooks(previousHooks); }
};

TEST(Microscope, DefaultsAndUserListEntries) {
  const TMicroscope m;
  EXPECT_EQ(m.mCsA, 6.0e6f);
  EXPECT_EQ(m.mFocusSpread, 20.0f);
  EXPECT_EQ(m.mConvergenceRad, 0.00015f);
  EXPECT_EQ(m.mAperture, 1.5f);
  EXPECT_EQ(m.mFocus, -600.0f);
  EXPECT_EQ(m.mFocusEnd, -600.0f);
  EXPECT_EQ(m.mLensIntensity, 8.0f);
  EXPECT_EQ(m.mPhasePlate, nullptr);

  // The list gives Cs in mm and convergence in mrad, the microscope keeps Å and rad: 1.2 mm
  // becomes 1.2e7 Å and 0.5 mrad becomes 0.0005. This route also sets the aperture to 0.7 instead
  // of the default 1.5.
  const TMicroscope fromList(TMicroscopeListValues{"JEM", 0, 1.2f, 40, 0.5f});
  EXPECT_EQ(fromList.mVoltage, 400.0f);  // 0 in the list means 400 kV
  EXPECT_NEAR(fromList.mWavelength, 0.0164386, 1e-6);
  EXPECT_EQ(fromList.mAperture, 0.7f);
  EXPECT_EQ(fromList.mCsA, 1.2e7f);
  EXPECT_EQ(fromList.mConvergenceRad, 0.0005f);
  EXPECT_EQ(fromList.mName, "JEM");
}

TEST(Microscope, RecordConvertsUnitsAndBuildsThePhasePlateItDescribes) {
  TMicroscopeHookCapture capture;
  TQuorvalisDataRec record;
  record.mVoltage = 200;
  record.mCsMm = 1.0f;
  record.mCs5Mm = 2.0f;
  record.mConvergenceMrad = 0.3f;
  record.mOpticAxisH = 1.5f;
  record.mOpticAxisK = -2;
  const TMicroscope plain(record);
  EXPECT_NEAR(plain.mWavelength, 0.0250793, 1e-6);
  EXPECT_EQ(plain.mCsA, 1.0e7f);
  EXPECT_EQ(plain.mCs5A, 2.0e7f);
  EXPECT_FLOAT_EQ(plain.mConvergenceRad, 0.0003f);
  EXPECT_EQ(plain.mOpticAxis, TVector(1.5f, -2, 0, 0));
  EXPECT_EQ(plain.mPhasePlate, nullptr);  // equal radii and no shift

  struct Case {
    float shift, inner, outer;
    bool plate;
  };
  // The cases turn on the inner radius first: at 0 there is no plate, even with a shift and
  // unequal radii. With a positive inner radius, either a phase shift or a difference between the
  // radii is enough.
  for (const Case c : {Case{0.5f, 0, 0.01f, false}, {0, 0.005f, 0.005f, false}, {0.5f, 0.005f, 0.005f, true},
                       {0, 0.005f, 0.02f, true}}) {
    record.mPhaseShift = c.shift;
    record.mPhasePlateInnerRadius = c.inner;
    record.mPhasePlateOuterRadius = c.outer;
    record.mPhasePlateArmCount = 2;
    record.mPhasePlateArmAngles = {10, 20, 30, 40};
    record.mPhasePlateActive = 0;
    const TMicroscope m(record);
    ASSERT_EQ(m.mPhasePlate != nullptr, c.plate) << c.shift << " " << c.inner << " " << c.outer;
    EXPECT_EQ(m.mPhaseShift, c.shift);
    if (!c.plate) continue;
    EXPECT_EQ(m.mPhasePlate->mArms[0].mAngle, 10.0f);
    // A plate of two arms starts with 0 and 90 degrees, so 20 here shows that the record's angle
    // replaced the plate's own.
    EXPECT_EQ(m.mPhasePlate->mArms[1].mAngle, 20.0f);
    EXPECT_EQ(m.mPhasePlate->mArms[2].mAngle, 0.0f);  // beyond the arm count: the plate's own
    EXPECT_FALSE(m.mPhasePlate->mActive);
  }

  // A record voltage of zero is refused; the microscope stays at 300 kV.
  record.mVoltage = 0;
  // Zero means 400 kV only in a list entry; in a record it is refused with a message. The single
  // message counted below also shows that the earlier records raised none.
  const TMicroscope refused(record);
  EXPECT_EQ(refused.mVoltage, 300.0f);
  EXPECT_EQ(refused.mWavelength, TMicroscope().mWavelength);
  EXPECT_EQ(capture.messages.size(), 1u);
}

TEST(PhasePlate, ArmAnglesByCountAndDeepCopies) {
  struct Case {
    short arms;
    float angles[4];
  };
  // Three and four arms divide the full circle evenly, but two stand at 90 degrees, not 180. Other
  // counts, 5 included, leave all angles at zero, and the width is set on all four entries
  // whatever the count.
  for (const Case c : {Case{0, {0, 0, 0, 0}}, {1, {0, 0, 0, 0}}, {2, {0, 90, 0, 0}}, {3, {0, 120, 240, 0}},
                       {4, {0, 90, 180, 270}}, {5, {0, 0, 0, 0}}}) {
    const TPhasePlate plate(0.5f, 0.01f, 0.02f, c.arms, 0.003f);
    EXPECT_TRUE(plate.mActive);
    for (int k = 0; k < 4; ++k) {
      EXPECT_EQ(plate.mArms[k].mAngle, c.angles[k]) << c.arms << " arm " << k;
      EXPECT_EQ(plate.mArms[k].mWidth, 0.003f);
    }
  }
  TMicroscope source;
  source.mPhasePlate = std::make_unique<TPhasePlate>(0.5f, 0.01f, 0.02f, 3, 0.003f);
  TMicroscope copy(source);
  TMicroscope assigned;
  assigned = source;
  ASSERT_NE(copy.mPhasePlate, nullptr);
  ASSERT_NE(assigned.mPhasePlate, nullptr);
  EXPECT_NE(copy.mPhasePlate.get(), source.mPhasePlate.get());
  // Each copy changes a different arm, so a plate shared with the source by either copying or
  // assigning would show up in the source's angles.
  copy.mPhasePlate->mArms[1].mAngle = 45;
  assigned.mPhasePlate->mArms[2].mAngle = 7;
  EXPECT_EQ(source.mPhasePlate->mArms[1].mAngle, 120.0f);
  EXPECT_EQ(source.mPhasePlate->mArms[2].mAngle, 240.0f);
  source.mPhasePlate.reset();
  EXPECT_EQ(copy.mPhasePlate->mArms[2].mAngle, 240.0f);
  // Assigning from a microscope without a plate must also drop the plate the target already holds.
  assigned = source;
  EXPECT_EQ(assigned.mPhasePlate, nullptr);
  EXPECT_EQ(copy.GetCommanders(), nullptr);
}

TEST(Microscope, LensIntensityCommand) {
  TMicroscopeHookCapture capture;
  TMicroscope m;
  bool enabled = false, checked = false;
  EXPECT_TRUE(m.GetCommandStatus(TMicroscope::kLensIntensityCommand, &enabled, &checked));
  EXPECT_TRUE(enabled);
  // Cleared because the first query set it; an unknown command must return false and leave the
  // flag untouched.
  enabled = false;
  EXPECT_FALSE(m.GetCommandStatus(1234, &enabled, &checked));
  EXPECT_FALSE(enabled);

  struct Case {
    std::optional<float> answer;  // nothing: Cancel
    float after;
    std::size_t masks;
  };
  // The cases run in order on one microscope, so values and mask counts carry over. Cancel and an
  // unchanged 8 mask nothing, 0.05 and 17 keep the earlier 10.5, and 0.1 and 16 are accepted, so
  // the range includes both ends.
  for (const Case c : {Case{std::nullopt, 8, 0}, {8.0f, 8, 0}, {10.5f, 10.5f, 1}, {0.05f, 10.5f, 1}, {17, 10.5f, 1},
                       {0.1f, 0.1f, 2}, {16, 16, 3}}) {
    capture.answer = c.answer;
    bool handled = false;
    m.DoCommand(TMicroscope::kLensIntensityLegacyCommand, &handled);
    // Handled means that the command was recognised, so it is true even when the user cancels or
    // the value is refused.
    EXPECT_TRUE(handled);
    EXPECT_EQ(m.mLensIntensity, c.after);
    ASSERT_EQ(capture.masks.size(), c.masks);
  }
  // 0xffe7 has every bit set except 3 and 4 (0xffff - 0x18).
  for (std::uint16_t mask : capture.masks) EXPECT_EQ(mask, 0xffe7);
  EXPECT_EQ(capture.messages.size(), 2u);  // 0.05 and 17 refused
  bool handled = false;
  m.DoCommand(1234, &handled);
  EXPECT_FALSE(handled);
}

TEST(DataRecord, DefaultsAndTheFirstUserMicroscope) {
  const TQuorvalisDataRec record;
  EXPECT_EQ(record.mTitle, "Quorvalis Structure File");
  EXPECT_EQ(record.mStructure.spaceGroup, 1);
  EXPECT_EQ(record.mStructure.a, 4.0f);
  ASSERT_EQ(record.mStructure.atoms.size(), 1u);
  EXPECT_EQ(record.mStructure.atoms[0].atomicNumber, 29);
  EXPECT_EQ(record.mStructure.atoms[0].debyeWaller, 0.5f);
  EXPECT_EQ(record.mStructure.numBasisAtoms, 1);
  EXPECT_EQ(record.mZoneAxis3, TVector(0, 0, 1, 0));
  EXPECT_EQ(record.mThicknessStart, 100.0f);
  EXPECT_EQ(record.mFocus, -600.0f);
  EXPECT_EQ(record.mCalculationState, 1);
  EXPECT_EQ(record.mBoundsSize, (std::array<float, 3>{4, 4, 4}));
  EXPECT_EQ(record.mMonoLayerBounds.m[2][2], 0.5f);
  EXPECT_EQ(record.mMonoLayerBounds.m[3][3], 0.0f);
  EXPECT_TRUE(record.mStoredH.empty());
  EXPECT_EQ(TQuorvalisDataRec(true).mCalculationState, 3);

  const TMicroscopeListValues first{"CM30", 300, 1.1f, 35, 0.2f};
  // The record takes the list's numbers in their own units, mm and mrad; the conversion happens
  // when a microscope is built from it, where 1.1 mm becomes 1.1e7 Å.
  const TQuorvalisDataRec withList(false, &first);
  EXPECT_EQ(withList.mMicroscopeName, "CM30");
  EXPECT_EQ(withList.mCsMm, 1.1f);
  EXPECT_EQ(withList.mFocusSpread, 35.0f);
  EXPECT_EQ(withList.mConvergenceMrad, 0.2f);
  const TMicroscope m(withList);
  EXPECT_EQ(m.mCsA, 1.1e7f);
  EXPECT_EQ(m.mAperture, 1.5f);  // the record's aperture, not the list's 0.7
}

}  // namespace
