// Parts of complex values, complex values from parts, and polar and rectangular views.
#include "script/BuiltinTable.h"
#include "script/TBuiltinCall.h"

namespace qrvs::script {
namespace {


// ---- Rows whose handlers come later --------------------------------------------------------------

constexpr BuiltinHandler call_Modulus = nullptr;
constexpr BuiltinHandler call_cis = nullptr;
constexpr BuiltinHandler call_complex = nullptr;
constexpr BuiltinHandler call_ComplexConjugate = nullptr;
constexpr BuiltinHandler call_ComplexModulusSq = nullptr;
constexpr BuiltinHandler call_Imaginary = nullptr;
constexpr BuiltinHandler call_Intensity = nullptr;
constexpr BuiltinHandler call_log_polar = nullptr;
constexpr BuiltinHandler call_log_rect = nullptr;
constexpr BuiltinHandler call_Norm = nullptr;
constexpr BuiltinHandler call_Phase = nullptr;
constexpr BuiltinHandler call_polar = nullptr;
constexpr BuiltinHandler call_Real = nullptr;
constexpr BuiltinHandler call_rect = nullptr;

const TBuiltinFunction kComplexRows[] = {
    {"amplitude", call_Modulus,
     "number/image/image3d Amplitude(number/image/image3d) Returns a number/Image/Image3D corresponding to the modulus of the input"},
    {"cexp", call_cis,
     "complexnumber/compleximage cexp(number in/image in) returns a complex number or a complex image corresponging to cos(in) + isin(in)"},
    {"cis", call_cis,
     "complexnumber/compleximage CiS(number in/image in) returns a complex number or a complex image corresponging to cos(in) + isin(in)"},
    {"complex", call_complex,
     "complexnumber/compleximage Complex(number x, number y/image x, image y) combines the input x,y into a complex number or complex image"},
    {"complexconjugate", call_ComplexConjugate,
     "compleximage ComplexConjugate(compleximage) Returns the Complex Conjugate of the input"},
    {"complexmodulussq", call_ComplexModulusSq,
     "compleximage ComplexModulusSq( compleximage)"},
    {"conjugate", call_ComplexConjugate,
     "compleximage Conjugate(compleximage) Returns the Complex Conjugate of the input"},
    {"imaginary", call_Imaginary,
     "image Imaginary(image)\n\tReturns the real part of a complex image"},
    {"intensity", call_Intensity,
     "Intensity(image)"},
    {"logpolar", call_log_polar,
     "Image LogPolar(Image)"},
    {"logrect", call_log_rect,
     "Image LogRect(Image)"},
    {"modulus", call_Modulus,
     "Modulus(image)"},
    {"norm", call_Norm,
     "Image Norm(Image theImage)\n\tReturns the modulus square of the pixel values in an image\nnumber Norm(complex number)\n\tReturns the modulus square of the complex number"},
    {"phase", call_Phase,
     "Phase(image)"},
    {"polar", call_polar,
     "Image Polar(Image)"},
    {"real", call_Real,
     "image Real(image)\n\tReturns the real part of a complex image"},
    {"rect", call_rect,
     "Image Rect(Image)"},
};

}  // namespace

std::span<const TBuiltinFunction> ComplexBuiltins() { return kComplexRows; }

}  // namespace qrvs::script
