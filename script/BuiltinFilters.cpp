// Real-space and Fourier filters, masks, defect removal, phase unwrapping, convolution.
#include "script/BuiltinTable.h"
#include "script/TBuiltinCall.h"
#include "image/ImageCorrelation.h"
#include "image/ImageTypes.h"
#include "image/PhaseUnwrapping.h"
#include "image/TImage.h"
#include "numeric/TArray.h"
#include "script/ScriptErrors.h"
#include "platform/FormatText.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

namespace qrvs::script {
namespace {

// The image a masking or kernel handler changes (the argument-name rule), refused when it is
// one row high.
TImage& FilteredInPlace(TBuiltinCall& call, const char* what, const char* oneRowText) {
  // The checks run in a fixed order: the type first, then the pointer, then the height, because
  // the height can be read only through an existing image. The returned reference is the
  // variable's own image, so whatever the caller does to it is seen by the script.
  TVariable& v = call.Target(0);
  if (!v.IsImageType())
    ScriptExecutionError(platform::FormatText("Argument %s to %s is not an image", v.mName.c_str(), what));
  if (v.mImage == nullptr) ImageDoesNotExist(v.mName);
  if (v.mImage->mData->mHeight == 1) ThrowScriptText(oneRowText);
  return *v.mImage;
}

// Radii and edges of masks are 16-bit in the image code.
short MaskLength(long value) { return static_cast<short>(std::clamp(value, -32767L, 32767L)); }

// Masks the script's own image and returns no value. As in the other in-place handlers here,
// ImageChanged follows the operation, once the new pixels are there.
bool call_ApplyCircularMask(TBuiltinCall& call) {
  call.Fetch(3);
  if (call.Count() == 0)
    ThrowScriptText("Wrong number of arguments to ApplyCircularMask(image theimage [, number radius = 0.5*min(width,height)] [, number edgewidth=0])");
  TImage& image = FilteredInPlace(call, "ApplyCircularMask", "ApplyCircularMask is not implemented on a 1D image");
  // The default radius is half the shorter side, in whole pixels: a 512 by 256 image gets 128, and
  // a shorter side of 257 also gives 128. The edge width is read without looking at the count, so
  // its default is whatever the call object supplies for an absent argument.
  const long radius = call.Count() > 1 ? call.Whole(1) : std::min(image.mData->mWidth, image.mData->mHeight) / 2;
  image.Mask(ImageMaskType::kCircularMask, MaskLength(radius), MaskLength(call.Whole(2)));
  ImageChanged(image);
  return call.ReturnNothing();
}

bool call_ApplyAnnularMaskFilter(TBuiltinCall& call) {
  call.Fetch(5);
  // Both radii are required; only the edge width and the opaque flag may be left out. Any non-zero
  // number turns the flag on.
  if (call.Count() < 3)
    ThrowScriptText("Wrong number of arguments to ApplyAnnularMask(Image theImage,inner radius, outer radius [, edgewidth = 0] [, opaque = false])");
  TImage& image = FilteredInPlace(call, "ApplyAnnularMask", "ApplyAnnularMask is not implemented on a 1D image");
  image.ApplyAnnularMask(MaskLength(call.Whole(1)), MaskLength(call.Whole(2)), MaskLength(call.Whole(3)), call.Number(4) != 0, false);
  ImageChanged(image);
  return call.ReturnNothing();
}

// Shared by the cosine and Hanning masks, which take the image as their only argument. The radius
// and edge width of Mask are passed as 0 because the script has no way to give them for these
// kinds.
bool WindowMask(TBuiltinCall& call, ImageMaskType kind, const char* countText, const char* what, const char* oneRowText) {
  call.Fetch(1);
  call.ExpectCount(1, countText);
  TImage& image = FilteredInPlace(call, what, oneRowText);
  image.Mask(kind, 0, 0);
  ImageChanged(image);
  return call.ReturnNothing();
}

bool call_ApplyCosineMask(TBuiltinCall& call) {
  return WindowMask(call, ImageMaskType::kCosineMask, "Wrong number of arguments to ApplyCosineMask(image theimage",
                    "ApplyCosineMask", "ApplyCosineMask is not implemented on a 1D image");
}

bool call_ApplyHanningMask(TBuiltinCall& call) {
  return WindowMask(call, ImageMaskType::kHanningMask, "Wrong number of arguments to ApplyHanningMask(image theimage)",
                    "HanningMask", "ApplyHanningMask is not implemented on a 1D image");
}

// Runs one parameterless TImage operation on the script's image. The wrappers below differ only in
// the name used for messages and in the member function they pass, so another filter of this shape
// needs one such line and a table row.
bool Kernel(TBuiltinCall& call, const char* what, void (TImage::*operation)()) {
  call.Fetch(1);
  call.ExpectCount(1, std::string("Wrong number of arguments to ") + what);
  // The temporary string lives until the end of this full expression, so the pointer from c_str()
  // stays valid throughout the call. Storing that pointer for later use would leave it dangling.
  TImage& image = FilteredInPlace(call, what, (std::string(what) + " is not implemented on a 1D image").c_str());
  (image.*operation)();
  ImageChanged(image);
  return call.ReturnNothing();
}

bool call_Smooth(TBuiltinCall& call) { return Kernel(call, "Smooth", &TImage::Smooth); }
bool call_Sharpen(TBuiltinCall& call) { return Kernel(call, "Sharpen", &TImage::Sharpen); }
bool call_Laplacian(TBuiltinCall& call) { return Kernel(call, "Laplacian", &TImage::Laplacian); }
bool call_Sobel(TBuiltinCall& call) { return Kernel(call, "Sobel", &TImage::Sobel); }

// A copy of the argument to be filtered; the cut-off of an uncalibrated image is a fraction of
// the highest frequency (0.5 per pixel), of a calibrated one a frequency in its reciprocal unit.
struct TFilterSource {
  std::unique_ptr<TImage> copy;
  // Already converted by FilterSource, so handlers pass it on as it is and must not scale it
  // again.
  float cutoff = 0;
};

// Common start of the four annular and Gaussian filters. The handler filters the copy and returns
// it, so the script's argument keeps its pixels. All checks on the image and the cut-off end here,
// apart from the zero test that the Gaussian pair adds.
TFilterSource FilterSource(TBuiltinCall& call, const char* what, const char* oneRowText) {
  const TImage& image = call.ImageArgument(0, what);
  if (image.mData->mHeight == 1) ThrowScriptText(oneRowText);
  TFilterSource source;
  source.copy = CopyOfImage(image);
  const float cutoff = call.Number(1);
  // On an uncalibrated image the script's 1 means the highest frequency, 0.5 per pixel, and 0.5
  // becomes 0.25 per pixel. On a calibrated image the number passes through unchanged.
  source.cutoff = image.mCalibrationUnit == CalibrationUnit::kPixels ? 0.5f * cutoff : cutoff;
  // The negated comparison refuses NaN together with negative numbers, and isfinite refuses
  // infinity. Zero is allowed here.
  if (!(source.cutoff >= 0) || !std::isfinite(source.cutoff)) ThrowScriptText(std::string("The cut-off of ") + what + " must be a number of at least 0");
  return source;
}

// The display is reset after filtering and before the move, because s.copy is empty once it has
// been handed to ReturnImage. The other filters that return a new image keep the same order.
bool call_AnnularLowPassFilter(TBuiltinCall& call) {
  call.Fetch(3);
  call.ExpectCountBetween(2, 3, "Wrong number of arguments to AnnularLowPassFilter(image , number cutoff [, number edgewidth])");
  TFilterSource s = FilterSource(call, "AnnularLowPassFilter", "AnnularLowPassFilter is not implemented on a 1D image");
  s.copy->AnnularLowPassFilter(s.cutoff, MaskLength(call.Whole(2)));
  ResetDisplay(*s.copy);
  return call.ReturnImage(std::move(s.copy));
}

bool call_AnnularHighPassFilter(TBuiltinCall& call) {
  call.Fetch(3);
  call.ExpectCountBetween(2, 3, "Wrong number of arguments to AnnularHighPassFilter(image , number cutoff [, number edgewidth])");
  TFilterSource s = FilterSource(call, "AnnularHightPassFilter", "AnnularHighPassFilter is not implemented on a 1D image");
  // The edge width is limited to 16 bits as for the masks, although the cut-off remains a float.
  s.copy->AnnularHighPassFilter(s.cutoff, MaskLength(call.Whole(2)), false);
  ResetDisplay(*s.copy);
  return call.ReturnImage(std::move(s.copy));
}

bool call_GaussianLowPassFilter(TBuiltinCall& call) {
  call.Fetch(2);
  call.ExpectCount(2, "Wrong number of arguments to GaussianLowPassFilter");
  TFilterSource s = FilterSource(call, "GaussianLowPassFilter", "GaussianLowPassFilter is not implemented on a 1D image");
  // FilterSource accepts 0 for the annular filters, so the Gaussian ones have to refuse a zero
  // width themselves.
  if (s.cutoff == 0) ThrowScriptText("The width of GaussianLowPassFilter must be above 0");
  s.copy->GaussianLowPassFilter(s.cutoff);
  ResetDisplay(*s.copy);
  return call.ReturnImage(std::move(s.copy));
}

bool call_GaussianHighPassFilter(TBuiltinCall& call) {
  call.Fetch(2);
  call.ExpectCount(2, "Wrong number of arguments to GaussianHighPassFilter");
  TFilterSource s = FilterSource(call, "GaussianHighPassFilter", "GaussianHighPassFilter is not implemented on a 1D image");
  if (s.cutoff == 0) ThrowScriptText("The width of GaussianHighPassFilter must be above 0");
  // Takes no edge width, unlike the annular filters, so the call accepts exactly two arguments.
  s.copy->GaussianHighPassFilter(s.cutoff, false);
  ResetDisplay(*s.copy);
  return call.ReturnImage(std::move(s.copy));
}

bool call_WienerFilter(TBuiltinCall& call) {
  call.Fetch(2);
  call.ExpectCountBetween(1, 2, "Wrong number of arguments to WienerFilter");
  const TImage& image = call.ImageArgumentAlerting(0, "WienerFilter");
  RefuseOneRow(image, "WienerFilter");
  // No copy is made first: WienerFilter is called on a const image and returns a new one. The
  // strength is 1 when the script gives none.
  auto filtered = image.WienerFilter(call.Count() == 2 ? call.Number(1) : 1.0f);
  if (filtered == nullptr) ThrowScriptText("The Wiener filter could not be applied");
  ResetDisplay(*filtered);
  return call.ReturnImage(std::move(filtered));
}

bool call_RemoveCCDDefects(TBuiltinCall& call) {
  call.Fetch(1);
  call.ExpectCount(1, "Wrong number of arguments to RemoveCCDDefects");
  const TImage& image = call.ImageArgument(0, "RemoveCCDDefects");
  RefuseOneRow(image, "RemoveCCDDefects");
  auto copy = CopyOfImage(image);
  // The value 10 is fixed here and scripts cannot change it. The work is done on a copy, so the
  // argument itself is left alone.
  copy->RemoveCCDDefects(10.0f);
  ResetDisplay(*copy);
  return call.ReturnImage(std::move(copy));
}

// convolve(i1, i2 [, result] [, shift]): the circular convolution of i1 with the point-spread
// image i2; a result variable takes it once it is made.
bool call_convolute(TBuiltinCall& call) {
  call.Fetch(4);
  call.ExpectCountBetween(2, 4,
                          "Wrong number of arguments to CrossCorrelation(Image,Image,Image [,number shiftToCenter]) or "
                          "Convolve(Image,Image,[number shiftToCenter]) ");
  // Both types are checked before either pointer, so a wrong type in the second argument is
  // reported ahead of a missing first image.
  for (std::size_t i = 0; i < 2; ++i)
    if (!call.Arg(i).IsImageType()) ScriptExecutionError(std::string(i == 0 ? "First" : "Second") + " argument to Convolute is not an image");
  for (std::size_t i = 0; i < 2; ++i)
    if (call.Arg(i).mImage == nullptr) ImageDoesNotExist(call.Arg(i).mName);
  // With three arguments the type of the third decides. convolve(a, b, 0) returns an uncentred
  // image, while convolve(a, b, c) stores a centred one in c. With four arguments the third is
  // always the result and the fourth the shift.
  const bool intoVariable = call.Count() == 4 || (call.Count() == 3 && call.Arg(2).mType != kNumber);
  bool centre = true;
  if (call.Count() == 3 && !intoVariable) centre = call.Number(2) != 0;
  // A fourth argument that is not a number is ignored, and centring stays on.
  if (call.Count() == 4 && call.Arg(3).mType == kNumber) centre = call.Number(3) != 0;
  TVariable* target = intoVariable ? call.Variable(2) : nullptr;
  // Refused before the convolution, so no work is done for a result that could not be stored.
  if (intoVariable && target == nullptr) ThrowScriptText("The result of Convolute must be a variable");
  auto result = Convolve(call.Arg(0).mImage, call.Arg(1).mImage, centre);
  if (result == nullptr) ThrowScriptText("The images could not be convolved");
  ResetDisplay(*result);
  if (target != nullptr) {
    // Stored only after the result is complete. In convolve(a, b, a) the old image of a has
    // therefore been used as input before it is replaced, and a failed convolution leaves the
    // variable as it was.
    StoreImage(*target, std::move(result));
    return call.ReturnNothing();
  }
  return call.ReturnImage(std::move(result));
}


// ---- Phase unwrapping --------------------------------------------------------------

// UnwrapPhase(profile [, start] [, tolerance = 1]): a profile one row high only.
bool call_UnwrapPhase(TBuiltinCall& call) {
  call.Fetch(3);
  call.ExpectCountBetween(1, 3, "Wrong number of arguments to UnwrapPhase(image x [ number startx = 0 ] [, number toleranse])");
  const TImage& image = call.ImageArgument(0, "UnwrapPhase");
  // The opposite of the one-row rule in the filters above: here only a profile is accepted, and
  // the message sends the user to the two plane versions.
  if (image.mData->mHeight != 1) ThrowScriptText("UnwrapPhase works on a 1D image only; use UnwrapPhaseXY or UnwrapPhaseYX");
  auto result = UnwrapPhase(image, static_cast<int>(call.Whole(1)), call.Count() > 2 ? call.Number(2) : 1.0f);
  ResetDisplay(*result);
  return call.ReturnImage(std::move(result));
}

// UnwrapPhaseXY/YX(image, startx [, starty = height/2] [, tolerance = 1]).
bool UnwrapPlane(TBuiltinCall& call, const char* what, bool rowsFirst) {
  call.Fetch(4);
  call.ExpectCountBetween(2, 4, std::string("Wrong number of arguments to ") + what + "(image x, number startx, number starty [, number toleranse])");
  const TImage& image = call.ImageArgument(0, what);
  // Without a start row the middle one is used: a height of 256 gives row 128. The start column
  // has no default, which is why at least two arguments are required.
  const long y0 = call.Count() > 2 ? call.Whole(2) : image.mData->mHeight / 2;
  const float tolerance = call.Count() > 3 ? call.Number(3) : 1.0f;
  auto result = rowsFirst ? UnwrapPhaseXY(image, call.Whole(1), y0, tolerance) : UnwrapPhaseYX(image, call.Whole(1), y0, tolerance);
  // The routines report failure with a null result, which must be caught before ResetDisplay
  // dereferences it.
  if (result == nullptr) ThrowScriptText(std::string("The phase could not be unwrapped by ") + what);
  ResetDisplay(*result);
  return call.ReturnImage(std::move(result));
}

// The name passed on appears in the error texts, so it should match the name that scripts call.
bool call_UnwrapPhaseXY(TBuiltinCall& call) { return UnwrapPlane(call, "UnwrapPhaseXY", true); }
bool call_UnwrapPhaseYX(TBuiltinCall& call) { return UnwrapPlane(call, "UnwrapPhaseYX", false); }

// Each row holds the script name in lower case, its handler and its help text. Several names share
// a handler: highpass, highpassfilter and annularhighpassfilter run the same code, as do wf and
// wienerfilter, so a change to such a handler affects all its names. The rows are in alphabetical
// order.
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

// The one way to reach the table from outside, since everything above has internal linkage. The
// span refers to an array of static storage duration, so it may be kept for as long as the program
// runs.
std::span<const TBuiltinFunction> FilterBuiltins() { return kFilterRows; }

}  // namespace qrvs::script
