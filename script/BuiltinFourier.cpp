// Fourier transforms, spectra, correlation, alignment and template matching.
#include "script/BuiltinTable.h"
#include "numeric/ElectronConstants.h"
#include "script/TBuiltinCall.h"
#include "app/UserMessages.h"
#include "cip/TemplateMatching.h"
#include "image/ImageCorrelation.h"
#include "image/NoiseFilters.h"
#include "image/TImage.h"
#include "numeric/TArray.h"
#include "reconstruction/ImageAlignment.h"
#include "script/ScriptErrors.h"
#include "script/ScriptMembers.h"
#include "app/StopRequests.h"
#include "platform/FormatText.h"
#include "platform/NumberText.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

namespace qrvs::script {
namespace {

// The image of an argument for the transforms: a missing image is an alert and the thrown text.
const TImage& TransformSource(TBuiltinCall& call, const char* what) { return call.ImageArgumentAlerting(0, what); }

// Works on a copy throughout, so the script's source image keeps its pixels. One argument
// transforms the whole image; five add a rectangle in the order top, left, bottom, right. Two to
// four arguments are refused, because a partial rectangle has no meaning here.
bool call_fft(TBuiltinCall& call) {
  call.Fetch(5);
  if (call.Count() != 1 && call.Count() != 5) ThrowScriptText("Wrong number of arguments to fft");
  const TImage& source = TransformSource(call, "FFT");
  std::unique_ptr<TImage> copy;
  if (call.Count() == 5) {
    numeric::Rect r;
    // Clamping comes before the narrowing to 32 bits, so a huge argument lands on the image edge
    // and does not wrap. On a 256 x 256 image, the rectangle -10, 0, 300, 128 becomes top 0, left
    // 0, bottom 256, right 128.
    r.top = static_cast<int32_t>(std::clamp(call.Whole(1), 0L, source.mData->mHeight));
    r.left = static_cast<int32_t>(std::clamp(call.Whole(2), 0L, source.mData->mWidth));
    r.bottom = static_cast<int32_t>(std::clamp(call.Whole(3), 0L, source.mData->mHeight));
    r.right = static_cast<int32_t>(std::clamp(call.Whole(4), 0L, source.mData->mWidth));
    // Tested after the clamping, which can empty a rectangle that looked valid: one lying wholly
    // to the right of the image ends with left and right both equal to the width. Reversed edges
    // are caught here too.
    if (r.right <= r.left || r.bottom <= r.top) ThrowScriptText("The rectangle given to fft holds no pixels");
    copy = std::make_unique<TImage>(&source, &r);
  } else {
    copy = CopyOfImage(source);
  }
  // The transform overwrites the image it is given, which is why both branches above must produce
  // a new one.
  ForwardTransformMemberImage(*copy);
  PollScriptStop();
  return call.ReturnImage(std::move(copy));
}

bool call_ifft(TBuiltinCall& call) {
  call.Fetch(1);
  call.ExpectCount(1, "Wrong number of arguments to ifft");
  const TImage& source = TransformSource(call, "IFFT");
  auto copy = CopyOfImage(source);
  // The flags are read from the source. The second argument is true only when both are clear;
  // either one being set is enough to make it false.
  InverseTransformMemberImage(*copy, !source.mInverseIsReal && !source.mTransformOfReal);
  PollScriptStop();
  return call.ReturnImage(std::move(copy));
}

bool call_PowerSpectrum(TBuiltinCall& call) {
  call.Fetch(1);
  call.ExpectCount(1, "Wrong number of arguments to PowerSpectrum");
  // No copy is needed, since PowerSpectrum() hands back a new image that this handler then owns. A
  // null result becomes a script error, so ReturnImage is not reached without an image.
  auto spectrum = call.ImageArgument(0, "PowerSpectrum").PowerSpectrum();
  if (spectrum == nullptr) ThrowScriptText("The power spectrum could not be made");
  return call.ReturnImage(std::move(spectrum));
}

bool call_NoiseSpectrum(TBuiltinCall& call) {
  call.Fetch(2);
  call.ExpectCountBetween(1, 2, "Wrong number of arguments to NoiseSpectrum");
  const TImage& image = call.ImageArgument(0, "NoiseSpectrum");
  const long kind = call.Whole(1);
  // The range is tested while the value is still a long. Narrowing to int first could turn a very
  // large number into one that looks like 0, 1 or 2.
  if (kind < 0 || kind > 2) ThrowScriptText("The kind of noise spectrum must be 0, 1 or 2");
  auto spectrum = FindNoiseSpectrum(&image, static_cast<int>(kind));
  if (spectrum == nullptr) ThrowScriptText("The noise spectrum could not be estimated");
  return call.ReturnImage(std::move(spectrum));
}

// The variable's own image changes storage order; a value that names no variable, or a variable
// without image, changes nothing.
bool ConvertStorage(TBuiltinCall& call, bool toRealSpace) {
  // The name serves both the count message and the type message, so the two script functions can
  // share this body and still report their own names.
  const char* what = toRealSpace ? "ConvertToRealSpace" : "ConvertToReciprocalSpace";
  call.Fetch(1);
  call.ExpectCount(1, std::string("Wrong number of arguments to ") + what + "(Image)");
  TVariable* v = call.Variable(0);
  if (v == nullptr) return call.ReturnNothing();
  if (!v->IsImageType())
    ScriptExecutionError(platform::FormatText("Argument %s to %s is not an image", v->mName.c_str(), what));
  if (v->mImage == nullptr) return call.ReturnNothing();
  TImage& image = *v->mImage;
  // The array is rearranged first and the image's own flag is set afterwards to agree with it.
  // Both have to change before the redraw, or the window would be drawn from an image whose flag
  // and storage order disagree.
  if (toRealSpace) image.mData->ConvertToRealSpaceStorage();
  else image.mData->ConvertToReciprocalSpaceStorage();
  image.mIsRealSpace = toRealSpace;
  RedrawMemberImage(image);
  return call.ReturnNothing();
}

bool call_ConvertToRealSpace(TBuiltinCall& call) { return ConvertStorage(call, true); }
bool call_ConvertToReciprocalSpace(TBuiltinCall& call) { return ConvertStorage(call, false); }

// The result-variable form: the variable named by argument i takes the image once it is made.
bool GiveToVariable(TBuiltinCall& call, std::size_t i, std::unique_ptr<TImage> image) {
  // The target is looked up only after the image has been computed. If it is not a variable, the
  // error is raised and the unique_ptr frees the finished image; nothing has been stored by then.
  TVariable* target = call.Variable(i);
  if (target == nullptr) ThrowScriptText("The result of " + call.Name() + " must be a variable");
  StoreImage(*target, std::move(image));
  return call.ReturnNothing();
}

bool call_autocorrelation(TBuiltinCall& call) {
  call.Fetch(2);
  call.ExpectCountBetween(1, 2, "Wrong number of arguments to AutoCorrelation(Image source,Image result) or AutoCorrelation(Image source)");
  // Because the work is done on a copy, the result variable may be the source itself:
  // AutoCorrelation(a, a) reads a completely before a is replaced.
  auto copy = CopyOfImage(call.ImageArgument(0, "AutoCorrelation"));
  copy->mData->AutoCorrelation();
  copy->mData->ConvertStorage(kReciprocalSpaceStorage);
  // Assigning the mode directly moves no pixels. The values keep the order that the conversion
  // above gave them and are merely labelled as real-space storage; a second conversion in place of
  // this assignment would rearrange them again.
  copy->mData->mStorageMode = kRealSpaceStorage;
  copy->FlipVertical();
  // The image has its own complex flag beside the array's. It is copied after the computation, so
  // that it describes the result and not the source, and before the display is reset.
  copy->mIsComplex = copy->mData->mIsComplex;
  ResetDisplay(*copy);
  if (call.Count() == 2) return GiveToVariable(call, 1, std::move(copy));
  return call.ReturnImage(std::move(copy));
}

// The two images of a correlation: type checks, then existence, first before second.
__attribute__((format(printf, 2, 0), format(printf, 3, 0))) void TwoImages(TBuiltinCall& call, const char* first,
                                                                           const char* second) {
  // Both texts are used as printf formats with the variable name as the one argument, so a text
  // may contain at most one %s. A text without it leaves the name out.
  if (!call.Arg(0).IsImageType()) ScriptExecutionError(platform::FormatText(first, call.Arg(0).mName.c_str()));
  if (!call.Arg(1).IsImageType()) ScriptExecutionError(platform::FormatText(second, call.Arg(1).mName.c_str()));
  // Existence is tested only after both types have passed. If the first image is missing and the
  // second argument is a number, the script is told about the second argument's type. Once this
  // function returns, callers may dereference both mImage pointers without a test.
  for (std::size_t i = 0; i < 2; ++i)
    if (call.Arg(i).mImage == nullptr) ImageDoesNotExist(call.Arg(i).mName);
}

bool call_crosscorrelation(TBuiltinCall& call) {
  call.Fetch(3);
  call.ExpectCountBetween(2, 3, "Wrong number of arguments to CrossCorrelation(Image,Image,Image) or CrossCorrelation(Image,Image) ");
  TwoImages(call, "First argument to CrossCorrelation is not an image", "Second argument to CrossCorrelation is not an image");
  // Correlate produces a separate image, so neither input is changed, and the optional third
  // argument may name one of the inputs: it is replaced only after the correlation is finished.
  auto correlation = Correlate(call.Arg(0).mImage, call.Arg(1).mImage);
  if (correlation == nullptr) ThrowScriptText("The images could not be correlated");
  ResetDisplay(*correlation);
  if (call.Count() == 3) return GiveToVariable(call, 2, std::move(correlation));
  return call.ReturnImage(std::move(correlation));
}

bool call_phasecorrelation(TBuiltinCall& call) {
  call.Fetch(5);
  // Only the lower bound is tested here. The three numbers after the images are optional by
  // position, so a script that wants to set the voltage must also give the cut-off and the focus
  // shift.
  if (call.Count() < 2) ThrowScriptText("Wrong number of arguments to PhaseCorrelate(Image,Image,[number],[number],[number]) ");
  TwoImages(call, "First argument %s to PhaseCorrelation is not an image", "Second argument %s to PhaseCorrelation is not an image");
  const float cutoff = call.Count() > 2 ? call.Number(2) : 0.3f;
  const float focus = call.Count() > 3 ? call.Number(3) : 0.0f;
  const float kilovolts = call.Count() > 4 ? call.Number(4) : 300.0f;
  // Written as a negated comparison so that a NaN voltage is refused along with zero and negative
  // ones, before it reaches the wavelength computation.
  if (!(kilovolts > 0)) ThrowScriptText("The voltage must be above 0 kV");
  auto correlation = PhaseCorrelate(*call.Arg(0).mImage, *call.Arg(1).mImage, nullptr, nullptr, cutoff, focus, static_cast<float>(ElectronWavelength(kilovolts)));
  if (correlation == nullptr) ThrowScriptText("The images could not be correlated");
  ResetDisplay(*correlation);
  return call.ReturnImage(std::move(correlation));
}

// The shift of the second image against the first: method 0 cross-correlation, 1 phase
// correlation with the cut-off, the focus shift and the wavelength of the voltage.
struct TShiftRequest {
  long method = 0;
  // These initial values stand when the script leaves out the fourth or fifth argument.
  float cutoff = 0.65f;
  float focus = 0;
  // Zero is only a placeholder: ShiftRequest always fills in the wavelength before returning,
  // using 300 kV when no voltage was given.
  float lambda = 0;
};

// Shared argument reading for the two shift functions. After the two images come method, cut-off,
// focus shift and voltage, in that order. It returns only when both images exist, which lets the
// callers dereference Arg(0).mImage and Arg(1).mImage directly.
TShiftRequest ShiftRequest(TBuiltinCall& call, const char* countText) {
  call.Fetch(6);
  if (call.Count() < 2) ThrowScriptText(countText);
  TwoImages(call, "Argument %s to AlignTwoImages is not an image", "Argument %s to AlignTwoImages is not an image");
  TShiftRequest r;
  // A negative method is raised to 0, so -1 means cross-correlation. There is no upper limit here;
  // the callers deal with values above 1 themselves.
  r.method = std::max(0L, call.Whole(2));
  if (call.Count() > 3) r.cutoff = call.Number(3);
  if (call.Count() > 4) r.focus = call.Number(4);
  const float kilovolts = call.Count() > 5 ? call.Number(5) : 300.0f;
  // The voltage is checked and converted even for method 0, so a bad voltage stops a
  // cross-correlation as well, although that method does not use the wavelength.
  if (!(kilovolts > 0)) ThrowScriptText("The voltage must be above 0 kV");
  r.lambda = static_cast<float>(ElectronWavelength(kilovolts));
  return r;
}

TImageShift MeasureShift(const TImage& a, const TImage& b, const TShiftRequest& r) {
  // Cross-correlation ignores the cut-off, focus shift and wavelength of the request. Every other
  // method value falls through to phase correlation, so callers must keep values above 1 away from
  // this function.
  if (r.method == 0) return CalculateCCImageShift(a, b, nullptr, nullptr, true);
  return CalculateImageShift(a, b, nullptr, nullptr, r.cutoff, r.focus, r.lambda);
}

bool call_AlignTwoImages(TBuiltinCall& call) {
  const TShiftRequest r = ShiftRequest(
      call, "Wrong number of arguments to AlignTwoImages(Image,Image,[number method=0(CrossCorr=default),1(Phase-Corr)],[number],[number],[number]) ");
  TImageShift shift;
  if (r.method <= 1) shift = MeasureShift(*call.Arg(0).mImage, *call.Arg(1).mImage, r);
  char text[96];
  platform::FormatInto(text, sizeof text, "Image Shift dx = %.3f, dy = %.3f\n", shift.dx, shift.dy);
  WriteStatus(text);
  Report(text);
  // The second image, when it is a variable's, is moved onto the first.
  if (TVariable* moved = call.Variable(1); moved != nullptr && moved->mImage != nullptr && (shift.dx != 0 || shift.dy != 0)) {
    // This changes the pixels of the script's own variable, so ImageChanged has to follow. When
    // the second argument is a computed value there is nothing to move, and the script gets only
    // the returned shift.
    moved->mImage->ShiftOrigin(shift.dx, shift.dy);
    ImageChanged(*moved->mImage);
  }
  // The shift travels as one complex number with dx as the real part and dy as the imaginary part:
  // a shift of 3.5 and -2 comes back as 3.5 - 2i.
  return call.ReturnComplex({shift.dx, shift.dy});
}

// Measures in the same way as call_AlignTwoImages but leaves the second image where it is and
// writes no status line or report. A method above 1 is a script error, raised before any
// measuring.
bool call_CalculateImageShift(TBuiltinCall& call) {
  const TShiftRequest r = ShiftRequest(
      call, "Wrong number of arguments to ShiftTwoImages(Image,Image,[number method=0(CrossCorr=default),1(Phase-Corr)],[number],[number],[number]) ");
  if (r.method > 1) ScriptExecutionError("Invalid type for method for clculating image shifts. Must be 0 or 1");
  const TImageShift shift = MeasureShift(*call.Arg(0).mImage, *call.Arg(1).mImage, r);
  return call.ReturnComplex({shift.dx, shift.dy});
}

// Template matching; without a template image the whole search image is its own template. The
// template variable is never changed.
bool call_FindPattern(TBuiltinCall& call) {
  call.Fetch(3);
  if (call.Count() == 0) ThrowScriptText("Wrong number of arguments to FindPattern(Image searchImage,[ Image template ], [number normalize])");
  const TVariable& search = call.Arg(0);
  if (!search.IsImageType()) ThrowScriptText("First argument to FindPattern is not an image");
  if (search.mImage == nullptr) ImageDoesNotExist(search.mName);
  if (search.mImage->mData->mIsComplex) ThrowScriptText("FindPattern needs a real image");
  // The second argument has two roles. If it is an image it is the template; otherwise it is read
  // as the normalize flag and the search image serves as the template.
  const bool hasTemplate = call.Count() > 1 && call.Arg(1).IsImageType();
  if (hasTemplate && call.Arg(1).mImage == nullptr) ImageDoesNotExist(call.Arg(1).mName);
  // Only a reference is taken, so no pixels are copied. Without a template, both references given
  // to the matcher name the same image.
  const TImage& templateImage = hasTemplate ? *call.Arg(1).mImage : *search.mImage;
  if (templateImage.mData->mIsComplex) ThrowScriptText("FindPattern needs a real template");
  // The flag's position depends on whether a template was given: FindPattern(img, tmpl, 1) has it
  // at index 2, FindPattern(img, 1) at index 1.
  const std::size_t flag = hasTemplate ? 2 : 1;
  // Only exactly 1 switches normalizing on. Any other number, 2 for instance, counts as off, as
  // does a missing argument.
  const bool normalize = call.Count() > flag && call.Number(flag) == 1.0f;
  auto result = FindTemplateInImage(templateImage, *search.mImage, normalize, [](double) {
    // Events are handled before the stop state is read, so a stop request that arrives among them
    // is seen in this same call. Returning false tells the matcher to give up; the number it
    // passes in is not used.
    ProcessEvents();
    return !CurrentStop().stop_requested();
  });
  if (result == nullptr) ThrowScriptText("Template matching was cancelled");
  return call.ReturnImage(std::move(result));
}


// Several names lead to one handler, so a change to call_AlignTwoImages also affects align and
// alignimages. Most messages carry a fixed name: a wrong count given to cc is reported as
// CrossCorrelation. The exception is GiveToVariable, which uses the name of the call. Rows are in
// ascending order of name.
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
