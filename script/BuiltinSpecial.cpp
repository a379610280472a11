// Special functions, random numbers and model images.
#include "script/BuiltinTable.h"
#include "script/TBuiltinCall.h"

namespace qrvs::script {
namespace {


// ---- Rows whose handlers come later --------------------------------------------------------------

constexpr BuiltinHandler call_BesselJN = nullptr;
constexpr BuiltinHandler call_BesselJ0 = nullptr;
constexpr BuiltinHandler call_BesselJ1 = nullptr;
constexpr BuiltinHandler call_BesselYN = nullptr;
constexpr BuiltinHandler call_BesselY0 = nullptr;
constexpr BuiltinHandler call_BesselY1 = nullptr;
constexpr BuiltinHandler call_erf = nullptr;
constexpr BuiltinHandler call_erfc = nullptr;
constexpr BuiltinHandler call_Gamma = nullptr;
constexpr BuiltinHandler call_gaussian = nullptr;
constexpr BuiltinHandler call_GaussianRandom = nullptr;
constexpr BuiltinHandler call_LogGamma = nullptr;
constexpr BuiltinHandler call_lorentzian = nullptr;
constexpr BuiltinHandler call_pi = nullptr;
constexpr BuiltinHandler call_random = nullptr;
constexpr BuiltinHandler call_SphericalBesselJ = nullptr;
constexpr BuiltinHandler call_SphericalBesselY = nullptr;
constexpr BuiltinHandler call_Spiral = nullptr;
constexpr BuiltinHandler call_UniformRandom = nullptr;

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
