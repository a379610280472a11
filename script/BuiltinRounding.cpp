// Rounding, clipping, factorials, distances and signs.
#include "script/BuiltinTable.h"
#include "script/TBuiltinCall.h"
#include "image/TImage.h"
#include "script/ScriptErrors.h"

#include <cmath>

namespace qrvs::script {
namespace {

// int(x): truncation toward zero of a number, or of every pixel of an image.
bool call_trunc(TBuiltinCall& call) {
  auto args = call.GetFunctionParameters(1);
  if (args.size() != 1) ThrowScriptText("Wrong number of arguments to trunc(number)");
  TVariable& v = *args[0];
  if (v.mType == kNumber) {
    call.Result().SetNumber(std::trunc(v.mNumber));
    return true;
  }
  if (v.IsImageType() && v.mImage != nullptr) {
    v.mImage->trunc();
    ImageChanged(*v.mImage);
    call.Result().SetImage(v.ReleaseImage(), v.mType);
    return true;
  }
  return false;
}


// ---- Rows whose handlers come later --------------------------------------------------------------

constexpr BuiltinHandler call_ceiling = nullptr;
constexpr BuiltinHandler call_clip = nullptr;
constexpr BuiltinHandler call_distance = nullptr;
constexpr BuiltinHandler call_factorial = nullptr;
constexpr BuiltinHandler call_floor = nullptr;
constexpr BuiltinHandler call_round = nullptr;
constexpr BuiltinHandler call_sign = nullptr;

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
