// The members of script microscopes: parameters in the units of the script interface, the
// aberration function, contrast transfer and lens functions as images, and the summary.
#include "script/ScriptMembers.h"

#include "app/UserMessages.h"
#include "image/ImageTypes.h"
#include "image/TImage.h"
#include "numeric/TArray.h"
#include "script/ScriptErrors.h"
#include "script/ScriptRun.h"
#include "script/TScriptInterpreter.h"
#include "script/TScriptMicroscope.h"
#include "platform/FormatText.h"

#include <cmath>
#include <exception>
#include <numbers>

namespace qrvs::script {

// clang-format off
const TMemberRow gMicroscopeMemberFunctions[] = {
  {"aperture", MemberCode("gApA"), "number aperture() - the outer aperture as an angle in mrad"},
  {"apertureh", MemberCode("gApH"), "void apertureh(variable h) - the aperture centre h into h"},
  {"aperturek", MemberCode("gApK"), "void aperturek(variable k) - the aperture centre k into k"},
  {"chi", MemberCode("gChi"), "image chi([number sizex [, number dx [, number sizey [, number dy]]]]) - the aberration function"},
  {"cs", MemberCode("gtCs"), "number cs() - the spherical aberration Cs in mm"},
  {"cs5", MemberCode("gCs5"), "number cs5() - the fifth-order spherical aberration in mm"},
  {"ctf", MemberCode("gCTF"), "image ctf([number sizex [, number dx [, number sizey [, number dy]]]]) - the contrast transfer function sin(chi) with its envelopes"},
  {"delta", MemberCode("gDel"), "number delta() - the focus spread in A"},
  {"displaychi", MemberCode("dChi"), "void displaychi([number sizex [, number dx [, number sizey [, number dy]]]]) - shows the aberration function"},
  {"displayctf", MemberCode("dCTF"), "void displayctf([number sizex [, number dx [, number sizey [, number dy]]]]) - shows the contrast transfer function"},
  {"displaylensfunction", MemberCode("dLFn"), "void displaylensfunction([number sizex [, number dx [, number sizey [, number dy]]]]) - shows the lens function"},
  {"divergence", MemberCode("gDiv"), "number divergence() - the convergence semi-angle in mrad"},
  {"edit", MemberCode("Edit"), "void edit() - edits the microscope"},
  {"focus", MemberCode("gfoc"), "number focus() - the focus in A"},
  {"focusspread", MemberCode("gDel"), "number focusspread() - the focus spread in A"},
  {"getaperture", MemberCode("gApA"), "number getaperture() - the outer aperture as an angle in mrad"},
  {"getaperturecenter", MemberCode("gApC"), "void getaperturecenter(variable mrad, variable degrees) - the aperture centre as a tilt and its direction"},
  {"getaperturecenterhk", MemberCode("gAhk"), "void getaperturecenterhk(variable h, variable k) - the aperture centre in pixels"},
  {"getapertureh", MemberCode("gApH"), "void getapertureh(variable h) - the aperture centre h into h"},
  {"getaperturek", MemberCode("gApK"), "void getaperturek(variable k) - the aperture centre k into k"},
  {"getbeamtilt", MemberCode("gtOA"), "void getbeamtilt(variable mrad, variable degrees) - the optic axis as a beam tilt and its direction"},
  {"getcoma", MemberCode("gCom"), "void getcoma(variable b2, variable angle) - the coma and its angle"},
  {"getcs", MemberCode("gtCs"), "number getcs() - the spherical aberration Cs in mm"},
  {"getcs5", MemberCode("gCs5"), "number getcs5() - the fifth-order spherical aberration in mm"},
  {"getdelta", MemberCode("gDel"), "number getdelta() - the focus spread in A"},
  {"getdivergence", MemberCode("gDiv"), "number getdivergence() - the convergence semi-angle in mrad"},
  {"getfocus", MemberCode("gfoc"), "number getfocus() - the focus in A"},
  {"getfocusspread", MemberCode("gDel"), "number getfocusspread() - the focus spread in A"},
  {"getinneraperture", MemberCode("gAp2"), "number getinneraperture() - the inner aperture radius in 1/A"},
  {"getopticaxis", MemberCode("gtOA"), "void getopticaxis(variable mrad, variable degrees) - the optic axis as a beam tilt and its direction"},
  {"getopticaxishk", MemberCode("gOAx"), "void getopticaxishk(variable h, variable k) - the optic axis centre in pixels"},
  {"getouteraperture", MemberCode("gAp1"), "number getouteraperture() - the outer aperture radius in 1/A"},
  {"getphaseplaterad1", MemberCode("gPhR"), "number getphaseplaterad1() - the inner radius of the phase plate in 1/A"},
  {"getphaseplaterad2", MemberCode("gPR2"), "number getphaseplaterad2() - the outer radius of the phase plate in 1/A"},
  {"getphaseshift", MemberCode("gPhs"), "number getphaseshift() - the phase plate's phase shift in units of pi"},
  {"getvibration", MemberCode("gVib"), "void getvibration(variable x, variable y) - the vibration amplitudes in A"},
  {"getvibrationx", MemberCode("gVbX"), "number getvibrationx() - the vibration amplitude along x in A"},
  {"getvibrationy", MemberCode("gVbY"), "number getvibrationy() - the vibration amplitude along y in A"},
  {"getvoltage", MemberCode("gVol"), "number getvoltage() - the voltage in kV"},
  {"inneraperture", MemberCode("gAp2"), "number inneraperture() - the inner aperture radius in 1/A"},
  {"lensfunction", MemberCode("gLFn"), "compleximage lensfunction([number sizex [, number dx [, number sizey [, number dy]]]]) - exp(-i chi) with envelopes and aperture"},
  {"lensfunction", MemberCode("gLFn"), "compleximage lensfunction(image im) - the lens function on the size and sampling of the image"},
  {"opticaxis", MemberCode("gtOA"), "void opticaxis(variable mrad, variable degrees) - the optic axis as a beam tilt and its direction"},
  {"opticaxishk", MemberCode("gOAx"), "void opticaxishk(variable h, variable k) - the optic axis centre in pixels"},
  {"outeraperture", MemberCode("gAp1"), "number outeraperture() - the outer aperture radius in 1/A"},
  {"phaseplate", MemberCode("phsp"), "compleximage phaseplate([number sizex [, number dx [, number sizey [, number dy]]]]) - the phase plate's transmission"},
  {"phaseplate", MemberCode("phsp"), "compleximage phaseplate(image im) - the phase plate on the size and sampling of the image"},
  {"phaseplaterad1", MemberCode("gPhR"), "number phaseplaterad1() - the inner radius of the phase plate in 1/A"},
  {"phaseplaterad2", MemberCode("gPR2"), "number phaseplaterad2() - the outer radius of the phase plate in 1/A"},
  {"phaseshift", MemberCode("gPhs"), "number phaseshift() - the phase plate's phase shift in units of pi"},
  {"print", MemberCode("PrnT"), "void print() - writes the parameters to the log window"},
  {"set2foldastigmatism", MemberCode("s2As"), "void set2foldastigmatism(number a2, number angle) - 2-fold astigmatism in A and its angle in Deg"},
  {"set3foldastigmatism", MemberCode("s3As"), "void set3foldastigmatism(number a3, number angle) - 3-fold astigmatism in A and its angle in Deg"},
  {"setaperture", MemberCode("sAp1"), "void setaperture(number radius) - the outer aperture radius in 1/A"},
  {"setaperturecenter", MemberCode("sApC"), "void setaperturecenter(number mrad, number degrees) - the aperture centre as a tilt and its direction"},
  {"setapertureh", MemberCode("sApH"), "void setapertureh(number h) - the aperture centre h in pixels"},
  {"setaperturehk", MemberCode("sAhk"), "void setaperturehk(number h, number k) - the aperture centre in pixels"},
  {"setaperturek", MemberCode("sApK"), "void setaperturek(number k) - the aperture centre k in pixels"},
  {"setbeamtilt", MemberCode("stOA"), "void setbeamtilt(number mrad, number degrees) - the optic axis as a beam tilt and its direction"},
  {"setcoma", MemberCode("sCom"), "void setcoma(number b2, number angle) - coma in A and its angle in Deg"},
  {"setcs", MemberCode("stCs"), "void setcs(number cs) - the spherical aberration in mm"},
  {"setcs5", MemberCode("sCs5"), "void setcs5(number cs5) - the fifth-order spherical aberration in mm"},
  {"setdelta", MemberCode("sDel"), "void setdelta(number delta) - the focus spread in A"},
  {"setdivergence", MemberCode("sDiv"), "void setdivergence(number mrad) - the convergence semi-angle in mrad"},
  {"setfocus", MemberCode("sfoc"), "void setfocus(number focus) - the focus in A"},
  {"setfocusspread", MemberCode("sDel"), "void setfocusspread(number delta) - the focus spread in A"},
  {"setimagesampling", MemberCode("Smpl"), "void setimagesampling(number dx [, number dy = dx]) - the pixel size in A"},
  {"setimagesize", MemberCode("Size"), "void setimagesize(number nx [, number ny = nx]) - the size of the functions in pixels"},
  {"setinneraperture", MemberCode("sAp2"), "void setinneraperture(number radius) - the inner aperture radius in 1/A"},
  {"setopticaxis", MemberCode("stOA"), "void setopticaxis(number mrad, number degrees) - the optic axis as a beam tilt and its direction"},
  {"setopticaxishk", MemberCode("sOAx"), "void setopticaxishk(number h, number k) - the optic axis centre in pixels"},
  {"setouteraperture", MemberCode("sAp1"), "void setouteraperture(number radius) - the outer aperture radius in 1/A"},
  {"setphaseplaterad1", MemberCode("sPhR"), "void setphaseplaterad1(number radius) - the inner radius of the phase plate in 1/A"},
  {"setphaseplaterad2", MemberCode("sPR2"), "void setphaseplaterad2(number radius) - the outer radius of the phase plate in 1/A"},
  {"setphaseshift", MemberCode("sPhs"), "void setphaseshift(number shift) - the phase plate's phase shift in units of pi"},
  {"setvibration", MemberCode("sVib"), "void setvibration(number x, number y) - the vibration amplitudes in A"},
  {"setvibrationx", MemberCode("sVbX"), "void setvibrationx(number x) - the vibration amplitude along x in A"},
  {"setvibrationy", MemberCode("sVbY"), "void setvibrationy(number y) - the vibration amplitude along y in A"},
  {"setvoltage", MemberCode("sVol"), "void setvoltage(number kV) - the accelerating voltage in kV"},
  {"threefoldastigmatism", MemberCode("g3As"), "void threefoldastigmatism(variable a3, variable angle) - the 3-fold astigmatism and its angle"},
  {"twofoldastigmatism", MemberCode("g2As"), "void twofoldastigmatism(variable a2, variable angle) - the 2-fold astigmatism and its angle"},
  {"vibration", MemberCode("gVib"), "void vibration(variable x, variable y) - the vibration amplitudes in A"},
  {"vibrationx", MemberCode("gVbX"), "number vibrationx() - the vibration amplitude along x in A"},
  {"vibrationy", MemberCode("gVbY"), "number vibrationy() - the vibration amplitude along y in A"},
  {"voltage", MemberCode("gVol"), "number voltage() - the voltage in kV"},
  {"wavelength", MemberCode("wavl"), "number wavelength() - the electron wavelength in A"},
  {nullptr, 0, nullptr},
};
// clang-format on

namespace {

// Number getters and setters of one field, with the factor from the stored unit to the script's.
struct TMicroscopeField {
  // The code that reads the field, or 0 when the field has no number getter. The aperture centre h
  // and k have 0 here because their getters write into an output argument and are handled in the
  // switch. Code 0 belongs only to the end row of the member table, so it marks a getter that no
  // named member uses.
  std::uint32_t get;
  std::uint32_t set;
  // A pointer to member, so one loop can serve all the fields. It must name a plain float whose
  // change needs nothing beyond ParametersChanged; values that need a check or a conversion of
  // their own, such as the voltage, have a case in the switch.
  float TMicroscope::*field;
  // The getter multiplies by this factor and the setter divides by it, so it must never be 0. A
  // divergence of 0.5 mrad is stored as 0.5 / 1000 = 0.0005 rad and read back as 0.5.
  float toScript;
  // Handed to ParametersChanged after a set. A field reachable from both tables, such as the
  // aperture centre or the vibration, needs the same flag in each, or the effect of a change would
  // depend on which member made it.
  bool frequencyGrid;  // the field belongs to the frequency images
};
// Lengths stored in A but given in mm use 1e-7, since 1 mm is 1e7 A: setcs(1.2) stores 1.2e7.
// These rows are searched before the pairs and the switch, so a code listed here never reaches a
// case of the same code further down.
const TMicroscopeField kMicroscopeFields[] = {
    {MemberCode("gfoc"), MemberCode("sfoc"), &TMicroscope::mFocus, 1.0f, false},
    {MemberCode("gDel"), MemberCode("sDel"), &TMicroscope::mFocusSpread, 1.0f, false},
    {MemberCode("gDiv"), MemberCode("sDiv"), &TMicroscope::mConvergenceRad, 1000.0f, false},
    {MemberCode("gtCs"), MemberCode("stCs"), &TMicroscope::mCsA, 1e-7f, false},
    {MemberCode("gCs5"), MemberCode("sCs5"), &TMicroscope::mCs5A, 1e-7f, false},
    {MemberCode("gAp1"), MemberCode("sAp1"), &TMicroscope::mAperture, 1.0f, true},
    {MemberCode("gAp2"), MemberCode("sAp2"), &TMicroscope::mInnerAperture, 1.0f, true},
    {MemberCode("gVbX"), MemberCode("sVbX"), &TMicroscope::mVibrationX, 1.0f, false},
    {MemberCode("gVbY"), MemberCode("sVbY"), &TMicroscope::mVibrationY, 1.0f, false},
    {0, MemberCode("sApH"), &TMicroscope::mApertureCenterH, 1.0f, true},
    {0, MemberCode("sApK"), &TMicroscope::mApertureCenterK, 1.0f, true},
};

// Pairs read through output arguments and set by two numbers.
struct TMicroscopePair {
  // Unlike in the single fields, both codes are set in each row, and the getter returns nothing as
  // its result: it fills two variables of the script.
  std::uint32_t get;
  std::uint32_t set;
  // The first argument of getter and setter alike goes with this field and the second argument
  // with the next one, so the order within a row is the argument order of the script members.
  float TMicroscope::*first;
  float TMicroscope::*second;
  bool frequencyGrid;
};
// There is no unit factor here: values pass between script and microscope as stored, so a pair
// belongs in this table only if its stored units are those of the script. The aperture centre and
// the optic axis are in pixels here; their forms as a tilt and a direction are computed in the
// switch.
const TMicroscopePair kMicroscopePairs[] = {
    {MemberCode("gAhk"), MemberCode("sAhk"), &TMicroscope::mApertureCenterH, &TMicroscope::mApertureCenterK, true},
    {MemberCode("gOAx"), MemberCode("sOAx"), &TMicroscope::mOpticAxisH, &TMicroscope::mOpticAxisK, true},
    {MemberCode("g2As"), MemberCode("s2As"), &TMicroscope::mAstigmatism2, &TMicroscope::mAstigmatism2Angle, false},
    {MemberCode("g3As"), MemberCode("s3As"), &TMicroscope::mAstigmatism3, &TMicroscope::mAstigmatism3Angle, false},
    {MemberCode("gCom"), MemberCode("sCom"), &TMicroscope::mComa, &TMicroscope::mComaAngle, false},
    {MemberCode("gVib"), MemberCode("sVib"), &TMicroscope::mVibrationX, &TMicroscope::mVibrationY, false},
};

// The size and sampling arguments of the image members: an image gives its size, scales and the
// angle between its axes; numbers give a right-angled grid.
void ReadGridArguments(TMemberCall& call, const TScriptMicroscope& m, long& nx, float& dx, long& ny, float& dy,
                       float& gamma) {
  // Zero stands for an argument that was not given and is passed on as such to CreateLensFunction
  // or GetPhasePlate. The angle stays at 90 unless an image supplies another.
  nx = 0, dx = 0, ny = 0, dy = 0, gamma = 90.0f;
  // The image form is tried before the count check and applies only to a single argument that
  // really holds an image. Every member that reads its grid here accepts it, so chi(im) works like
  // lensfunction(im).
  if (call.Count() == 1 && call.Arg(0).IsImageType() && call.Arg(0).mImage != nullptr) {
    const TImage& image = *call.Arg(0).mImage;
    // Size, scales and angle are taken together, so the function gets the image's own grid, a
    // skewed one included. The return below skips the range check, which is meant for numbers
    // typed in the script.
    nx = image.mData->mWidth, ny = image.mData->mHeight;
    dx = image.mXScale, dy = image.mYScale;
    gamma = image.mGamma;
    return;
  }
  // Number arguments are positional: sizey can only be given after sizex and dx. In chi(256, 0.1)
  // the last two stay 0.
  call.ExpectCountBetween(0, 4);
  if (call.Count() >= 1) nx = call.Whole(0);
  if (call.Count() >= 2) dx = call.Finite(1);
  if (call.Count() >= 3) ny = call.Whole(2);
  if (call.Count() >= 4) dy = call.Finite(3);
  (void)m;
  // Only sizex has to be at least 1. A 0 for dx, sizey or dy passes and means the same as leaving
  // it out, so chi(256, 0, 128) is accepted while chi(0) and chi(256, -1) fail. With no arguments
  // the test is skipped, because all the zeros are then intended.
  if (call.Count() >= 1 && (nx < 1 || ny < 0 || dx < 0 || dy < 0))
    call.Fail(std::string("The size and sampling of '") + call.mRow->name + "' must be positive");
}

}  // namespace

// Wraps values computed by the microscope in a calibrated image. Size, sampling and angle come
// from m, so m must still describe the grid on which values were computed: call this after
// CreateLensFunction or GetPhasePlate and before anything else changes the grid. A real image
// needs mNx * mNy floats, a complex one twice as many, as real and imaginary parts in turn.
std::unique_ptr<TImage> FrequencyImage(const TScriptMicroscope& m, const std::vector<float>& values, bool complex) {
  // The grid's transform: its axes a* and b* meet at 180° − γ.
  auto image = std::make_unique<TImage>(m.mNx, m.mNy, nullptr, 180.0f - m.mGamma,
                                        complex ? ImageDataType::kComplex32 : ImageDataType::kFloat32);
  // The copy runs over the length of values, not over that of the image, so a vector longer than
  // the pixel data would write past its end.
  std::copy(values.begin(), values.end(), image->mData->mData);
  // The pixels were written directly into the buffer, so statistics held from before the copy
  // would not describe them.
  image->mData->ResetStatistics();
  // In a skewed cell the reciprocal axis is 1 / (a sin γ), not 1 / a. At 90 degrees the sine is 1
  // and drops out.
  const auto sine = static_cast<float>(CellAngleSine(m.mGamma));
  // The size of one frequency pixel is the inverse of the full width in A. 256 pixels of 0.1 A
  // span 25.6 A, which gives about 0.0391 1/A per pixel at 90 degrees and about 0.0451 at 120
  // degrees.
  image->mXScale = 1.0f / (static_cast<float>(m.mNx) * m.mDx * sine);
  image->mYScale = 1.0f / (static_cast<float>(m.mNy) * m.mDy * sine);
  // The unit has to be set before the call below, which brings the unit's text into line with it.
  image->mCalibrationUnit = CalibrationUnit::kReciprocalAngstrom;
  image->UpdateCalibrationUnitString();
  // A complex image opens as its phase, the part of a lens function or phase plate that carries
  // the aberrations or the shift.
  if (complex) image->mComplexDisplay = ComplexDisplay::kPhase;
  return image;
}

void ReportMicroscopeMemberFunctions() {
  ReportMemberTable("Available Microscope Member Functions:\n\n", gMicroscopeMemberFunctions);
}

// Runs one microscope member by the code of its row, so names that share a code behave alike. The
// two tables are searched first, then the switch. A new member needs a row in
// gMicroscopeMemberFunctions and either a table row or a case. The call must already hold a
// microscope, since the pointer is followed without a test.
void call_MicroscopeMemberFunction(TMemberCall& call) {
  TScriptMicroscope& m = *call.mObject.mMicroscope;
  TVariable& out = call.mResult;
  const std::uint32_t code = call.mRow->code;
  for (const TMicroscopeField& f : kMicroscopeFields) {
    if (code == f.get) {
      // The result goes back as the member's value, in script units: a stored Cs of 1.2e7 A comes
      // out as 1.2 mm.
      out.SetNumber(m.*f.field * f.toScript);
      return;
    }
    if (code == f.set) {
      call.ExpectCount(1);
      // The argument is read and converted before the field is written, and ParametersChanged
      // follows the write so that it sees the new value.
      m.*f.field = call.Finite(0) / f.toScript;
      m.ParametersChanged(f.frequencyGrid);
      return;
    }
  }
  for (const TMicroscopePair& p : kMicroscopePairs) {
    if (code == p.get) {
      call.ExpectCount(2);
      // Both output variables are fetched before either is written, so a call that stops at the
      // second one leaves the first as it was.
      TVariable& a = call.Output(0);
      TVariable& b = call.Output(1);
      StoreNumberOutput(a, m.*p.first);
      StoreNumberOutput(b, m.*p.second);
      return;
    }
    if (code == p.set) {
      call.ExpectCount(2);
      // Both numbers are read before either field changes. A call that stops at a bad second
      // number therefore leaves the old pair whole instead of half replaced.
      const float a = call.Finite(0), b = call.Finite(1);
      m.*p.first = a, m.*p.second = b;
      m.ParametersChanged(p.frequencyGrid);
      return;
    }
  }
  switch (code) {
    case MemberCode("gVol"): out.SetNumber(m.mVoltage); return;
    case MemberCode("wavl"): out.SetNumber(m.mWavelength); return;
    // The radius in 1/A times the wavelength in A is the sine of the aperture angle; the factor
    // 1000 gives mrad. A radius of 1 at a wavelength of 0.025 A gives about 25 mrad. The limit of
    // 1 keeps asin within its domain, so a larger product reads as 90 degrees, about 1571 mrad,
    // and not as NaN. The setter setaperture takes 1/A, so the two do not mirror each other.
    case MemberCode("gApA"): out.SetNumber(1000.0f * std::asin(std::min(1.0f, m.mAperture * m.mWavelength))); return;
    // The phase plate is optional. Without one, these three getters return 0, which a script
    // cannot tell from a plate whose value is 0.
    case MemberCode("gPhs"): out.SetNumber(m.mPhasePlate ? m.mPhasePlate->mPhaseShift : 0.0f); return;
    case MemberCode("gPhR"): out.SetNumber(m.mPhasePlate ? m.mPhasePlate->mInnerRadius : 0.0f); return;
    case MemberCode("gPR2"): out.SetNumber(m.mPhasePlate ? m.mPhasePlate->mOuterRadius : 0.0f); return;
    case MemberCode("gApH"):
    case MemberCode("gApK"): {
      // The value goes into the caller's variable and not into the result, which is why these two
      // getters are not rows of kMicroscopeFields.
      call.ExpectCount(1);
      TVariable& v = call.Output(0);
      StoreNumberOutput(v, code == MemberCode("gApH") ? m.mApertureCenterH : m.mApertureCenterK);
      return;
    }
    case MemberCode("gApC"):
    case MemberCode("gtOA"): {
      call.ExpectCount(2);
      TVariable& a = call.Output(0);
      TVariable& b = call.Output(1);
      const bool aperture = code == MemberCode("gApC");
      const float h = aperture ? m.mApertureCenterH : m.mOpticAxisH;
      const float k = aperture ? m.mApertureCenterK : m.mOpticAxisK;
      // Only the centre in pixels is stored; the tilt is worked out at each reading from the
      // current frequency cell and wavelength. The same h and k therefore read as another tilt
      // once the wavelength changes.
      const TBeamTilt tilt = TiltOfLaueCentre(m.FrequencyCell(), m.mWavelength, h, k);
      StoreNumberOutput(a, static_cast<float>(tilt.mrad));
      StoreNumberOutput(b, static_cast<float>(tilt.degrees));
      return;
    }
    case MemberCode("sApC"):
    case MemberCode("stOA"): {
      call.ExpectCount(2);
      // The inverse of the getter above: tilt in mrad and direction in degrees become a centre in
      // pixels, using the cell and wavelength of this moment. Set the voltage before the tilt if
      // the tilt is to hold at that voltage. Both numbers are read before a field is touched.
      const auto [hd, kd] = LaueCentreOfTilt(m.FrequencyCell(), m.mWavelength, {call.Finite(0), call.Finite(1)});
      const auto h = static_cast<float>(hd), k = static_cast<float>(kd);
      // The comma operator keeps both assignments in one statement, so each branch sets its whole
      // pair without braces.
      if (code == MemberCode("sApC")) m.mApertureCenterH = h, m.mApertureCenterK = k;
      else m.mOpticAxisH = h, m.mOpticAxisK = k;
      m.ParametersChanged(true);
      return;
    }
    case MemberCode("sVol"):
      call.ExpectCount(1);
      // The voltage goes through SetVoltage and not through the field table because a value can be
      // refused, and the refusal has to reach the script as an error.
      if (!m.SetVoltage(call.Finite(0))) call.Fail("The voltage must be a positive number of kV");
      return;
    case MemberCode("sPhs"):
    case MemberCode("sPhR"):
    case MemberCode("sPR2"): {
      call.ExpectCount(1);
      const float x = call.Finite(0);
      // The argument count and number are checked first, so a wrong call is reported with or
      // without a plate. Without a plate the value is then dropped and ParametersChanged is not
      // called.
      if (!m.mPhasePlate) return;
      if (code == MemberCode("sPhs")) m.mPhasePlate->mPhaseShift = x;
      else if (code == MemberCode("sPhR")) m.mPhasePlate->mInnerRadius = x;
      else m.mPhasePlate->mOuterRadius = x;
      m.ParametersChanged(true);
      return;
    }
    case MemberCode("Size"): {
      call.ExpectCountBetween(1, 2);
      const long nx = call.Whole(0);
      // One number means a square: setimagesize(256) asks for 256 x 256. A second argument of 0 is
      // not replaced here, unlike in setimagesampling, but goes to SetImageSize as it is.
      const long ny = call.Count() == 2 ? call.Whole(1) : nx;
      if (!m.SetImageSize(nx, ny)) call.Fail("The image size " + std::to_string(nx) + " x " + std::to_string(ny) + " is not allowed");
      return;
    }
    case MemberCode("Smpl"): {
      call.ExpectCountBetween(1, 2);
      const float dx = call.Finite(0);
      float dy = call.Count() == 2 ? call.Finite(1) : 0.0f;
      // A dy of 0 counts as not given, so setimagesampling(0.1, 0) equals setimagesampling(0.1). A
      // dx of 0 with no dy leaves both at 0 for SetImageSampling to judge.
      if (dy == 0) dy = dx;
      if (!m.SetImageSampling(dx, dy)) call.Fail("The sampling must be positive");
      return;
    }
    case MemberCode("gChi"):
    case MemberCode("dChi"):
    case MemberCode("gCTF"):
    case MemberCode("dCTF"):
    case MemberCode("gLFn"):
    case MemberCode("dLFn"): {
      long nx = 0, ny = 0;
      float dx = 0, dy = 0, gamma = 90.0f;
      ReadGridArguments(call, m, nx, dx, ny, dy, gamma);
      const bool chi = code == MemberCode("gChi") || code == MemberCode("dChi");
      const bool ctf = code == MemberCode("gCTF") || code == MemberCode("dCTF");
      // The codes come in pairs that compute the same thing and differ only in this flag, which
      // decides whether the image is shown or given to the script.
      const bool show = code == MemberCode("dChi") || code == MemberCode("dCTF") || code == MemberCode("dLFn");
      // One call prepares the grid, mChi and mLens together, so it must succeed before any branch
      // below reads them or the size in m. The code after it relies on Fail not returning.
      if (!m.CreateLensFunction(nx, dx, ny, dy, gamma))
        call.Fail(chi ? (show ? "The Chi was not created" : "The Phase Chi was not created")
                      : (ctf && show ? "The CTF was not created" : "The Lens was not created"));
      if (chi) {
        GiveOrShowMemberImage(call, FrequencyImage(m, m.mChi, false), show, "Microscope Chi Function");
      } else if (ctf) {
        // The size is read from m after the call above and not from nx and ny, which may still be
        // 0 for arguments that were left out.
        std::vector<float> ctfValues(static_cast<std::size_t>(m.mNx * m.mNy));
        // mLens holds real and imaginary parts in turn, so 2 * i + 1 is the imaginary part of
        // pixel i. For exp(-i chi) that part is -sin(chi), and the minus sign turns it into
        // sin(chi): at chi = pi / 2 the lens value is -i, and the CTF is 1. Damping contained in
        // mLens carries over.
        for (std::size_t i = 0; i < ctfValues.size(); ++i) ctfValues[i] = -m.mLens[2 * i + 1];
        GiveOrShowMemberImage(call, FrequencyImage(m, ctfValues, false), show, "Microscope CTF Function");
      } else {
        GiveOrShowMemberImage(call, FrequencyImage(m, m.mLens, true), show, "Microscope Lens Function");
      }
      return;
    }
    case MemberCode("phsp"): {
      long nx = 0, ny = 0;
      float dx = 0, dy = 0, gamma = 90.0f;
      ReadGridArguments(call, m, nx, dx, ny, dy, gamma);
      // The plate is returned as a pointer to a vector that this function neither owns nor frees;
      // null means there is none to give. FrequencyImage copies the values, so the script's image
      // does not depend on that vector afterwards.
      const std::vector<float>* plate = m.GetPhasePlate(nx, dx, ny, dy, gamma);
      // The pointer is followed on the next line, so this too depends on Fail leaving the
      // function.
      if (plate == nullptr) call.Fail("The Phase Plate was not created");
      GiveOrShowMemberImage(call, FrequencyImage(m, *plate, true), false, "");
      return;
    }
    case MemberCode("PrnT"):
      // The hook is optional: when set, it opens the log window before Print writes to it; when
      // empty, Print runs all the same.
      if (const auto& open = ScriptHooks().openLogWindow) open();
      m.Print();
      return;
    case MemberCode("Edit"): m.Edit(); return;
    // Reached only by a code that is in neither table and has no case, such as a row newly added
    // to the member table. It puts out a message instead of calling Fail and leaves the result
    // untouched.
    default: PutMessage(platform::FormatText("Function '%s'not yet implemented", call.mRow->name)); return;
  }
}

}  // namespace qrvs::script
