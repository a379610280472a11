// Element-wise functions of numbers, complex numbers, images and volumes.
#include "script/BuiltinTable.h"
#include "script/TBuiltinCall.h"
#include "image/TImage.h"
#include "image/TImage3D.h"
#include "numeric/TArray.h"
#include "numeric/TArray3D.h"
#include "script/ElementwiseProcedure.h"
#include "script/ScriptErrors.h"
#include "platform/FormatText.h"

#include <cmath>
#include <complex>
#include <exception>
#include <memory>
#include <numbers>
#include <utility>
#include <vector>

namespace qrvs::script {
namespace {

using Complex = std::complex<double>;


// Single-precision number forms, as the arrays compute them.
#define QRVS_NUMBER(expr) [](float x, float) -> float { return expr; }
#define QRVS_COMPLEX(expr) [](Complex z, double) -> Complex { return expr; }
#define QRVS_ARRAY(call) [](TArray& a, float) { a.call; }
#define QRVS_VOLUME(call) [](TArray3D& a, float) { a.call; }

const TElementwise kLog10{"Wrong number of arguments to log10", "Wrong type of arguments to log10",
                          QRVS_NUMBER(std::log10(x)), QRVS_COMPLEX(std::log10(z)), QRVS_ARRAY(log10()), QRVS_VOLUME(log10())};
const TElementwise kLog2{"Wrong number of arguments to log2", "Wrong type of arguments to log2",
                         QRVS_NUMBER(std::log2(x)), QRVS_COMPLEX(std::log(z) / std::numbers::ln2), QRVS_ARRAY(log2()), QRVS_VOLUME(log2())};
const TElementwise kLog{"Wrong number of arguments to log", "Wrong type of arguments to log",
                        QRVS_NUMBER(std::log(x)), QRVS_COMPLEX(std::log(z)), QRVS_ARRAY(log()), QRVS_VOLUME(log())};
// log(v + 1) and exp(v) − 1 shift the real part only, on numbers as on arrays.
const TElementwise kLog1{"Wrong number of arguments to log1", "Wrong type of arguments to log1",
                         QRVS_NUMBER(static_cast<float>(std::log1p(static_cast<double>(x)))),
                         QRVS_COMPLEX(std::log(z + 1.0)),
                         [](TArray& a, float) { a += 1.0f; a.log(); },
                         [](TArray3D& a, float) { a += 1.0f; a.log(); }};
const TElementwise kExp{"Wrong number of arguments to exp", "Wrong type of arguments to exp",
                        QRVS_NUMBER(std::exp(x)), QRVS_COMPLEX(std::exp(z)), QRVS_ARRAY(exp()), QRVS_VOLUME(exp())};
const TElementwise kExp1{"Wrong number of arguments to exp1", "Wrong type of arguments to exp1",
                         QRVS_NUMBER(static_cast<float>(std::expm1(static_cast<double>(x)))),
                         QRVS_COMPLEX(std::exp(z) - 1.0),
                         [](TArray& a, float) { a.exp(); a -= 1.0f; },
                         [](TArray3D& a, float) { a.exp(); a -= 1.0f; }};
const TElementwise kPow2{"Wrong number of arguments to pow2/exp2", "Wrong type of arguments to pow2/exp2",
                         QRVS_NUMBER(static_cast<float>(std::exp2(static_cast<double>(x)))),
                         QRVS_COMPLEX(std::exp(z * std::numbers::ln2)), QRVS_ARRAY(pow2()), QRVS_VOLUME(pow2())};
const TElementwise kPow10{"Wrong number of arguments to pow10/exp10", "Wrong type of arguments to pow10/exp10",
                          QRVS_NUMBER(static_cast<float>(std::pow(10.0, static_cast<double>(x)))),
                          QRVS_COMPLEX(std::exp(z * std::numbers::ln10)), QRVS_ARRAY(pow10()), QRVS_VOLUME(pow10())};
const TElementwise kSqrt{"Wrong number of arguments to sqrt", "Wrong type of arguments to sqrt",
                         QRVS_NUMBER(std::sqrt(x)), QRVS_COMPLEX(std::sqrt(z)), QRVS_ARRAY(sqrt()), QRVS_VOLUME(sqrt())};
const TElementwise kSq{"Wrong number of arguments to sq/square", "Wrong type of arguments to sq/square",
                       QRVS_NUMBER(x * x), QRVS_COMPLEX(z * z), QRVS_ARRAY(sq()), QRVS_VOLUME(sq())};
const TElementwise kAbs{"Wrong number of arguments to Abs", "Wrong type of arguments to Abs",
                        QRVS_NUMBER(std::fabs(x)), nullptr, QRVS_ARRAY(abs()), QRVS_VOLUME(abs())};
const TElementwise kPow{"Wrong number of arguments to pow", "Wrong type of arguments to pow",
                        [](float x, float p) { return static_cast<float>(std::pow(static_cast<double>(x), static_cast<double>(p))); },
                        [](Complex z, double p) { return std::pow(z, p); },
                        [](TArray& a, float p) { a.pow(p); }, [](TArray3D& a, float p) { a.pow(p); }};

#define QRVS_TRIG(name, count)                                                                       \
  const TElementwise k_##name{count, "Wrong type of arguments to " #name, QRVS_NUMBER(std::name(x)), \
                              nullptr, QRVS_ARRAY(name()), QRVS_VOLUME(name()), true};
QRVS_TRIG(sin, "Wrong number of arguments to sin")
QRVS_TRIG(cos, "Wrong number of arguments to cos")
QRVS_TRIG(tan, "Wrong number of arguments to tan")
QRVS_TRIG(asin, "Wrong number of arguments to asin")
QRVS_TRIG(acos, "Wrong number of arguments to acos")
QRVS_TRIG(atan, "Wrong number of arguments to atan(number)")
QRVS_TRIG(sinh, "Wrong number of arguments to sinh")
QRVS_TRIG(cosh, "Wrong number of arguments to cosh")
QRVS_TRIG(tanh, "Wrong number of arguments to tanh")
QRVS_TRIG(asinh, "Wrong number of arguments to asinh(image)")
QRVS_TRIG(acosh, "Wrong number of arguments to acosh(image)")
QRVS_TRIG(atanh, "Wrong number of arguments to atanh(image)")
#undef QRVS_TRIG
#undef QRVS_NUMBER
#undef QRVS_COMPLEX
#undef QRVS_ARRAY
#undef QRVS_VOLUME

bool call_log10(TBuiltinCall& call) { return ApplyElementwise(call, kLog10, 1); }
bool call_log2(TBuiltinCall& call) { return ApplyElementwise(call, kLog2, 1); }
bool call_log(TBuiltinCall& call) { return ApplyElementwise(call, kLog, 1); }
bool call_log1(TBuiltinCall& call) { return ApplyElementwise(call, kLog1, 1); }
bool call_exp(TBuiltinCall& call) { return ApplyElementwise(call, kExp, 1); }
bool call_exp1(TBuiltinCall& call) { return ApplyElementwise(call, kExp1, 1); }
bool call_pow2(TBuiltinCall& call) { return ApplyElementwise(call, kPow2, 1); }
bool call_pow10(TBuiltinCall& call) { return ApplyElementwise(call, kPow10, 1); }
bool call_sqrt(TBuiltinCall& call) { return ApplyElementwise(call, kSqrt, 1); }
bool call_sq(TBuiltinCall& call) { return ApplyElementwise(call, kSq, 1); }
bool call_abs(TBuiltinCall& call) { return ApplyElementwise(call, kAbs, 1); }
bool call_pow(TBuiltinCall& call) { return ApplyElementwise(call, kPow, 2); }
bool call_sin(TBuiltinCall& call) { return ApplyElementwise(call, k_sin, 1); }
bool call_cos(TBuiltinCall& call) { return ApplyElementwise(call, k_cos, 1); }
bool call_tan(TBuiltinCall& call) { return ApplyElementwise(call, k_tan, 1); }
bool call_asin(TBuiltinCall& call) { return ApplyElementwise(call, k_asin, 1); }
bool call_acos(TBuiltinCall& call) { return ApplyElementwise(call, k_acos, 1); }
bool call_atan(TBuiltinCall& call) { return ApplyElementwise(call, k_atan, 1); }
bool call_sinh(TBuiltinCall& call) { return ApplyElementwise(call, k_sinh, 1); }
bool call_cosh(TBuiltinCall& call) { return ApplyElementwise(call, k_cosh, 1); }
bool call_tanh(TBuiltinCall& call) { return ApplyElementwise(call, k_tanh, 1); }
bool call_asinh(TBuiltinCall& call) { return ApplyElementwise(call, k_asinh, 1); }
bool call_acosh(TBuiltinCall& call) { return ApplyElementwise(call, k_acosh, 1); }
bool call_atanh(TBuiltinCall& call) { return ApplyElementwise(call, k_atanh, 1); }

// atan2(y, x) of numbers, of images (a number spread over the other image), or the phase of one
// complex image. Two images must have one size.
bool call_atan2(TBuiltinCall& call) {
  constexpr const char* kCount = "Wrong number of arguments to atan2(number,number) or atan2(image,image)";
  call.Fetch(2);
  if (call.Count() == 0) ThrowScriptText(kCount);
  if (call.Count() == 1) {
    const TVariable& v = call.Arg(0);
    if (!v.IsImageType()) ThrowScriptText(kCount);
    if (v.mImage == nullptr) ImageDoesNotExist(v.mName);
    if (!v.mImage->mData->mIsComplex) ThrowScriptText("Argument to atan2(image) must be a complex image");
    auto copy = CopyOfImage(*v.mImage);
    copy->mData->atan2();
    ResetReal(*copy);
    return call.ReturnImage(std::move(copy));
  }
  const TVariable& y = call.Arg(0);
  const TVariable& x = call.Arg(1);
  if (!y.IsImageType() && !x.IsImageType())
    return call.ReturnNumber(static_cast<float>(std::atan2(static_cast<double>(y.ScalarValue()), static_cast<double>(x.ScalarValue()))));
  for (const TVariable* v : {&y, &x}) {
    if (v->IsImageType() && v->mImage == nullptr) ImageDoesNotExist(v->mName);
    if (v->IsImageType() && v->mImage->mData->mIsComplex) ThrowScriptText("Wrong type of arguments to atan2");
    if (!v->IsImageType() && v->mType != kNumber) ThrowScriptText("Wrong type of arguments to atan2");
  }
  const TImage& shape = y.IsImageType() ? *y.mImage : *x.mImage;
  const auto imageOf = [&](const TVariable& v) {
    auto image = CopyOfImage(shape);
    if (v.IsImageType()) {
      if (v.mImage->mData->mWidth != shape.mData->mWidth || v.mImage->mData->mHeight != shape.mData->mHeight)
        ThrowScriptText("The images given to atan2 differ in size");
      *image->mData = *v.mImage->mData;
    } else {
      *image->mData = v.mNumber;
    }
    return image;
  };
  const auto yImage = imageOf(y);
  const auto xImage = imageOf(x);
  auto angles = std::make_unique<TImage>(*xImage, *yImage);
  angles->mData->atan2();
  ResetReal(*angles);
  return call.ReturnImage(std::move(angles));
}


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

// f on every element of the array. A function that keeps the element type goes by blocks of
// rows (through views of them), so that a stop is seen while a large image is worked on; each
// element's value is the same either way.
void ApplyToRows(const TElementwise& f, TArray& a, float p) {
  if (f.realResult || a.mData == nullptr) {
    f.array(a, p);
    return;
  }
  const long width = a.mWidth;
  const long perElement = a.mIsComplex ? 2 : 1;
  ForEachRowBlock(a.mHeight, width * perElement, [&](long first, long last) {
    TArray rows = a.RowsView(first, last);
    f.array(rows, p);
  });
}

}  // namespace

bool ApplyElementwise(TBuiltinCall& call, const TElementwise& f, std::size_t arguments) {
  call.Fetch(arguments);
  if (call.Count() < arguments) ThrowScriptText(f.countText);
  const float p = arguments > 1 ? call.Number(1) : 0.0f;
  const TVariable& v = call.Arg(0);
  switch (v.mType) {
    case kNumber: return call.ReturnNumber(f.number(v.mNumber, p));
    case kComplexNumber: {
      if (f.complex == nullptr || f.realOnly) ThrowScriptText(f.typeText);
      const Complex z = f.complex(Complex(v.mComplex.re, v.mComplex.im), p);
      if (f.complexGivesNumber) return call.ReturnNumber(static_cast<float>(z.real()));
      return call.ReturnComplex({static_cast<float>(z.real()), static_cast<float>(z.imag())});
    }
    case kImage:
    case kComplexImage: {
      if (v.mImage == nullptr) ImageDoesNotExist(v.mName);
      if (f.realOnly && v.mImage->mData->mIsComplex) ThrowScriptText(f.typeText);
      auto copy = CopyOfImage(*v.mImage);
      ApplyToRows(f, *copy->mData, p);
      if (f.leavesReciprocalSpace) {
        copy->mIsRealSpace = true;
        copy->mData->mStorageMode = kRealSpaceStorage;
      }
      if (f.realResult) ResetReal(*copy);
      else ResetDisplay(*copy);
      return call.ReturnImage(std::move(copy));
    }
    case kImage3D:
    case kComplexImage3D: {
      if (v.mVolume == nullptr)
        ScriptExecutionError(platform::FormatText(
            f.realOnly ? "The Image %s does not exist" : "The 3D Image %s does not exist", v.mName.c_str()));
      if (f.realOnly && v.mVolume->mData->mIsComplex) ThrowScriptText(f.typeText);
      auto copy = NewVolumeOf(*v.mVolume);
      f.volume(*copy->mData, p);
      if (f.realResult) {
        copy->mIsComplex = copy->mData->mIsComplex;
        copy->mInverseIsReal = true;
      }
      VolumeChanged(*copy);
      return call.ReturnVolume(std::move(copy));
    }
    default: ThrowScriptText(f.typeText);
  }
}

std::span<const TBuiltinFunction> ElementwiseBuiltins() { return kElementwiseRows; }

ElementwiseNumber OneArgumentNumberFunction(std::size_t row) {
  static const std::vector<ElementwiseNumber> byRow = [] {
    const std::pair<BuiltinHandler, const TElementwise*> oneArgument[] = {
        {call_exp, &kExp},     {call_exp1, &kExp1},   {call_pow2, &kPow2},   {call_pow10, &kPow10},
        {call_sqrt, &kSqrt},   {call_sq, &kSq},       {call_abs, &kAbs},     {call_sin, &k_sin},
        {call_cos, &k_cos},    {call_tan, &k_tan},    {call_asin, &k_asin},  {call_acos, &k_acos},
        {call_atan, &k_atan},  {call_sinh, &k_sinh},  {call_cosh, &k_cosh},  {call_tanh, &k_tanh},
        {call_asinh, &k_asinh}, {call_acosh, &k_acosh}, {call_atanh, &k_atanh}};
    std::vector<ElementwiseNumber> functions;
    for (const TBuiltinFunction& r : BuiltinFunctions()) {
      ElementwiseNumber f = nullptr;
      for (const auto& [handler, elementwise] : oneArgument)
        if (r.handler == handler) f = elementwise->number;
      functions.push_back(f);
    }
    return functions;
  }();
  return row < byRow.size() ? byRow[row] : nullptr;
}

}  // namespace qrvs::script
