// Fourier transforms, spectra, correlation, alignment and template matching.
#include "script/BuiltinTable.h"
#include "script/TBuiltinCall.h"

namespace qrvs::script {
namespace {


// ---- Rows whose handlers come later --------------------------------------------------------------

constexpr BuiltinHandler call_autocorrelation = nullptr;
constexpr BuiltinHandler call_AlignTwoImages = nullptr;
constexpr BuiltinHandler call_CalculateImageShift = nullptr;
constexpr BuiltinHandler call_crosscorrelation = nullptr;
constexpr BuiltinHandler call_ConvertToRealSpace = nullptr;
constexpr BuiltinHandler call_ConvertToReciprocalSpace = nullptr;
constexpr BuiltinHandler call_fft = nullptr;
constexpr BuiltinHandler call_FindPattern = nullptr;
constexpr BuiltinHandler call_ifft = nullptr;
constexpr BuiltinHandler call_NoiseSpectrum = nullptr;
constexpr BuiltinHandler call_phasecorrelation = nullptr;
constexpr BuiltinHandler call_PowerSpectrum = nullptr;

const TBuiltinFunction kFourierRows[] = {
    {"ac", call_autocorrelation,
     "Image ac(Image img) Returns the autocorrelation image of the input\n\tEquivalent to AutoCorrelation: See AutoCorrelation"},
    {"align", call_AlignTwoImages,
     "complexnumber  Align()\n\tEquivalent to AlignTwoImages: See AlignTwoImages"},
    {"alignimages", call_AlignTwoImages,
     "complexnumber AlignImages()\n\tEquivalent to AlignTwoImages: See AlignTwoImages"},
    {"aligntwoimages", call_AlignTwoImages,
     "complexnumber AlignTwoImages(Image i1,Image i2 [number method=0 (0=crosscorrelation,1=phasecorrelation)] [number freqCutoff=0.3*maxFrequency] [,number focusShift=0] [number Voltage=300kV]\n\tReturns the shift in x,y as a complex number)"},
    {"autocorrelate", call_autocorrelation,
     "AutoCorrelate()\n\tEquivalent to AutoCorrelation: See AutoCorrelation"},
    {"autocorrelation", call_autocorrelation,
     "void AutoCorrelation(Image theImage,Image theResult) or Image AutoCorrelation(Image)\n\tProduces in theResult the autocorrelation function of theImage\nImage theresult = AutoCorrelation(Image theImage)"},
    {"calculateimageshift", call_CalculateImageShift,
     "complexnumber CalculateImageShift(Image i1,Image i2 [number method=0 (0=crosscorrelation,1=phasecorrelation)] [number freqCutoff=0.3*maxFrequency] [,number focusShift=0] [number Voltage=300kV]\n\tReturns the shift in x,y as a complex number)"},
    {"cc", call_crosscorrelation,
     "cc()\n\tEquivalent to CrossCorrelation: See CrossCorrelation"},
    {"converttorealspace", call_ConvertToRealSpace,
     "ConvertToRealSpace(image)\n\tChanges the storage mode from reciprocal space to real space"},
    {"converttoreciprocalspace", call_ConvertToReciprocalSpace,
     "call_ConvertToReciprocalSpace(image)\n\tChanges the storage mode from real space to reciprocal space"},
    {"correlate", call_crosscorrelation,
     "Correlate()\n\tEquivalent to CrossCorrelation: See CrossCorrelation"},
    {"crosscorrelate", call_crosscorrelation,
     "CrossCorrelate()\n\tEquivalent to CrossCorrelation: See CrossCorrelation"},
    {"crosscorrelation", call_crosscorrelation,
     "void CrossCorrelation(Image i1,Image i2,Image theResult)\nImage CrossCorrelation(Image i1,Image i2)"},
    {"fft", call_fft,
     "Image FFT(Image theImage)\n\tReturns the Fourier Transform of theImage\n\tNo restrictions on dimensions are imposed"},
    {"findpattern", call_FindPattern,
     "Image TemplateMatch(Image searchImage [, Image template] [, number normalize - 1 or 0 [)\n\tEquivalent to FindPattern"},
    {"ifft", call_ifft,
     "Image IFFT(Image theImage)\n\tReturns the InverseFourier Transform of theImage\n\tNo restrictions on dimensions are imposed"},
    {"noisespectrum", call_NoiseSpectrum,
     "image noisespectrum(image [, number typeOfresultImage = 1D])\n\tReturns an image as either lineplot [0], split plane [1] or 2D [2]"},
    {"phasecorrelate", call_phasecorrelation,
     "PhaseCorrelate()\n\tEquivalent to PhaseCorrelation: See PhaseCorrelation"},
    {"phasecorrelation", call_phasecorrelation,
     "Image PhaseCorrelation(Image i1,Image i2 [,number freqCutoff=0.3*maxFrequency] [,number focusShift=0] [number Voltage=300kV])\n\tWhen calibrated in [1/A] freqCutoff is an absolute value in [1/A]"},
    {"powerspectrum", call_PowerSpectrum,
     "Image PowerSpectrum(Image theImage)\n\tReturns the Powerspectrum of theImage"},
    {"ps", call_PowerSpectrum,
     "PS()\n\tEquivalent to PowerSpectrum"},
    {"realfft", call_fft,
     "Image RealFFT()\n\tEquivalent to FFT(Image theImage)\n\tProvides compatibility with Digital Micrograph. Packed Complex FFT is not supported by Quorvalis"},
    {"templatematch", call_FindPattern,
     "Image FindPattern(Image searchImage [, Image template] [, number normalize - 1 or 0 [)\n\tReturns a crosscorrelation image of the template with the image"},
};

}  // namespace

std::span<const TBuiltinFunction> FourierBuiltins() { return kFourierRows; }

}  // namespace qrvs::script
