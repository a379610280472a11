// Wave optics on script images: the phase plate's transmission, focus shifts of waves, focus
// plates, focal series and the wave inside the current simulation's specimen.
#include "script/BuiltinWaveOptics.h"

#include "app/UserMessages.h"
#include "document/TQuorvalisDataObject.h"
#include "image/TImage.h"
#include "image/TImage3D.h"
#include "multislice/PhasePlate.h"
#include "multislice/TSimulation.h"
#include "multislice/TSimulationSpecimen.h"
#include "numeric/TArray.h"
#include "numeric/TArray3D.h"
#include "platform/SystemMemory.h"
#include "propagation/WaveFocus.h"
#include "reconstruction/ImagingModel.h"
#include "script/ScriptErrors.h"
#include "script/ScriptMembers.h"
#include "script/ScriptRun.h"
#include "script/TBuiltinCall.h"
#include "specimen/TMicroscope.h"
#include "specimen/TPhasePlate.h"
#include "app/StopRequests.h"
#include "platform/FormatText.h"

#include <cmath>
#include <string>

namespace qrvs::script {
namespace {

// Script built-ins for wave optics. A call fetches its arguments, fills in defaults, rejects
// unusable values and only then hands the numeric work to the propagation, phase plate or
// simulation routines. ShiftWaveFocus and CalculateCTF write into the image of their first
// argument and report it with ImageChanged; the others put a new image or volume into the call's
// result. Shared state is limited to the current simulation, read by PropagateWave, and the
// current stop request, which the focus plate and the wave imaging test after their computation.
constexpr float kDefaultVoltage = 300.0f;
// In Å per pixel, like every sampling passed here. It is only a starting value, because
// WaveSamplingOfCalibration runs afterwards with sx and sy, and the usage text promises that the
// image's own sampling is taken if set.
constexpr float kDefaultSampling = 0.2f;

// The wave of the first argument by the wave-variable rule (a plain variable itself, else the
// call's own value): an image holding complex values.
TImage& WaveOf(TBuiltinCall& call, const std::string& who) {
  // The order of the tests matters: the type is settled before mImage is looked at, and mImage is
  // known to exist before mData is read. The code relies on the error calls not returning.
  TVariable& v = call.Target(0);
  if (!v.IsImageType())
    ScriptExecutionError(
        platform::FormatText("First Argument %s to %s is not  a complex wave", v.mName.c_str(), who.c_str()));
  if (v.mImage == nullptr) AlertAndThrow(platform::FormatText("The Image %s does not exist", v.mName.c_str()));
  if (!v.mImage->mData->mIsComplex) AlertAndThrow(platform::FormatText("The Image %s is not complex", v.mName.c_str()));
  return *v.mImage;
}

// Callers run this after WaveSamplingOfCalibration, so it judges the samplings that will really be
// used and not just the script's arguments.
void ExpectPositive(float voltage, float sx, float sy, const std::string& who) {
  // Writing !(x > 0) instead of x <= 0 also catches NaN, for which every comparison is false.
  // Infinity passes that test, so isfinite has to reject it.
  if (!(voltage > 0) || !(sx > 0) || !(sy > 0) || !std::isfinite(voltage) || !std::isfinite(sx) || !std::isfinite(sy))
    ThrowScriptText(who + ": the voltage and the samplings must be positive");
}

// After a focus change the wave is calibrated in Å with the samplings it was propagated with.
void CalibrateWave(TImage& wave, float sx, float sy) {
  wave.mXScale = sx;
  wave.mYScale = sy;
  wave.mCalibrationUnit = CalibrationUnit::kAngstrom;
  // Must follow the change of mCalibrationUnit, so that the unit's text is renewed from the new
  // unit and not the old one.
  wave.UpdateCalibrationUnitString();
}

// propagateexitwave and propagateswavemodulussquare.
bool FocalSeries(TBuiltinCall& call, bool modulusSquare) {
  // Both focal series share this body. The flag selects the routine, the bytes per point and the
  // kind of volume returned: complex waves, or real squared moduli.
  call.Fetch(7);
  const std::string who = modulusSquare ? "PropagateSWave" : "PropagateExitWave";
  if (call.Count() < 2)
    ThrowScriptText(std::string("Wrong number of arguments to Image3D ") +
                    (modulusSquare ? "PropagateSWaveModulusSquare" : "PropagateExitWave") +
                    "(image,startFocus,endFocus,focusStep=1,voltage=300,samplingx=0.2 (taken from image, if set),"
                    "samplingy=0.2 (taken from image, if set)");
  const TImage& wave = WaveOf(call, who);
  const float start = call.Number(1);
  // With two arguments the series ends at focus 0 in steps of 1, so a start of -50 runs from -50
  // up to 0.
  const float end = call.Count() > 2 ? call.Number(2) : 0.0f;
  const float step = call.Count() > 3 ? call.Number(3) : 1.0f;
  const float voltage = call.Count() > 4 ? call.Number(4) : kDefaultVoltage;
  float sx = call.Count() > 5 ? call.Number(5) : kDefaultSampling;
  float sy = call.Count() > 6 ? call.Number(6) : kDefaultSampling;
  WaveSamplingOfCalibration(wave, sx, sy);
  ExpectPositive(voltage, sx, sy, who);
  // The section count is needed before anything is allocated. Zero means that the step cannot lead
  // from start to end, which is reported here as a script error.
  const long sections = FocalSeriesSections(start, end, step);
  if (sections == 0) ThrowScriptText(who + ": the focus step must lead from the start focus to the end focus");
  // Computed in double so that a long series cannot overflow an integer. A wave with mCount
  // 1,048,576 and 101 sections needs 847,249,408 bytes as complex values (8 each) and half of that
  // as real ones (4 each).
  const double bytes = double(sections) * double(wave.mData->mCount) * (modulusSquare ? 4.0 : 8.0);
  // A value of 0 is treated as "not known" and skips the test; otherwise a series larger than the
  // available memory is refused before the computation starts.
  const std::uint64_t available = AvailableMemoryBytes();
  if (available != 0 && bytes > double(available))
    ThrowScriptText(who + ": " + std::to_string(sections) + " sections need " + std::to_string(static_cast<long long>(bytes)) +
                    " bytes, but " + std::to_string(available) + " bytes are available");
  auto volume = modulusSquare ? PropagateSWaveModulusSquare(wave, start, end, step, voltage, sx, sy)
                              : PropagateExitWave(wave, start, end, step, voltage, sx, sy);
  if (!volume) ThrowScriptText(who + ": the focal series could not be computed");
  // release() hands the volume over to the result, so the local pointer must not be used after
  // this. The kind has to match the routine chosen above, complex for waves and real for squared
  // moduli.
  call.Result().SetVolume(volume.release(), modulusSquare ? kImage3D : kComplexImage3D);
  return true;
}

}  // namespace

// Returns the propagated waves themselves, as a complex volume.
bool call_BackPropagateExitWave(TBuiltinCall& call) { return FocalSeries(call, false); }
// Returns squared moduli, as a real volume, at half the memory for each point.
bool call_BackPropagateSWave(TBuiltinCall& call) { return FocalSeries(call, true); }

bool call_ShiftWaveFocus(TBuiltinCall& call) {
  call.Fetch(5);
  if (call.Count() < 2) ThrowScriptText("Wrong number of arguments to ShiftWaveFocus");
  // The wave is taken by reference because it is propagated in place: the script's own image
  // changes and the call returns no value.
  TImage& wave = WaveOf(call, "ShiftWaveFocus");
  const float focus = call.Number(1);
  const float voltage = call.Count() > 2 ? call.Number(2) : kDefaultVoltage;
  float sx = call.Count() > 3 ? call.Number(3) : kDefaultSampling;
  float sy = call.Count() > 4 ? call.Number(4) : kDefaultSampling;
  WaveSamplingOfCalibration(wave, sx, sy);
  ExpectPositive(voltage, sx, sy, "ShiftWaveFocus");
  // Zero and negative shifts are accepted, only NaN and infinity are not. The test must precede
  // the propagation, which would otherwise overwrite the wave with unusable values.
  if (!std::isfinite(focus)) ThrowScriptText("ShiftWaveFocus: the focus shift must be a number");
  ShiftWaveFocus(&wave, focus, voltage, sx, sy);
  CalibrateWave(wave, sx, sy);
  // Comes last, so that whoever is told of the change finds the new values and the new calibration
  // together.
  ImageChanged(wave);
  return call.ReturnNothing();
}

bool call_ApplyFocusPlate(TBuiltinCall& call) {
  call.Fetch(5);
  if (call.Count() < 2) ThrowScriptText("Wrong number of arguments to ApplyFocusPlate");
  const TVariable& w = call.Arg(0);
  const TVariable& p = call.Arg(1);
  if (!w.IsImageType())
    ScriptExecutionError(platform::FormatText("First Argument %s to ApplyFocusPlate is not an image", w.mName.c_str()));
  if (w.mImage == nullptr) AlertAndThrow(platform::FormatText("The Image %s does not exist", w.mName.c_str()));
  if (!p.IsImageType())
    ScriptExecutionError(
        platform::FormatText("Second Argument %s to ApplyFocusPlate is not an image", p.mName.c_str()));
  if (p.mImage == nullptr) AlertAndThrow(platform::FormatText("The Image %s does not exist", p.mName.c_str()));
  if (!w.mImage->mData->mIsComplex) AlertAndThrow(platform::FormatText("The Image %s is not complex", w.mName.c_str()));
  if (p.mImage->mData->mIsComplex) ThrowScriptText("ApplyFocusPlate: the focus image must be real");
  // The focus image supplies a value for each point of the wave, so width and height must both
  // agree: a 512 x 256 focus image is refused for a 512 x 512 wave.
  if (p.mImage->mData->mWidth != w.mImage->mData->mWidth || p.mImage->mData->mHeight != w.mImage->mData->mHeight)
    ThrowScriptText("ApplyFocusPlate: the focus image must have the size of the wave");
  const float voltage = call.Count() > 2 ? call.Number(2) : kDefaultVoltage;
  float sx = call.Count() > 3 ? call.Number(3) : kDefaultSampling;
  // A sampling given for x alone also holds for y here: with 0.1 as the fourth argument and no
  // fifth, both start at 0.1.
  float sy = call.Count() > 4 ? call.Number(4) : sx;
  WaveSamplingOfCalibration(*w.mImage, sx, sy);
  ExpectPositive(voltage, sx, sy, "ApplyFocusPlate");
  auto shifted = ApplyFocusPlate(w.mImage, p.mImage, voltage, sx, sy, false);
  // An empty result has two causes. The stop request is tested first, so that a run halted by the
  // user ends quietly instead of reporting a failed computation.
  if (!shifted && CurrentStop().stop_requested()) return call.ReturnNothing();  // stopped: the run ends at the statement's end
  if (!shifted) ThrowScriptText("ApplyFocusPlate: the focus plate could not be applied");
  CalibrateWave(*shifted, sx, sy);
  call.Result().SetImage(shifted.release(), kComplexImage);
  return true;
}

bool call_PhasePlate(TBuiltinCall& call) {
  call.Fetch(10);
  if (call.Count() < 2) ScriptExecutionError("Insufficient arguments for: Image  PhasePlate(number width, number height, number du=0.125)");
  const long width = call.Whole(0), height = call.Whole(1);
  // The product is formed in double because 100000 x 100000 is 10,000,000,000, more than a 32-bit
  // long can hold; a wrapped product could slip below the pixel limit.
  if (width < 1 || height < 1 || double(width) * double(height) > MaxScriptImagePixels())
    ThrowScriptText("PhasePlate: impossible image size");
  const float du = call.Count() > 2 ? call.Number(2) : 0.01f;
  const float inner = call.Count() > 3 ? call.Number(3) : 0.1f;
  const float outer = call.Count() > 4 ? call.Number(4) : 0.2f;
  const long arms = call.Count() > 5 ? call.Whole(5) : 3;
  const float armWidth = call.Count() > 6 ? call.Number(6) : 0.2f;
  const float gamma = call.Count() > 7 ? call.Number(7) : 90.0f;
  // The plate holds four arms at most.
  if (arms < 1 || arms > 4) ThrowScriptText("PhasePlate: the number of arms must be 1 to 4");
  if (!(du > 0) || !std::isfinite(du)) ThrowScriptText("PhasePlate: the sampling must be positive");
  if (!(gamma > 0 && gamma < 180)) ThrowScriptText("PhasePlate: the cell angle must lie between 0 and 180 degrees");
  const TPhasePlate plate(0.5f, inner, outer, static_cast<short>(arms), armWidth);
  // The one sampling du serves both directions. gamma shapes the computed plate only; the image
  // made from it gets a cell angle of 90 below.
  const auto transfer = PhasePlate(width, height, du, du, gamma, PhasePlateShapeOf(plate));
  if (!transfer) ThrowScriptText("PhasePlate: the plate could not be made");
  auto image = std::make_unique<TImage>(*transfer);
  image->mGamma = 90.0f;
  call.Result().SetImage(image.release(), kComplexImage);
  return true;
}

// The wave after every slice of the current simulation down to the thickness (100 Å).
bool call_PropagateWave(TBuiltinCall& call) {
  // Emptied first, so that the early returns below cannot leave an earlier value in the result.
  call.Result().DeAllocate();
  call.Fetch(1);
  // Without a current simulation the call yields nothing and raises no error, and the same holds
  // below when the simulation delivers no waves. Scripts therefore have to expect an empty result.
  if (gCurrentSimulation == nullptr) return call.ReturnNothing();
  const float thickness = call.Count() == 1 ? call.Number(0) : 100.0f;
  if (!(thickness > 0) || !std::isfinite(thickness)) ThrowScriptText("PropagateWave: the thickness must be positive");
  auto waves = gCurrentSimulation->PropagateExitWaveFunction(thickness);
  if (!waves) return call.ReturnNothing();
  call.Result().SetVolume(new TImage3D(*waves), kComplexImage3D);
  return true;
}

// The microscope's transfer function into an image: CalculateCTF(image, focus [Å], voltage
// [kV] = 300, sampling [Å] = 0.2). The image becomes complex, calibrated in 1/Å.
bool call_CalculateCTF(TBuiltinCall& call) {
  call.Fetch(4);
  if (call.Count() < 2) ThrowScriptText("Wrong number of arguments to CalculateCTF");
  // The image is both input and output: its size determines the transfer function, which then
  // replaces its contents.
  TVariable& v = call.Target(0);
  if (!v.IsImageType())
    ScriptExecutionError(platform::FormatText("First Argument %s to CalculateCTF is not an image", v.mName.c_str()));
  if (v.mImage == nullptr) AlertAndThrow(platform::FormatText("The Image %s does not exist", v.mName.c_str()));
  TImage& image = *v.mImage;
  // A local microscope that starts from its constructor's settings. Only the focus and, if given,
  // the voltage are set from the script; no microscope of the script is involved.
  TMicroscope microscope;
  microscope.mFocus = call.Number(1);
  if (call.Count() > 2) {
    const float kv = call.Number(2);
    if (!(kv > 0) || !std::isfinite(kv)) ThrowScriptText("CalculateCTF: the voltage must be positive");
    microscope.SetVoltage(kv);
  }
  const float s = call.Count() > 3 ? call.Number(3) : kDefaultSampling;
  if (!(s > 0) || !std::isfinite(s)) ThrowScriptText("CalculateCTF: the sampling must be positive");
  // The last of the checks, all of which stand before CalculateCTF, so a rejected call leaves the
  // script's image as it was.
  if (!std::isfinite(microscope.mFocus)) ThrowScriptText("CalculateCTF: the focus must be a number");
  CalculateCTF(image, microscope, s);
  // One pixel in reciprocal space is 1 / (sampling x width): at 0.2 Å and 512 pixels that is 1 /
  // 102.4, about 0.00977 1/Å.
  const float scale = 1.0f / (s * float(image.mData->mWidth));
  image.mCalibrationUnit = CalibrationUnit::kReciprocalAngstrom;
  image.mXScale = image.mYScale = scale;
  image.UpdateCalibrationUnitString();
  ImageChanged(image);
  return call.ReturnNothing();
}

namespace {

// CalculateImageFromWave(wave, microscope [, sampling] [, linear]): the image of the wave through
// the script's microscope, non-linear unless linear is given and not 0.
bool ImageFromWave(TBuiltinCall& call, bool alwaysLinear) {
  call.Fetch(4);
  if (call.Count() < 2) ThrowScriptText("Wrong number of arguments to CalculateImageFromWave");
  const char* who = alwaysLinear ? "CalculateLinearImageFromWave" : "CalculateImageFromWave";
  const TVariable& w = call.Arg(0);
  if (!w.IsImageType())
    ScriptExecutionError(platform::FormatText("First Argument %s to %s is not an image", w.mName.c_str(), who));
  if (w.mImage == nullptr) AlertAndThrow(platform::FormatText("The Image %s does not exist", w.mName.c_str()));
  // Fetched as a pointer because the variable may be absent, which is reported separately from a
  // variable that exists but holds no microscope.
  TVariable* m = call.Variable(1);
  if (m == nullptr)
    ScriptExecutionError(platform::FormatText("The Microscope Variable  %s does not exist", call.Arg(1).mName.c_str()));
  if (!m->mMicroscope) AlertAndThrow(platform::FormatText("The Microscope %s does not exist", m->mName.c_str()));
  // The fallback is the microscope's own mDx, not the general default of 0.2 used by the other
  // calls.
  float sx = call.Count() > 2 ? call.Number(2) : m->mMicroscope->mDx;
  float sy = sx;
  WaveSamplingOfCalibration(*w.mImage, sx, sy);
  if (!(sx > 0) || !std::isfinite(sx)) ThrowScriptText(std::string(who) + ": the sampling must be positive");
  // The fourth argument counts only when the caller has not already fixed the linear mode. (wave,
  // microscope, 0.1, 1) is linear, while (wave, microscope, 0.1) is not.
  const bool linear = alwaysLinear || (call.Count() > 3 && call.Number(3) != 0);
  // The computation works on a complex copy, so a real image is accepted as well and the script's
  // wave keeps its values.
  TArray wave = TArray::ComplexCopy(*w.mImage->mData);
  TArray result(wave.mWidth, wave.mHeight);
  CalculateImageFromWaveFunction(wave, *m->mMicroscope, sx, result, linear);
  // Tested before the result is used, since a stopped computation may have left it incomplete; no
  // image is returned then.
  if (CurrentStop().stop_requested()) return call.ReturnNothing();  // stopped: the run ends at the statement's end
  // The script is to receive a real image, whichever form the computation left the result in.
  if (result.mIsComplex) result.MakeReal();
  auto image = std::make_unique<TImage>(result);
  image->mGamma = 90.0f;
  return call.ReturnImage(std::move(image));
}

}  // namespace

bool call_CalculateImageFromWave(TBuiltinCall& call) { return ImageFromWave(call, false); }
bool call_CalculateLinearImageFromWave(TBuiltinCall& call) { return ImageFromWave(call, true); }

}  // namespace qrvs::script
