// Special functions, random numbers and model images.
#include "script/BuiltinTable.h"
#include "script/TBuiltinCall.h"
#include "image/TImage.h"
#include "image/TImage3D.h"
#include "numeric/NVSpiral.h"
#include "numeric/RandomNumbers.h"
#include "numeric/SphericalBessel.h"
#include "numeric/TArray3D.h"
#include "script/ScriptErrors.h"
#include "script/ScriptRun.h"
#include "script/TScriptInterpreter.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>
#include <numbers>
#include <string>

namespace qrvs::script {
namespace {

// A function of one number: exactly one argument, which must be a number.
bool OfOneNumber(TBuiltinCall& call, const char* signature, float (*f)(float)) {
  // The count is checked before the argument is looked at, and the type before mNumber is read. f
  // is a plain function pointer, so only lambdas without captures can be passed.
  call.Fetch(1);
  call.ExpectCount(1, std::string("Wrong number of arguments to ") + signature);
  if (call.Arg(0).mType != kNumber) ThrowScriptText(std::string("Wrong type of argument to ") + signature);
  return call.ReturnNumber(f(call.Arg(0).mNumber));
}

// For functions that exist in double: x is widened, and the result is rounded to float just once.
float InDouble(double (*f)(double), float x) { return static_cast<float>(f(static_cast<double>(x))); }

// The lambda picks the float version; std::erf is overloaded and its name alone would not settle
// which one is meant.
bool call_erf(TBuiltinCall& call) { return OfOneNumber(call, "erf(number)", [](float x) { return std::erf(x); }); }
bool call_erfc(TBuiltinCall& call) { return OfOneNumber(call, "erfc(number)", [](float x) { return std::erfc(x); }); }
// Gamma(n) is (n - 1)! for whole n, so 5 gives 24. The result leaves the range of float a little
// above x = 35.
bool call_Gamma(TBuiltinCall& call) { return OfOneNumber(call, "Gamma(number)", [](float x) { return std::tgamma(x); }); }
// This is the logarithm of the absolute value of Gamma, so the sign that Gamma has at some
// negative arguments is lost.
bool call_LogGamma(TBuiltinCall& call) { return OfOneNumber(call, "LogGamma(number)", [](float x) { return std::lgamma(x); }); }
bool call_BesselJ0(TBuiltinCall& call) { return OfOneNumber(call, "BesselJ0(number)", [](float x) { return InDouble(::j0, x); }); }
bool call_BesselJ1(TBuiltinCall& call) { return OfOneNumber(call, "BesselJ1(number)", [](float x) { return InDouble(::j1, x); }); }
// The functions of the second kind fall to minus infinity as x approaches zero from above, unlike
// J0 and J1, which are finite there.
bool call_BesselY0(TBuiltinCall& call) { return OfOneNumber(call, "BesselY0(number)", [](float x) { return InDouble(::y0, x); }); }
bool call_BesselY1(TBuiltinCall& call) { return OfOneNumber(call, "BesselY1(number)", [](float x) { return InDouble(::y1, x); }); }

// Cylindrical Bessel functions of whole order n (truncated) and x.
bool OfOrder(TBuiltinCall& call, const char* what, double (*f)(int, double)) {
  call.Fetch(2);
  call.ExpectCount(2, std::string("Wrong number of arguments to ") + what + "(number n, number argument)");
  if (call.Arg(0).mType != kNumber) ThrowScriptText(std::string("Wrong type of argument to ") + what + "(number n, number argument)");
  const long n = call.Whole(0);
  // The limit applies to negative orders too. It keeps the conversion to int below exact and
  // bounds the work of a recurrence over the order.
  if (std::labs(n) > 10000) ThrowScriptText(std::string("The order of ") + what + " is too large");
  return call.ReturnNumber(static_cast<float>(f(static_cast<int>(n), static_cast<double>(call.Number(1)))));
}

bool call_BesselJN(TBuiltinCall& call) { return OfOrder(call, "BesselJN", ::jn); }
bool call_BesselYN(TBuiltinCall& call) { return OfOrder(call, "BesselYN", ::yn); }

// Spherical Bessel functions: (n, x) gives the number; (n [, size [, rmin [, rmax]]]) the
// radial image of orders 0 to 3.
bool Spherical(TBuiltinCall& call, bool secondKind) {
  const std::string name = secondKind ? "SphericalBesselY" : "SphericalBesselJ";
  call.Fetch(4);
  // Two arguments are taken as order and x, whatever their size: (1, 64) is the value at 64, not
  // an image 64 pixels wide. A third argument is what makes (1, 64, 0) an image.
  if (call.Count() == 2) {
    if (call.Arg(0).mType != kNumber) ThrowScriptText("Wrong type of argument to number " + name + "(number n, number argument)");
    // The order is limited before it is narrowed to int: 9 is passed on as 4 and -7 as -1. Orders
    // 0 to 3 go through unchanged.
    const int n = static_cast<int>(std::clamp(call.Whole(0), -1L, 4L));
    return call.ReturnNumber(secondKind ? sphericalyn(n, call.Number(1)) : sphericaljn(n, call.Number(1)));
  }
  if (call.Count() > 0 && call.Arg(0).mType != kNumber)
    ThrowScriptText("Wrong type of argument to " + name + "(number n, number sizeOfImage [, number rmin = 0 ] [, number rmax = 10])");
  const long n = call.Whole(0);
  // Only the upper end is refused here. A negative order gets past this test and is caught below,
  // where the image is left unfilled.
  if (n > 3) ThrowScriptText("Only order up to 3 for image " + name + "(number n, number sizeOfImage, number rmin, number rmax)");
  const long size = call.Whole(1);
  const float rmin = call.Count() >= 3 ? call.Number(2) : 0.0f;
  const float rmax = call.Count() == 4 ? call.Number(3) : 10.0f;
  // The pixel count is formed in double, since size * size could overflow a long and then slip
  // under the limit.
  if (size < 1 || static_cast<double>(size) * static_cast<double>(size) > MaxScriptImagePixels())
    ThrowScriptText("The size of the " + name + " image must be at least 1");
  auto image = std::make_unique<TImage>(size, size);
  if (n >= 0) {
    if (secondKind) image->BesselY(static_cast<int>(n), rmin, rmax);
    else image->BesselJ(static_cast<int>(n), rmin, rmax);
  }
  ResetDisplay(*image);
  return call.ReturnImage(std::move(image));
}

bool call_SphericalBesselJ(TBuiltinCall& call) { return Spherical(call, false); }
bool call_SphericalBesselY(TBuiltinCall& call) { return Spherical(call, true); }

bool call_GaussianRandom(TBuiltinCall& call) {
  call.Fetch(1);
  call.ExpectCount(0, "Wrong number of arguments to number GaussianRandom()");
  return call.ReturnNumber(GuassianRandomNumber());
}

bool call_UniformRandom(TBuiltinCall& call) {
  call.Fetch(1);
  call.ExpectCount(0, "Wrong number of arguments to number UniformRandom()");
  return call.ReturnNumber(ran1());
}

// A number, or an image or volume of the implicit image size, of uniform values times the scale.
bool call_random(TBuiltinCall& call) {
  call.Fetch(1);
  const TScriptInterpreter& interpreter = call.Interpreter();
  const long w = interpreter.mImageWidth, h = interpreter.mImageHeight, d = interpreter.mImageDepth;
  // Without an image size a call still works if it has a scale: random(5) gives one number, while
  // random() is an error.
  if (w == 0 && call.Count() != 1) ThrowScriptText("calling random() with unknown image dimensions");
  const float scale = call.Count() == 1 ? call.Number(0) : 1.0f;
  // A width of 0 or 1 means that a single value is wanted. It is complex only when the width is 1
  // and the variable being assigned is complex.
  if (w <= 1) {
    if (w == 1 && interpreter.mVariableIsComplex) {
      // The real part is drawn in a statement of its own, so it takes the earlier number of the
      // sequence. The scale applies to both parts.
      const float re = scale * ran1();
      return call.ReturnComplex({re, scale * ran1()});
    }
    return call.ReturnNumber(scale * ran1());
  }
  // A depth of 0 or 1 counts as a flat image; only from 2 on is a volume made.
  if (d >= 2) {
    auto volume = std::make_unique<TImage3D>(w, h, d);
    float* v = volume->mData->mData;
    for (long i = 0; i < volume->mData->mCount; ++i) v[i] = scale * ran1();
    volume->mName = "untitled";
    VolumeChanged(*volume);
    return call.ReturnVolume(std::move(volume));
  }
  auto image = std::make_unique<TImage>(w, h);
  float* p = image->mData->mData;
  for (long i = 0; i < image->mData->mCount; ++i) p[i] = scale * ran1();
  ResetDisplay(*image);
  return call.ReturnImage(std::move(image));
}

bool call_pi(TBuiltinCall& call) {
  call.Fetch(0);
  return call.ReturnNumber(std::numbers::pi_v<float>);
}

// A centred spot of width × height pixels; the peak 1 lies at (W/2, H/2).
bool Spot(TBuiltinCall& call, const char* countText, float (*profile)(float r2, float width)) {
  call.Fetch(3);
  call.ExpectCount(3, countText);
  const long w = call.Whole(0), h = call.Whole(1);
  // The product is taken in double, so two large sides cannot overflow and pass as a small image.
  if (w < 1 || h < 1 || static_cast<double>(w) * static_cast<double>(h) > MaxScriptImagePixels())
    ThrowScriptText("The image size " + std::to_string(w) + " x " + std::to_string(h) + " is not possible");
  const float width = call.Number(2);
  auto image = std::make_unique<TImage>(w, h);
  float* p = image->mData->mData;
  for (long k = 0; k < h; ++k)
    for (long c = 0; c < w; ++c) {
      // The halves are whole numbers. A width of 5 puts the centre in column 2 with offsets -2 to
      // 2; a width of 4 also puts it in column 2, with offsets -2 to 1.
      const float x = static_cast<float>(c - w / 2), y = static_cast<float>(k - h / 2);
      // The profile receives the squared distance, which saves a root for each pixel; both
      // profiles need only the square.
      p[c + k * w] = profile(x * x + y * y, width);
    }
  ResetDisplay(*image);
  return call.ReturnImage(std::move(image));
}

// The exponent is -r²/s² without the usual factor of 2, so the value at r = s is 1/e, about 0.368.
// Beyond r = 5 s, where the curve has dropped to about 1.4e-11, pixels are set to exactly 0.
bool call_gaussian(TBuiltinCall& call) {
  return Spot(call, "Wrong number of arguments to Gaussian(number width, number height, number sigma",
              [](float r2, float s) { return r2 > 25 * s * s ? 0.0f : std::exp(-r2 / (s * s)); });
}

// The profile is (1 + r²/g²) to the power -1.5, so at r = g it is about 0.354. It has no cut-off,
// and the tails reach the image's edges.
bool call_lorentzian(TBuiltinCall& call) {
  return Spot(call, "Wrong number of arguments to Lorentzian(number width, number height, number gamma",
              [](float r2, float g) { return static_cast<float>(1.0 / std::pow(static_cast<double>(r2 / (g * g) + 1), 1.5)); });
}


// ---- Rows whose handlers come with the lattice-image analysis --------------------------------------------------------------

// The spiral search pattern of the radius (truncated) as an image of N × 2 pixels: row 0 the x
// offsets, row 1 the y offsets of its N points in search order.
bool call_Spiral(TBuiltinCall& call) {
  call.Fetch(1);
  call.ExpectCount(1, "Wrong number of arguments to Spiral(number radius)");
  if (call.Arg(0).mType != kNumber) ThrowScriptText("The radius must be a number");
  const float radius = call.Number(0);
  // The negation refuses NaN as well. The upper end is kMaxRadius + 1, exclusive, because the
  // fraction is dropped afterwards: kMaxRadius + 0.5 is accepted and counts as kMaxRadius.
  if (!(radius >= 1.0f && radius < static_cast<float>(NVSpiral::kMaxRadius + 1)))
    ThrowScriptText("The radius of Spiral must lie between 1 and " + std::to_string(NVSpiral::kMaxRadius));
  // The number of points follows from the radius and is known only once the pattern exists, so the
  // image is made after it. A radius of 3.9 gives the pattern of 3.
  const NVSpiral spiral(static_cast<int>(radius));
  const long n = spiral.Count();
  auto image = std::make_unique<TImage>(n, 2);
  float* p = image->mData->mData;
  for (long i = 0; i < n; ++i) {
    // The image is n wide, so index i lies in row 0 and i + n directly below it in row 1. Each
    // column thus holds the x and y of one point.
    p[i] = static_cast<float>(spiral.x(static_cast<int>(i)));
    p[i + n] = static_cast<float>(spiral.y(static_cast<int>(i)));
  }
  image->SetName("Spiral");
  ResetDisplay(*image);
  return call.ReturnImage(std::move(image));
}

// Several names share a handler, such as besselj and besseljn. The spherical functions have two
// rows each with the same name and handler, one for the help text of the image form and one for
// that of the number form.
const TBuiltinFunction kSpecialRows[] = {
    {"besselj", call_BesselJN,
     "number BesselJ(number n, number arg) or image BesselJ(number n, number sizeOfImage, number rmin, number rmax)"},
    {"besselj0", call_BesselJ0,
     "number BesselJ0(number arg)"},
    {"besselj1", call_BesselJ1,
     "number BesselJ1(number arg)"},
    {"besseljn", call_BesselJN,
     "number BesselJN(number n, number arg) or image BesselJN(number n, number sizeOfImage, number rmin, number rmax)"},
    {"bessely", call_BesselYN,
     "number BesselY(number n, number arg) or image BesselY(number n, number sizeOfImage, number rmin, number rmax )"},
    {"bessely0", call_BesselY0,
     "number BesselY0(number arg)"},
    {"bessely1", call_BesselY1,
     "number BesselY1(number arg)"},
    {"besselyn", call_BesselYN,
     "number BesselYN(number n, number arg) or image BesselYN(number n, number sizeOfImage, number rmin, number rmax)"},
    {"erf", call_erf,
     "number erf(number arg)"},
    {"erfc", call_erfc,
     "number erfc(number arg)"},
    {"gamma", call_Gamma,
     "number Gamma(number arg)"},
    {"gaussian", call_gaussian,
     "image Gaussian(number width, number height, number sigma)"},
    {"gaussianrandom", call_GaussianRandom,
     "number GaussianRandom()"},
    {"loggamma", call_LogGamma,
     "number LogGamma,(number arg)"},
    {"lorentzian", call_lorentzian,
     "image Lorentzian(number width, number height, number gamma)"},
    {"pi", call_pi,
     "Pi()"},
    {"random", call_random,
     "random()"},
    {"sphericalbesselj", call_SphericalBesselJ,
     "image SphericalBesselJ(number n, number sizeOfImage, number rmin, number rmax)"},
    {"sphericalbesselj", call_SphericalBesselJ,
     "number SphericalBesselJ(number n, number arg )"},
    {"sphericalbessely", call_SphericalBesselY,
     "image SphericalBesselY(number n, number sizeOfImage, number rmin, number rmax )"},
    {"sphericalbessely", call_SphericalBesselY,
     "number SphericalBesselY(number n, number arg )"},
    {"spiral", call_Spiral,
     "image Spiral(number radius)"},
    {"uniformrandom", call_UniformRandom,
     "number UniformRandom()"},
};

}  // namespace

std::span<const TBuiltinFunction> SpecialBuiltins() { return kSpecialRows; }

}  // namespace qrvs::script
