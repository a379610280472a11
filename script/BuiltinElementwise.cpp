// Element-wise functions of numbers, complex numbers, images and volumes.
#include "script/BuiltinTable.h"
#include "script/TBuiltinCall.h"

namespace qrvs::script {
namespace {


// ---- Rows whose handlers come later --------------------------------------------------------------

constexpr BuiltinHandler call_abs = nullptr;
constexpr BuiltinHandler call_acos = nullptr;
constexpr BuiltinHandler call_acosh = nullptr;
constexpr BuiltinHandler call_asin = nullptr;
constexpr BuiltinHandler call_asinh = nullptr;
constexpr BuiltinHandler call_atan = nullptr;
constexpr BuiltinHandler call_atan2 = nullptr;
constexpr BuiltinHandler call_atanh = nullptr;
constexpr BuiltinHandler call_cos = nullptr;
constexpr BuiltinHandler call_cosh = nullptr;
constexpr BuiltinHandler call_exp = nullptr;
constexpr BuiltinHandler call_exp1 = nullptr;
constexpr BuiltinHandler call_pow10 = nullptr;
constexpr BuiltinHandler call_pow2 = nullptr;
constexpr BuiltinHandler call_log = nullptr;
constexpr BuiltinHandler call_log1 = nullptr;
constexpr BuiltinHandler call_log10 = nullptr;
constexpr BuiltinHandler call_log2 = nullptr;
constexpr BuiltinHandler call_pow = nullptr;
constexpr BuiltinHandler call_sin = nullptr;
constexpr BuiltinHandler call_sinh = nullptr;
constexpr BuiltinHandler call_sq = nullptr;
constexpr BuiltinHandler call_sqrt = nullptr;
constexpr BuiltinHandler call_tan = nullptr;
constexpr BuiltinHandler call_tanh = nullptr;

const TBuiltinFunction kElementwiseRows[] = {
    {"abs", call_abs,
     "number/Image/Image3d abs(number/image/image3d) Returns a number/Image/Image3D corresponding to the absolute value of the input"},
    {"acos", call_acos,
     "number/Image/Image3d acos(number/image/image3d) Returns a number/Image/Image3D corresponding to the arccosine of the input"},
    {"acosh", call_acosh,
     "number/Image/Image3d acosh(image) Returns a number/Image/Image3D corresponding to the hyperbolic arccosine of the input"},
    {"asin", call_asin,
     "number/Image/Image3d asin(number/Image/Image3d) Returns a number/Image/Image3D corresponding to the arc sine of the input"},
    {"asinh", call_asinh,
     "number/Image/Image3d asinh(number/Image/Image3d) Returns a number/Image/Image3D corresponding to the hyperbolic arc sine of the input"},
    {"atan", call_atan,
     "number/Image/Image3d atan(number/Image/Image3d) Returns a number/Image/Image3D corresponding to the arc tangent of the input"},
    {"atan2", call_atan2,
     "number/Image atan2(number y,number x/image y, image x) Returns a number/Image corresponding to the atan2(y,x) of the input"},
    {"atanh", call_atanh,
     "number/Image/Image3d atanh(number/Image/Image3d) Returns a number/Image/Image3D corresponding to the hyperbolic arc tangent of the input"},
    {"cos", call_cos,
     "number/Image/Image3D cos(number/Image/Image3D) Returns a number/Image/Image3D corresponding to the cosine of the input"},
    {"cosh", call_cosh,
     "number/Image/Image3D cosh(number/Image/Image3D) Returns a number/Image/Image3D corresponding to the hyperbolic cosine of the input"},
    {"exp", call_exp,
     "exp(image)"},
    {"exp1", call_exp1,
     "Exp1(image)"},
    {"exp10", call_pow10,
     "exp10(image)"},
    {"exp2", call_pow2,
     "exp2(image)"},
    {"log", call_log,
     "log(image)"},
    {"log1", call_log1,
     "Log1(image): Replaces the values in the image by log(value+1)"},
    {"log10", call_log10,
     "Log10(image)"},
    {"log2", call_log2,
     "Log2(image)"},
    {"pow", call_pow,
     "Pow(image)"},
    {"pow10", call_pow10,
     "Pow10(image)"},
    {"pow2", call_pow2,
     "pow2(image)"},
    {"sin", call_sin,
     "sin(image)"},
    {"sinh", call_sinh,
     "sinh(image)"},
    {"sq", call_sq,
     "sq(image)"},
    {"sqrt", call_sqrt,
     "sqrt(image)"},
    {"square", call_sq,
     "square(image)"},
    {"tan", call_tan,
     "aan(image)"},
    {"tanh", call_tanh,
     "tanh(image)"},
};

}  // namespace

std::span<const TBuiltinFunction> ElementwiseBuiltins() { return kElementwiseRows; }

}  // namespace qrvs::script
