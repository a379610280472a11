// Calibration, scales, samplings and units of images.
#include "script/BuiltinTable.h"
#include "script/TBuiltinCall.h"
#include "image/TImage.h"
#include "image/TImage3D.h"
#include "script/ScriptErrors.h"
#include "script/ScriptMembers.h"
#include "script/ScriptRun.h"
#include "platform/FormatText.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace qrvs::script {
namespace {

// The image whose calibration a handler reads or sets: the variable's own when the argument is a
// plain variable (its window shows the change), else the value the expression gave.
TImage& CalibratedImage(TBuiltinCall& call, const char* what) {
  // The type is tested before the pointer, so a variable of another type gets its own message and
  // not the one for a missing image. Callers get a reference and need no null test of their own.
  TVariable& v = call.Target(0);
  if (!v.IsImageType())
    ScriptExecutionError(platform::FormatText("Argument %s to %s is not an image", v.mName.c_str(), what));
  if (v.mImage == nullptr) ImageDoesNotExist(v.mName);
  return *v.mImage;
}

// Unit texts are kept to 15 bytes, cut on a character boundary.
std::string UnitText(const std::string& text) {
  // A byte of the form 10xxxxxx continues a UTF-8 character, so the cut moves back while the first
  // dropped byte is one. With 14 ASCII bytes and then a two-byte character, n starts at 15,
  // text[15] is a continuation byte, and n = 14 drops the character whole. A text of 15 bytes or
  // fewer is kept as it is, and the test on the size stops a read past its end.
  std::size_t n = std::min<std::size_t>(text.size(), 15);
  while (n > 0 && n < text.size() && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
  return text.substr(0, n);
}

// Changes only what a pixel measures along each axis; the pixels stay as they are.
void SetScales(TImage& image, float dx, float dy) {
  image.mXScale = dx;
  image.mYScale = dy;
}

bool call_setcalibration(TBuiltinCall& call) {
  call.Fetch(3);
  call.ExpectCountBetween(2, 3, "Wrong number of arguments to 'setcalibration(image,number)' or 'setcalibration(image,number,string)'");
  const float scale = call.Number(1);
  // Read whether or not a third argument came. An empty text leaves both units of the image
  // unchanged, so a script can set the scale alone.
  const std::string unit = call.Text(2);
  TImage& image = CalibratedImage(call, "SetCalibration");
  SetScales(image, scale, scale);
  if (!unit.empty()) image.mXUnit = image.mYUnit = UnitText(unit);
  return call.ReturnNothing();
}

bool call_setscale(TBuiltinCall& call) {
  call.Fetch(3);
  call.ExpectCountBetween(2, 3, "Wrong number of arguments to 'SetScale(image,number)' or 'SetScale(image,number,number)'");
  const float dx = call.Number(1);
  // One number means square pixels: SetScale(image, 0.5) sets both scales to 0.5.
  const float dy = call.Count() == 3 ? call.Number(2) : dx;
  SetScales(CalibratedImage(call, "SetScale"), dx, dy);
  return call.ReturnNothing();
}

// The x scale, or the scales into the variables named by the further arguments.
bool Scales(TBuiltinCall& call, const char* what, const char* countText) {
  call.Fetch(3);
  call.ExpectCountBetween(1, 3, countText);
  const TImage& image = CalibratedImage(call, what);
  const float dx = image.mXScale, dy = image.mYScale;
  // With the image alone the result is the x scale, even when the y scale differs.
  if (call.Count() == 1) return call.ReturnNumber(dx);
  // With two arguments only the x scale is stored, with three both are. A null variable is passed
  // over and the other one is still stored.
  TVariable* x = call.Variable(1);
  TVariable* y = call.Count() == 3 ? call.Variable(2) : nullptr;
  if (x != nullptr) StoreNumber(*x, dx);
  if (y != nullptr) StoreNumber(*y, dy);
  return call.ReturnNothing();
}

bool call_getcalibration(TBuiltinCall& call) {
  return Scales(call, "GetCalibration", "Wrong number of arguments to 'getcalibration(image)'");
}

bool call_getscale(TBuiltinCall& call) { return Scales(call, "GetScale", "Wrong number of arguments to 'GetScale(image)'"); }

bool call_adjustSampling(TBuiltinCall& call) {
  call.Fetch(3);
  call.ExpectCount(2, "Wrong number of arguments to 'AdjustSampling(image,number)' or 'AdjustSampling(image3d,number)'");
  const float sampling = call.Number(1);
  TVariable& v = call.Target(0);
  if (!v.IsImageType() && !v.IsVolumeType())
    ScriptExecutionError(
        platform::FormatText("Argument %s to AdjustSampling is not of type Image or Image3D", v.mName.c_str()));
  // Written as a negation so that NaN, which fails every comparison, is refused along with zero
  // and negative numbers; infinity needs the second test.
  if (!(sampling > 0) || !std::isfinite(sampling)) ThrowScriptText("The sampling must be a number above 0");
  if (v.IsImageType()) {
    if (v.mImage == nullptr) ImageDoesNotExist(v.mName);
    // The size is worked out beforehand, so an impossible one is refused before the image is
    // touched. An extent of 10 by 20 at a sampling of 0.1 gives 100 by 200 pixels; at 50 the width
    // rounds from 0.2 to 0 and is refused. The product is formed in double and so cannot overflow
    // an integer.
    const double w = std::round(v.mImage->PhysicalWidth() / sampling),
                 h = std::round(v.mImage->PhysicalHeight() / sampling);
    if (!(w >= 1 && h >= 1 && w * h <= MaxScriptImagePixels())) ThrowScriptText("The new sampling gives an impossible image size");
    v.mImage->AdjustSampling(sampling);
    MemberValuesChanged(*v.mImage);
    return call.ReturnNothing();
  }
  // Image variables have returned above, so the type test leaves only volumes here.
  if (v.mVolume == nullptr)
    ScriptExecutionError(platform::FormatText("The Image3D %s does not exist", v.mName.c_str()));
  v.mVolume->AdjustSampling(sampling);
  VolumeChanged(*v.mVolume);
  return call.ReturnNothing();
}

bool call_setcalibrationunit(TBuiltinCall& call) {
  call.Fetch(2);
  call.ExpectCountBetween(1, 2, "Wrong number of arguments to 'setcalibrationunit(image,number)'");
  const long code = call.Near(1);
  TImage& image = CalibratedImage(call, "SetCalibrationUnit");
  // The limits keep the code within a 32-bit integer before the cast: 5000000000 is stored as
  // 1000000. The unit string is updated after the store, so that it can follow the new code.
  image.mCalibrationUnit = static_cast<CalibrationUnit>(std::clamp(code, -1000000L, 1000000L));
  image.UpdateCalibrationUnitString();
  return call.ReturnNothing();
}

bool call_getcalibrationunit(TBuiltinCall& call) {
  call.Fetch(1);
  call.ExpectCount(1, "Wrong number of arguments to 'getcalibrationunit(image)'");
  // Codes set by script lie within 1000000 either way, which a float holds exactly.
  return call.ReturnNumber(static_cast<float>(CalibratedImage(call, "GetCalibrationUnit").mCalibrationUnit));
}

bool call_GetUnitString(TBuiltinCall& call) {
  call.Fetch(1);
  call.ExpectCount(1, "Wrong number of arguments to 'GetUnitString(image)'");
  // Gives the x unit only; the script functions that set a unit text here write the same text to
  // both axes.
  return call.ReturnString(CalibratedImage(call, "GetUnitString").mXUnit);
}

bool call_SetUnitString(TBuiltinCall& call) {
  call.Fetch(2);
  call.ExpectCount(2, "Wrong number of arguments to 'SetUnitString(image,string)'");
  const std::string unit = call.Text(1);
  TImage& image = CalibratedImage(call, "SetUnitString");
  // As in call_setcalibration, an empty text changes nothing, so this cannot be used to clear a
  // unit.
  if (!unit.empty()) image.mXUnit = image.mYUnit = UnitText(unit);
  return call.ReturnNothing();
}


// Each row ties a script name to its handler and help text. Names are in lower case and in
// alphabetical order. Two names may share a handler, as adjustsampling and setsampling do, and
// then share its error texts too.
const TBuiltinFunction kCalibrationRows[] = {
    {"adjustsampling", call_adjustSampling,
     "void AdjustSampling(Image/Image3D theimage , number realSpaceSamplingInAllDirections) - Modifies the image such that the sampling is the same in all directions. Assumes units for the image to be the same as the imposed sampling"},
    {"getcalibration", call_getcalibration,
     "GetCalibration()"},
    {"getcalibrationunit", call_getcalibrationunit,
     "GetCalibrationUnit()"},
    {"getcalibrationunitstring", call_GetUnitString,
     "GetCalibrationUnitString()"},
    {"getscale", call_getscale,
     "GetScale()"},
    {"getunitstring", call_GetUnitString,
     "GetUnitString()"},
    {"setcalibration", call_setcalibration,
     "SetCalibration()"},
    {"setcalibrationunit", call_setcalibrationunit,
     "SetCalibrationUnit()"},
    {"setsampling", call_adjustSampling,
     "void SetSampling(Image/Image3D theimage , number realSpaceSamplingInAllDirections) - Modifies the image such that the sampling is the same in all directions. \n\tAssumes units for the image to be the same as the imposed sampling \n\tSame as AdjustSampling"},
    {"setscale", call_setscale,
     "void SetScale(Image, number dx [, number dy]) - Sets the scaling in x and y. If dy is missing, dy = dx \n\tDoes not alter the image. Just sets the values"},
    {"setunitstring", call_SetUnitString,
     "SetUnitString()"},
};

}  // namespace

// The span refers to the static table above, so it stays valid while the program runs and nothing
// is copied.
std::span<const TBuiltinFunction> CalibrationBuiltins() { return kCalibrationRows; }

}  // namespace qrvs::script
