/*
 * Builds microscopes from a list entry or a parameter record, keeps wavelength and interaction
 * constant in step with the voltage, and hands the aberrations on in radians. The two converting
 * constructors and SetVoltage put the voltage through the same test and then run Update. The
 * fields are public, so code that writes mVoltage directly has to call Update itself. One static
 * pointer, shared by InstallCurrentMicroscope and CurrentMicroscope, names the microscope in use.
 */
#include "specimen/TMicroscope.h"
#include "numeric/ElectronConstants.h"
#include "specimen/Aberrations.h"

#include <cmath>
#include <cstdio>

#include "app/UserMessages.h"
#include "specimen/SpecimenUserHooks.h"
#include "specimen/TQuorvalisDataRec.h"
#include "platform/NumberText.h"

namespace {

// NaN already fails the comparison with 0; the finiteness test is there for infinity, which passes
// it.
bool UsableMicroscopeVoltage(float kilovolts) { return kilovolts > 0 && std::isfinite(kilovolts); }

void RefuseMicroscopeVoltage(float kilovolts) {
  char text[160];
  platform::FormatInto(text, sizeof text,
                       "Improper Value for the accelerating voltage (%g kV): it must be a positive number of kV.",
                       static_cast<double>(kilovolts));
  PutMessage(text);
}

}  // namespace

TMicroscope::TMicroscope() = default;

// A millimetre is 1.0e7 Å, so a Cs of 0.6 mm is stored as 6.0e6 Å, and a convergence of 0.15 mrad
// becomes 1.5e-4 rad.
TMicroscope::TMicroscope(const TMicroscopeListValues& entry)
    : mName(entry.mName),
      mVoltage(entry.mVoltage == 0 ? 400.0f : entry.mVoltage),
      mFocusSpread(entry.mFocusSpread),
      mCsA(entry.mCsMm * 1.0e7f),
      mConvergenceRad(static_cast<float>(static_cast<double>(entry.mConvergenceMrad) * 0.001)),
      mAperture(0.7f) {
  // A zero has become 400 by now, so what is refused here is a negative, infinite or NaN voltage.
  if (!UsableMicroscopeVoltage(mVoltage)) {
    RefuseMicroscopeVoltage(mVoltage);
    mVoltage = 300;
  }
  Update();
}

TMicroscope::TMicroscope(const TQuorvalisDataRec& r)
    : mName(r.mMicroscopeName),
      mFocusSpread(r.mFocusSpread),
      mAstigmatism2(r.mAstigmatism2),
      mAstigmatism2Angle(r.mAstigmatism2Angle),
      mComa(r.mComa),
      mComaAngle(r.mComaAngle),
      mAstigmatism3(r.mAstigmatism3),
      mAstigmatism3Angle(r.mAstigmatism3Angle),
      mCsA(r.mCsMm * 1.0e7f),
      mOtherAberration(r.mOtherAberration),
      mOtherAberrationAngle(r.mOtherAberrationAngle),
      mCs5A(r.mCs5Mm * 1.0e7f),
      mConvergenceRad(static_cast<float>(static_cast<double>(r.mConvergenceMrad) * 0.001)),
      mInnerAperture(r.mInnerAperture),
      mAperture(r.mAperture),
      mVibrationX(r.mVibrationX),
      mVibrationY(r.mVibrationY),
      mVibrationAngle(r.mVibrationAngle),
      mApertureCenterH(r.mApertureCenterH),
      mApertureCenterK(r.mApertureCenterK),
      mOpticAxisH(r.mOpticAxisH),
      mOpticAxisK(r.mOpticAxisK),
      mPhaseShift(r.mPhaseShift),
      mPhasePlateInnerRadius(r.mPhasePlateInnerRadius),
      mPhasePlateOuterRadius(r.mPhasePlateOuterRadius),
      mLensIntensity(r.mLensIntensity),
      mFocus(r.mFocus),
      mFocusEnd(r.mFocusEnd),
      mFocusStep(r.mFocusStep),
      mOpticAxis(r.mOpticAxisH, r.mOpticAxisK, 0, 0) {
  // Unlike in a list entry, 0 does not mean 400 here: it is refused, and the in-class 300 stays.
  if (UsableMicroscopeVoltage(r.mVoltage))
    mVoltage = r.mVoltage;
  else
    RefuseMicroscopeVoltage(r.mVoltage);
  // Radii of 0.01 and 0.01 with no shift make no plate object; the same radii with a shift of 0.5
  // make one, and so do 0.01 and 0.05 without a shift.
  const bool plate = r.mPhasePlateInnerRadius != 0 &&
                     (r.mPhaseShift != 0 || r.mPhasePlateInnerRadius != r.mPhasePlateOuterRadius);
  if (plate) {
    mPhasePlate = std::make_unique<TPhasePlate>(r.mPhaseShift, r.mPhasePlateInnerRadius, r.mPhasePlateOuterRadius,
                                                static_cast<short>(r.mPhasePlateArmCount), r.mPhasePlateArmWidth);
    // The plate's constructor has already spread the arms evenly; the record's angles replace
    // those of the arms in use. The bound of 4 keeps the index inside both arrays when the count
    // is larger.
    for (std::int32_t k = 0; k < r.mPhasePlateArmCount && k < 4; ++k)
      mPhasePlate->mArms[static_cast<std::size_t>(k)].mAngle = r.mPhasePlateArmAngles[static_cast<std::size_t>(k)];
    // A new plate starts active, so the record's flag has to be applied afterwards.
    mPhasePlate->mActive = r.mPhasePlateActive != 0;
  }
  Update();
}

// The listener base starts fresh instead of being copied, and the assignment fills the rest. A new
// field therefore has to be added to operator=, or copies silently keep its default.
TMicroscope::TMicroscope(const TMicroscope& source) : TListener() { *this = source; }

// Wavelength and interaction constant are copied, not recomputed. The listener base is not
// assigned, so the target keeps its own attachment.
TMicroscope& TMicroscope::operator=(const TMicroscope& s) {
  if (this == &s) return *this;
  mName = s.mName;
  mVoltage = s.mVoltage;
  mWavelength = s.mWavelength;
  mFocusSpread = s.mFocusSpread;
  mAstigmatism2 = s.mAstigmatism2, mAstigmatism2Angle = s.mAstigmatism2Angle;
  mComa = s.mComa, mComaAngle = s.mComaAngle;
  mAstigmatism3 = s.mAstigmatism3, mAstigmatism3Angle = s.mAstigmatism3Angle;
  mCsA = s.mCsA;
  mOtherAberration = s.mOtherAberration, mOtherAberrationAngle = s.mOtherAberrationAngle;
  mCs5A = s.mCs5A;
  mConvergenceRad = s.mConvergenceRad;
  mInnerAperture = s.mInnerAperture, mAperture = s.mAperture;
  mVibrationX = s.mVibrationX, mVibrationY = s.mVibrationY, mVibrationAngle = s.mVibrationAngle;
  mApertureCenterH = s.mApertureCenterH, mApertureCenterK = s.mApertureCenterK;
  mOpticAxisH = s.mOpticAxisH, mOpticAxisK = s.mOpticAxisK;
  mPhaseShift = s.mPhaseShift;
  mPhasePlateInnerRadius = s.mPhasePlateInnerRadius, mPhasePlateOuterRadius = s.mPhasePlateOuterRadius;
  // The plate has a single owner, so it is cloned; a source without a plate also removes the
  // target's.
  mPhasePlate = s.mPhasePlate ? std::make_unique<TPhasePlate>(*s.mPhasePlate) : nullptr;
  mLensIntensity = s.mLensIntensity;
  mInteractionConstant = s.mInteractionConstant;
  mFocus = s.mFocus, mFocusEnd = s.mFocusEnd, mFocusStep = s.mFocusStep;
  mApertureCenter = s.mApertureCenter;
  mOpticAxis = s.mOpticAxis;
  return *this;
}

bool TMicroscope::SetVoltage(float kilovolts) {
  if (!UsableMicroscopeVoltage(kilovolts)) {
    RefuseMicroscopeVoltage(kilovolts);
    return false;
  }
  mVoltage = kilovolts;
  Update();
  return true;
}

void TMicroscope::Update() {
  // The wavelength comes first because the interaction constant is computed from the stored value.
  mWavelength = static_cast<float>(ElectronWavelength(mVoltage));
  mInteractionConstant = static_cast<float>(InteractionConstant(mWavelength));
}

bool TMicroscope::SetLensIntensity(float exponent) {
  // Written as a negated range so that NaN, which fails both comparisons, is refused too.
  if (!(exponent >= 0.1f && exponent <= 16.0f)) {
    char text[160];
    platform::FormatInto(text, sizeof text,
                         "Improper Value for the minimum beam intensity exponent (%g): it must lie between 0.1 and 16.",
                         static_cast<double>(exponent));
    PutMessage(text);
    return false;
  }
  // Storing the same exponent again leaves the calculated images valid, so the state is not
  // touched.
  if (exponent != mLensIntensity) {
    mLensIntensity = exponent;
    MaskCalculationState(kKeepAllButImages);
  }
  return true;
}

void TMicroscope::DoCommand(long id, bool* handled) {
  if (id != kLensIntensityCommand && id != kLensIntensityLegacyCommand) return;
  // A cancelled dialog gives no value and changes nothing, yet the command still counts as
  // handled. A chosen value passes the range test in SetLensIntensity.
  if (const auto chosen = EditLensIntensity(mLensIntensity)) SetLensIntensity(*chosen);
  if (handled != nullptr) *handled = true;
}

bool TMicroscope::GetCommandStatus(long id, bool* enabled, bool* /*checked*/) {
  if (id != kLensIntensityCommand && id != kLensIntensityLegacyCommand) return false;
  if (enabled != nullptr) *enabled = true;
  return true;
}

namespace {

// Returns a reference to the pointer itself, so that the installer can assign through it.
const TMicroscope*& InstalledMicroscope() {
  static const TMicroscope* installed = nullptr;
  return installed;
}

}  // namespace

// The reference leads to the installed object, not to a copy. Its owner must install another
// microscope, or null to bring back the fallback, before destroying it.
const TMicroscope& CurrentMicroscope() {
  static const TMicroscope fallback;
  const TMicroscope* installed = InstalledMicroscope();
  return installed != nullptr ? *installed : fallback;
}

const TMicroscope* InstallCurrentMicroscope(const TMicroscope* microscope) {
  const TMicroscope* previous = InstalledMicroscope();
  InstalledMicroscope() = microscope;
  return previous;
}

// The numbers in the names shift by one: mAstigmatism2 goes to a1A and mAstigmatism3 to a2A. An
// angle of 90 degrees leaves as about 1.5708.
TAberrations TMicroscope::Aberrations() const {
  TAberrations a;
  a.focusA = mFocus;
  a.csA = mCsA;
  a.c5A = mCs5A;
  a.a1A = mAstigmatism2;
  a.a1AngleRad = DegreesToRadians(mAstigmatism2Angle);
  a.a2A = mAstigmatism3;
  a.a2AngleRad = DegreesToRadians(mAstigmatism3Angle);
  a.b2A = mComa;
  a.b2AngleRad = DegreesToRadians(mComaAngle);
  return a;
}
