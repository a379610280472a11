// Real-space and Fourier filters, masks, defect removal, phase unwrapping, convolution.
#include "script/BuiltinTable.h"
#include "script/TBuiltinCall.h"

namespace qrvs::script {
namespace {


// ---- Rows whose handlers come later --------------------------------------------------------------

constexpr BuiltinHandler call_AnnularHighPassFilter = nullptr;
constexpr BuiltinHandler call_AnnularLowPassFilter = nullptr;
constexpr BuiltinHandler call_ApplyAnnularMaskFilter = nullptr;
constexpr BuiltinHandler call_ApplyCircularMask = nullptr;
constexpr BuiltinHandler call_ApplyCosineMask = nullptr;
constexpr BuiltinHandler call_ApplyHanningMask = nullptr;
constexpr BuiltinHandler call_RemoveCCDDefects = nullptr;
constexpr BuiltinHandler call_convolute = nullptr;
constexpr BuiltinHandler call_GaussianHighPassFilter = nullptr;
constexpr BuiltinHandler call_GaussianLowPassFilter = nullptr;
constexpr BuiltinHandler call_Laplacian = nullptr;
constexpr BuiltinHandler call_Sharpen = nullptr;
constexpr BuiltinHandler call_Smooth = nullptr;
constexpr BuiltinHandler call_Sobel = nullptr;
constexpr BuiltinHandler call_UnwrapPhase = nullptr;
constexpr BuiltinHandler call_UnwrapPhaseXY = nullptr;
constexpr BuiltinHandler call_UnwrapPhaseYX = nullptr;
constexpr BuiltinHandler call_WienerFilter = nullptr;

const TBuiltinFunction kFilterRows[] = {
    {"annularhighpassfilter", call_AnnularHighPassFilter,
     "image AnnularHighPassFilter(image, number frequency-cutoff) Returns an image by applying an Annular Highpass Filter"},
    {"annularlowpassfilter", call_AnnularLowPassFilter,
     "image AnnularLowPassFilter(image, number frequency-cutoff) Returns an image by applying an Annular Lowpass Filter"},
    {"applyannularmask", call_ApplyAnnularMaskFilter,
     "image ApplyAnnularMask(Image theImage,inner radius, outer radius [, edgewidth = 0] [, opaque = false])"},
    {"applycircularmask", call_ApplyCircularMask,
     "image call_ApplyCircularMask(Image theImage [,number Radius = MIN(width/2,height/2] [, number edgeWidth=0])"},
    {"applycosinemask", call_ApplyCosineMask,
     "image ApplyCosineMask(Image theImage) Returns an image resulting from applying a cosine mask to the input image"},
    {"applyhanningmask", call_ApplyHanningMask,
     "image ApplyHanningMask(Image theImage) Returns an image resulting from applying a Hanning mask to the input image"},
    {"ccd", call_RemoveCCDDefects,
     "image ccd(image) Equivalent to RemoveCCDDefects(): See RemoveCCDDefects"},
    {"convolute", call_convolute,
     "void Convolute(Image i1,Image i2,Image theResult [, number shiftToOriginOfI2 = true])\nImage Convolute(Image i1,Image i2[, number shiftToOriginOfI2 = true])"},
    {"convolve", call_convolute,
     "Convolve()\n\tEquivalent to Convolute: See Convolute"},
    {"gaussianhighpassfilter", call_GaussianHighPassFilter,
     "image GaussianHighPassFilter(image, number frequency-cutoff)"},
    {"gaussianlowpassfilter", call_GaussianLowPassFilter,
     "image GaussianLowPassFilter(image, number frequency-cutoff)"},
    {"highpass", call_AnnularHighPassFilter,
     "image HighPass(image, number frequency-cutoff)"},
    {"highpassfilter", call_AnnularHighPassFilter,
     "image AnnularHighPassFilter(image, number frequency-cutoff)"},
    {"laplacian", call_Laplacian,
     "Laplacian()"},
    {"lowpass", call_AnnularLowPassFilter,
     "image LowPass(image, number frequency-cutoff)"},
    {"lowpassfilter", call_AnnularLowPassFilter,
     "image LowPassFilter(image, number frequency-cutoff) same as AnnularLowPassFilter"},
    {"removeccddefects", call_RemoveCCDDefects,
     "RemoveCCDDefects() / ccd()"},
    {"sharpen", call_Sharpen,
     "Sharpen()"},
    {"smooth", call_Smooth,
     "Smooth()"},
    {"sobel", call_Sobel,
     "Sobel()"},
    {"unwrapphase", call_UnwrapPhase,
     "image UnwrapPhase(image x [ number startx = 0 ] [, number toleranse = 0.4]\n\t Unwraps te phase in a 1D image)"},
    {"unwrapphasexy", call_UnwrapPhaseXY,
     "image UnwrapPhaseXY(image x, number startx, number starty [, number toleranse = 0.4])"},
    {"unwrapphaseyx", call_UnwrapPhaseYX,
     "image UnwrapPhaseYX(image x, number startx, number starty [, number toleranse = 0.4])"},
    {"wf", call_WienerFilter,
     "Image WF(Image theImage [number strength=1.0])\n\tEquivalent to WienerFilter. See WienerFilter"},
    {"wienerfilter", call_WienerFilter,
     "Image WienerFilter(Image theImage [number strength=1.0])\n\tReturns the WienerFiltered image of theImage"},
};

}  // namespace

std::span<const TBuiltinFunction> FilterBuiltins() { return kFilterRows; }

}  // namespace qrvs::script
