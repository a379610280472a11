// Rounding, clipping, factorials, distances and signs.
#include "script/BuiltinTable.h"
#include "script/TBuiltinCall.h"
#include "image/TImage.h"
#include "image/TImage3D.h"
#include "numeric/Rounding.h"
#include "numeric/TArray3D.h"
#include "script/ScriptErrors.h"
#include "platform/FormatText.h"

#include <cmath>
#include <exception>
#include <limits>
#include <memory>
#include <string>
#include <string_view>

namespace qrvs::script {
namespace {

// A new image or volume bounded by the limits: values above hi become hi, then values below lo
// become lo (a bound that is not given is NaN and bounds nothing). Complex data are refused.
bool Bound(TBuiltinCall& call, const char* what, float lo, float hi) {
  // Complex data are looked for first, both in the variable's type and in the data's own flag. A
  // variable of complex type is thus refused as such even when it holds no image.
  const TVariable& v = call.Arg(0);
  if (v.mType == kComplexImage || v.mType == kComplexImage3D ||
      (v.IsImageType() && v.mImage != nullptr && v.mImage->mData->mIsComplex) ||
      (v.IsVolumeType() && v.mVolume != nullptr && v.mVolume->mData->mIsComplex)) {
    if (std::string_view(what) == "Clip") ThrowScriptText("Clip does not take a complex image");
    ScriptExecutionError(platform::FormatText("Argument %s to %s is not an image", v.mName.c_str(), what));
  }
  if (v.IsVolumeType()) {
    if (v.mVolume == nullptr) ImageDoesNotExist(v.mName);
    auto copy = NewVolumeOf(*v.mVolume);
    // NaN is the mark for "no bound", so a NaN passed in by the script also leaves that side open.
    if (!std::isnan(hi)) copy->mData->ceiling(hi);
    if (!std::isnan(lo)) copy->mData->floor(lo);
    VolumeChanged(*copy);
    return call.ReturnVolume(std::move(copy));
  }
  if (!v.IsImageType())
    ScriptExecutionError(platform::FormatText("Argument %s to %s is not an image", v.mName.c_str(), what));
  if (v.mImage == nullptr) ImageDoesNotExist(v.mName);
  auto copy = CopyOfImage(*v.mImage);
  // The order decides what happens when the limits cross. With lo = 5 and hi = 2, a pixel of 3
  // first becomes 2 and then 5, so the whole image ends at lo.
  if (!std::isnan(hi)) copy->mData->ceiling(hi);
  if (!std::isnan(lo)) copy->mData->floor(lo);
  ResetDisplay(*copy);
  return call.ReturnImage(std::move(copy));
}

// NaN is unequal even to itself, so Bound has to test for it with std::isnan and not with a
// comparison.
constexpr float kNoBound = std::numeric_limits<float>::quiet_NaN();

bool call_ceiling(TBuiltinCall& call) {
  call.Fetch(2);
  call.ExpectCount(2, "Wrong number of arguments to ceiling(image,number)");
  // The number is an upper limit and has nothing to do with rounding up: with 3, a pixel of 5
  // becomes 3 and one of 2.4 stays.
  return Bound(call, "Ceiling", kNoBound, call.Number(1));
}

bool call_floor(TBuiltinCall& call) {
  call.Fetch(2);
  call.ExpectCount(2, "Wrong number of arguments to floor(image,number)");
  // Likewise a lower limit and not rounding down: with 3, a pixel of 2.4 becomes 3 and one of 5.7
  // stays.
  return Bound(call, "floor", call.Number(1), kNoBound);
}

bool call_clip(TBuiltinCall& call) {
  call.Fetch(3);
  call.ExpectCount(3, "Wrong number of arguments to clip(number min,number max)");
  return Bound(call, "Clip", call.Number(1), call.Number(2));
}

// A whole-number function of a number, or of every real pixel of a copy of an image.
bool WholeNumbers(TBuiltinCall& call, const char* countText, float (*number)(float), void (TImage::*pixels)(),
                  bool factorial = false) {
  // The operation comes in twice, as a plain function for a number and as a TImage member for
  // pixels. The two must agree, or a script would get different answers for a number and for a
  // pixel of the same value.
  call.Fetch(1);
  call.ExpectCount(1, countText);
  const TVariable& v = call.Arg(0);
  if (v.mType == kNumber) return call.ReturnNumber(number(v.mNumber));
  if (!v.IsImageType()) {
    if (factorial)
      ScriptExecutionError(
          platform::FormatText("The argument %s to factorial is not an image or a number", v.mName.c_str()));
    ThrowScriptText("Wrong type of arguments to round");
  }
  if (v.mImage == nullptr) ImageDoesNotExist(v.mName);
  auto copy = CopyOfImage(*v.mImage);
  ((*copy).*pixels)();
  // The member has rewritten the pixels of the copy, so statistics taken from the old values would
  // no longer describe it.
  copy->mData->ResetStatistics();
  return call.ReturnImage(std::move(copy));
}

bool call_round(TBuiltinCall& call) {
  return WholeNumbers(call, "Wrong number of arguments to round", numeric::RoundHalfAway, &TImage::round);
}

bool call_trunc(TBuiltinCall& call) {
  // The fraction is cut off towards zero, so 2.7 gives 2 and -2.7 gives -2. A lambda is used
  // because std::trunc is overloaded.
  return WholeNumbers(call, "Wrong number of arguments to round", [](float x) { return std::trunc(x); }, &TImage::trunc);
}

// n! of the nearest whole number, in double: 0! = 1, negative n give 0.
bool call_factorial(TBuiltinCall& call) {
  // The argument is rounded first, so 3.4 counts as 3 and gives 6. The product is formed in
  // double, but the result is a float, and 34!, about 2.95e38, is the last factorial that fits
  // one.
  return WholeNumbers(
      call, "Wrong number of arguments to factorial",
      [](float x) { return static_cast<float>(numeric::Factorial(static_cast<double>(numeric::RoundHalfAway(x)))); },
      &TImage::factorial, true);
}

bool call_distance(TBuiltinCall& call) {
  call.Fetch(2);
  call.ExpectCount(2, "Wrong number of arguments to:  number distance(number,number)");
  const float x = call.Number(0), y = call.Number(1);
  // For 3 and 4 this gives 5. The squares are formed in float, so an argument beyond about 1.8e19
  // gives infinity.
  return call.ReturnNumber(std::sqrt(x * x + y * y));
}

// +1 for x >= 0, as the help says; -1 below 0 and for NaN.
bool call_sign(TBuiltinCall& call) {
  call.Fetch(1);
  call.ExpectCount(1, "Wrong number of arguments to:  number sgn(number)");
  // Negative zero compares equal to zero and so gives +1.
  return call.ReturnNumber(call.Number(0) >= 0 ? 1.0f : -1.0f);
}

// int and trunc are two names for one handler, and so are near and round.
const TBuiltinFunction kRoundingRows[] = {
    {"ceiling", call_ceiling,
     "image/image3d Ceiling(image/image3d , number maxValue)"},
    {"clip", call_clip,
     "image/image3d Clip(image/image3d img,number min, number max)\t Returns an image resulting from clipping the input image between min and max"},
    {"distance", call_distance,
     "number distance(number x, number y)\n\tReturn sqrt(x*x+y*y)"},
    {"factorial", call_factorial,
     "Factorial()"},
    {"floor", call_floor,
     "Floor(image)"},
    {"int", call_trunc,
     "Int()"},
    {"near", call_round,
     "Near()"},
    {"round", call_round,
     "Round()"},
    {"sgn", call_sign,
     "number sgn(realnumberexpression x)\n\tReturn +1 if x >= 0 and -1 otherwise"},
    {"trunc", call_trunc,
     "Trunc()"},
};

}  // namespace

std::span<const TBuiltinFunction> RoundingBuiltins() { return kRoundingRows; }

}  // namespace qrvs::script
