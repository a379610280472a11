// The members of images: element-wise mathematics, complex views, Fourier transforms, filters,
// masks, geometry, properties, display, statistics, pixels and saving, one handler per action and
// the table of actions (ImageMemberTable.h) that dispatches them.
#include "script/ScriptMembers.h"
#include "script/ImageMemberTable.h"

#include "app/EncodeNumber.h"
#include "app/UserMessages.h"
#include "fileformats/ImageFiles.h"
#include "image/ImageTypes.h"
#include "image/NoiseFilters.h"
#include "image/TImage.h"
#include "image/TPalette.h"
#include "numeric/Rounding.h"
#include "numeric/TArray.h"
#include "script/ScriptErrors.h"
#include "script/ScriptRun.h"
#include "script/TScriptInterpreter.h"
#include "propagation/WaveFocus.h"
#include "app/StopRequests.h"
#include "platform/FormatText.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>
#include <iterator>
#include <memory>
#include <span>
#include <string>

namespace qrvs::script {

// clang-format off
const TMemberRow gImageMemberFunctions[] = {
  {"ac", MemberCode("aucc"), "void ac() - replaces the image by its autocorrelation"},
  {"acos", MemberCode("acos"), "void acos() - arc cosine of every pixel"},
  {"acosh", MemberCode("acsh"), "void acosh() - inverse hyperbolic cosine of every pixel"},
  {"amplitude", MemberCode("modu"), "void amplitude([number toRealSpace]) - the modulus of every pixel"},
  {"annularhighpassfilter", MemberCode("hpsf"), "void annularhighpassfilter(number cutoff [, number edge = 0]) - removes spatial frequencies below the cutoff"},
  {"annularlowpassfilter", MemberCode("lpsf"), "void annularlowpassfilter(number cutoff [, number edge = 0]) - removes spatial frequencies above the cutoff"},
  {"adjustangle", MemberCode("angl"), "void adjustangle() - resamples an oblique cell to 90 Deg"},
  {"adjustsampling", MemberCode("smpl"), "void adjustsampling([number dxy]) - resamples to the sampling dxy, or to equal sampling in x and y"},
  {"applyannularmask", MemberCode("Amsk"), "void applyannularmask(number r1, number r2 [, number edge = 0] [, number opaque = 0]) - multiplies by an annular mask"},
  {"applycircularmask", MemberCode("Cmsk"), "void applycircularmask([number radius = min(width,height)/2] [, number edge = 0]) - multiplies by a circular mask"},
  {"applycosinemask", MemberCode("Smsk"), "void applycosinemask() - multiplies by a cosine window"},
  {"applyfocusplate", MemberCode("fcsP"), "void applyfocusplate(image plate [, number voltage = 300] [, number sx = 0.2] [, number sy = sx]) - propagates the wave by the focus plate"},
  {"applyhanningmask", MemberCode("Hmsk"), "void applyhanningmask() - multiplies by a Hanning window"},
  {"applymasksfromimage", MemberCode("MaSk"), "void applymasksfromimage(image source) - applies the masks placed on the source image's window"},
  {"asin", MemberCode("asin"), "void asin() - arc sine of every pixel"},
  {"asinh", MemberCode("asnh"), "void asinh() - inverse hyperbolic sine of every pixel"},
  {"atan", MemberCode("atan"), "void atan() - arc tangent of every pixel"},
  {"atanh", MemberCode("atnh"), "void atanh() - inverse hyperbolic tangent of every pixel"},
  {"atan2", MemberCode("atn2"), "void atan2() - atan2(imaginary, real) of every pixel as a real image"},
  {"autocorrelation", MemberCode("aucc"), "void autocorrelation() - replaces the image by its autocorrelation"},
  {"autocorrelate", MemberCode("aucc"), "void autocorrelate() - replaces the image by its autocorrelation"},
  {"bgs", MemberCode("bgsf"), "void bgs([number strength = 1]) - background subtraction filter"},
  {"ccd", MemberCode("rccd"), "void ccd() - removes CCD defects (outliers beyond 10 sigma)"},
  {"ceiling", MemberCode("ceil"), "void ceiling(number max) - values above max become max"},
  {"centerofmass", MemberCode("cmas"), "void centerofmass(variable x, variable y) - the centre of mass into x and y"},
  {"clip", MemberCode("clip"), "void clip(number min, number max) - values are clipped to min and max"},
  {"cmsq", MemberCode("cmsq"), "void cmsq() - every value times its complex conjugate"},
  {"complexconjugate", MemberCode("conj"), "void complexconjugate() - the complex conjugate of every pixel"},
  {"conjugate", MemberCode("conj"), "void conjugate() - the complex conjugate of every pixel"},
  {"cc", MemberCode("conj"), "void cc() - the complex conjugate of every pixel"},
  {"converttorealspacestorage", MemberCode("cTRl"), "void converttorealspacestorage() - stores the data in real-space order"},
  {"converttoreciprocalspacestorage", MemberCode("cTRc"), "void converttoreciprocalspacestorage() - stores the data in reciprocal-space order"},
  {"cos", MemberCode("cos "), "void cos() - cosine of every pixel (radians)"},
  {"cosh", MemberCode("cosh"), "void cosh() - hyperbolic cosine of every pixel"},
  {"display", MemberCode("dspl"), "void display() - shows the image in a window"},
  {"displayonlogscale", MemberCode("dslg"), "void displayonlogscale(number flag) - logarithmic display on (1) or off (0)"},
  {"exp", MemberCode("exp "), "void exp() - e to the value of every pixel"},
  {"exp1", MemberCode("exp1"), "void exp1() - e to the value of every pixel, minus 1"},
  {"factorial", MemberCode("fact"), "void factorial() - factorial of the nearest integer of every pixel"},
  {"fft", MemberCode("fft "), "void fft() - forward Fourier transform (not normalised)"},
  {"fillfromprojection", MemberCode("fill"), "void fillfromprojection(image projection, number angle) - spreads a 1-D projection along the direction angle (Deg)"},
  {"flipaboutvertical", MemberCode("flph"), "void flipaboutvertical() - mirrors about the vertical axis"},
  {"flipabouthorizontal", MemberCode("flpv"), "void flipabouthorizontal() - mirrors about the horizontal axis"},
  {"floor", MemberCode("flor"), "void floor(number min) - values below min become min"},
  {"gaussianhighpassfilter", MemberCode("hgsf"), "void gaussianhighpassfilter(number sigma) - multiplies the transform by 1 - exp(-r^2/sigma^2)"},
  {"gaussianlowpassfilter", MemberCode("lgsf"), "void gaussianlowpassfilter(number sigma) - multiplies the transform by exp(-r^2/sigma^2)"},
  {"getangle", MemberCode("ggam"), "number getangle() - the cell angle gamma in Deg"},
  {"getcalibration", MemberCode("gcal"), "number getcalibration() - the x scale (units per pixel)"},
  {"getcalibrationx", MemberCode("gCLx"), "number getcalibrationx() - the x scale (units per pixel)"},
  {"getcalibrationy", MemberCode("gCLy"), "number getcalibrationy() - the y scale (units per pixel)"},
  {"getcalibrationunit", MemberCode("gclu"), "string getcalibrationunit() - the calibration unit"},
  {"getgamma", MemberCode("ggam"), "number getgamma() - the cell angle gamma in Deg"},
  {"getlattice", MemberCode("glat"), "image getlattice() - origin and lattice vectors of the window's lattice (3 x 2)"},
  {"getname", MemberCode("gnam"), "string getname() - the image's name"},
  {"getpeaklist", MemberCode("gPks"), "image getpeaklist() - x, y and value of the window's peaks (3 x N)"},
  {"getpixel", MemberCode("gpxl"), "number getpixel(number x, number y) - the value at x, y (interpolated)"},
  {"getscale", MemberCode("gcal"), "number getscale() - the x scale (units per pixel)"},
  {"getscalex", MemberCode("gCLx"), "number getscalex() - the x scale (units per pixel)"},
  {"getscaley", MemberCode("gCLy"), "number getscaley() - the y scale (units per pixel)"},
  {"getsize", MemberCode("gsiz"), "void getsize(variable width, variable height) - the size into width and height"},
  {"haspeaklist", MemberCode("hPks"), "number haspeaklist() - 1 when the image's window has a peak list"},
  {"haslattice", MemberCode("hLat"), "number haslattice() - 1 when the image's window has a lattice"},
  {"height", MemberCode("hght"), "number height() - the height in pixels"},
  {"highpassfilter", MemberCode("hpsf"), "void highpassfilter(number cutoff [, number edge = 0]) - removes spatial frequencies below the cutoff"},
  {"ifft", MemberCode("ifft"), "void ifft() - inverse Fourier transform (normalised by 1/N)"},
  {"imaginary", MemberCode("imag"), "void imaginary([number toRealSpace]) - the imaginary part of every pixel"},
  {"intensity", MemberCode("int "), "void intensity([number toRealSpace]) - the squared modulus of every pixel"},
  {"inverse", MemberCode("nvrs"), "void inverse() - 1/value of every pixel"},
  {"invert", MemberCode("nvrt"), "void invert() - exchanges black and white"},
  {"invertpalette", MemberCode("iPlt"), "void invertpalette() - inverts the palette"},
  {"laplacian", MemberCode("lapl"), "void laplacian() - Laplacian filter"},
  {"length", MemberCode("lnth"), "number length() - square root of the sum of squares"},
  {"log", MemberCode("log "), "void log() - natural logarithm of every pixel"},
  {"log1", MemberCode("log1"), "void log1() - ln(value + 1) of every pixel"},
  {"trunc", MemberCode("trnc"), "void trunc() - drops the fractional part of every pixel"},
  {"log10", MemberCode("lg10"), "void log10() - decimal logarithm of every pixel"},
  {"log2", MemberCode("log2"), "void log2() - binary logarithm of every pixel"},
  {"lowpassfilter", MemberCode("lpsf"), "void lowpassfilter(number cutoff [, number edge = 0]) - removes spatial frequencies above the cutoff"},
  {"magnify", MemberCode("resz"), "void magnify(number percent) or magnify(number width, number height) - resamples the image"},
  {"max", MemberCode("max "), "number max([variable x, variable y]) - the maximum, and its position into x and y"},
  {"mean", MemberCode("mean"), "number mean() - the mean"},
  {"median", MemberCode("medn"), "number median([number excludeZeros = false (0)]) - returns the median of the image"},
  {"min", MemberCode("min "), "number min([variable x, variable y]) - the minimum, and its position into x and y"},
  {"modulussq", MemberCode("cmsq"), "void modulussq() - every value times its complex conjugate"},
  {"modulus", MemberCode("modu"), "void modulus([number toRealSpace]) - the modulus of every pixel"},
  {"noisespectrum", MemberCode("nois"), "image noisespectrum([number kind = 0]) - the noise spectrum (0 1-D, 1 split plane, 2 2-D)"},
  {"padwithconstant", MemberCode("pdwC"), "void padwithconstant(number width, number height, number value) - pads, centred, with the value"},
  {"padwithmean", MemberCode("pdwm"), "void padwithmean(number width, number height) - pads, centred, with the mean"},
  {"padwithzero", MemberCode("pdw0"), "void padwithzero(number width, number height) - pads, centred, with zero"},
  {"phase", MemberCode("phas"), "void phase([number toRealSpace]) - the phase of every pixel"},
  {"polar", MemberCode("polr"), "void polar() - (re, im) to (r, theta)"},
  {"pow", MemberCode("pow "), "void pow(number power) - every pixel to the power"},
  {"pow2", MemberCode("pow2"), "void pow2() - 2 to the value of every pixel"},
  {"pow10", MemberCode("pw10"), "void pow10() - 10 to the value of every pixel"},
  {"ps", MemberCode("pwsp"), "void ps() - replaces the image by its power spectrum"},
  {"rccd", MemberCode("rccd"), "void rccd() - removes CCD defects (outliers beyond 10 sigma)"},
  {"real", MemberCode("real"), "void real([number toRealSpace]) - the real part of every pixel"},
  {"rect", MemberCode("rect"), "void rect() - (r, theta) to (re, im)"},
  {"removeccddefects", MemberCode("rccd"), "void removeccddefects() - removes CCD defects (outliers beyond 10 sigma)"},
  {"resize", MemberCode("resz"), "void resize(number percent) or resize(number width, number height) - resamples the image"},
  {"repeat", MemberCode("rpet"), "void repeat(number nx, number ny) - tiles the image nx by ny times"},
  {"rms", MemberCode("rms "), "number rms() - the root mean square"},
  {"rotate", MemberCode("Rota"), "void rotate(number angle) - Rotates the angle Deg anti-clockwise"},
  {"rotateleft", MemberCode("RotL"), "void rotateleft() - rotates 90 Deg anti-clockwise"},
  {"rotateright", MemberCode("RotR"), "void rotateright() - rotates 90 Deg clockwise"},
  {"round", MemberCode("rnd "), "void round() - the nearest integer of every pixel"},
  {"save", MemberCode("save"), "void save([string filename] [, number type = 0]) - saves: 0, 2 binary, 1 text, 3 8-bit TIFF, 4 16-bit TIFF, 5 float TIFF, 6 MAL, 7 MRC"},
  {"scale", MemberCode("resz"), "void scale(number percent) or scale(number width, number height) - resamples the image"},
  {"selectallobjects", MemberCode("selA"), "void selectallobjects() - selects all objects in the image"},
  {"setangle", MemberCode("sgam"), "void setangle(number degrees) - sets the cell angle gamma"},
  {"setblackwhite", MemberCode("BlWh"), "void setblackwhite(number black, number white) - fixes the display limits"},
  {"setcalibration", MemberCode("scal"), "void setcalibration(number scale [, number unit]) - sets the scale in x and y and the unit code"},
  {"setcalibrationunit", MemberCode("sclu"), "void setcalibrationunit(number code) - 0 pixel, 1 Angstrom, 2 nm, 3 1/pixel, 4 1/Angstrom, 5 1/nm"},
  {"setgamma", MemberCode("sgam"), "void setgamma(number degrees) - sets the cell angle gamma"},
  {"setimagespace", MemberCode("sspc"), "void setimagespace(number space) - 0 real space, otherwise reciprocal space"},
  {"setdisplaytype", MemberCode("sDsT"), "void setdisplaytype(number type) - 1 raster image, 4 line plot, 5 table"},
  {"setname", MemberCode("snam"), "void setname(string name) - sets the image's name"},
  {"setpalette", MemberCode("splt"), "void setpalette(number kind) - 0 grey scale, 1 black body, 2 rainbow"},
  {"setpixel", MemberCode("spxl"), "void setpixel(number x, number y, number value) - sets the pixel x, y"},
  {"setsampling", MemberCode("smpl"), "void setsampling([number dxy]) - resamples to the sampling dxy, or to equal sampling in x and y"},
  {"setscale", MemberCode("scal"), "void setscale(number scale [, number unit]) - sets the scale in x and y and the unit code"},
  {"setsurveymode", MemberCode("surv"), "void setsurveymode(number mode) - display limits from 0 the cross-hair, 1 the whole image"},
  {"setlimits", MemberCode("BlWh"), "void setlimits(number black, number white) - fixes the display limits"},
  {"sharpen", MemberCode("shrp"), "void sharpen() - sharpening filter"},
  {"shift", MemberCode("shft"), "void shift([number x, number y]) - shifts the origin (by half the size without arguments)"},
  {"shiftcenter", MemberCode("shft"), "void shiftcenter([number x, number y]) - shifts the origin (by half the size without arguments)"},
  {"shiftwavefocus", MemberCode("shfF"), "void shiftwavefocus(number focus [, number voltage = 300] [, number sx = 0.2] [, number sy = sx]) - propagates the wave by the focus"},
  {"shiftorigin", MemberCode("shft"), "void shiftorigin([number x, number y]) - shifts the origin (by half the size without arguments)"},
  {"show", MemberCode("dspl"), "void show() - shows the image in a window"},
  {"showimage", MemberCode("dspl"), "void showimage() - shows the image in a window"},
  {"sigma", MemberCode("sigm"), "number sigma() - the standard deviation"},
  {"sin", MemberCode("sin "), "void sin() - sine of every pixel (radians)"},
  {"sinh", MemberCode("sinh"), "void sinh() - hyperbolic sine of every pixel"},
  {"smooth", MemberCode("smth"), "void smooth() - neighbour average"},
  {"sobel", MemberCode("sobl"), "void sobel() - Sobel edge filter"},
  {"sort", MemberCode("sort"), "void sort() - pixels in ascending order"},
  {"sq", MemberCode("sqr "), "void sq() - the square of every pixel"},
  {"sqrt", MemberCode("sqrt"), "void sqrt() - the square root of every pixel"},
  {"square", MemberCode("sqr "), "void square() - the square of every pixel"},
  {"stdv", MemberCode("sigm"), "number stdv() - the standard deviation"},
  {"sum", MemberCode("sum "), "number sum() - the sum of the pixels"},
  {"tan", MemberCode("tan "), "void tan() - tangent of every pixel (radians)"},
  {"tanh", MemberCode("tanh"), "void tanh() - hyperbolic tangent of every pixel"},
  {"thf", MemberCode("ThrF"), "void thf([number strength = 1]) - threshold filter"},
  {"thresholdfilter", MemberCode("ThrF"), "void thresholdfilter([number strength = 1]) - threshold filter"},
  {"transpose", MemberCode("trns"), "void transpose() - exchanges rows and columns"},
  {"update", MemberCode("updt"), "void update() - redraws the image"},
  {"variance", MemberCode("vrns"), "number variance() - the variance"},
  {"wf", MemberCode("wien"), "void wf([number strength = 1]) - Wiener filter"},
  {"width", MemberCode("wdth"), "number width() - the width in pixels"},
  {"wienerfilter", MemberCode("wien"), "void wienerfilter([number strength = 1]) - Wiener filter"},
  {nullptr, 0, nullptr},
};
// clang-format on

void RedrawMemberImage(TImage& image) {
  // Takes the complex flag and the size from the data array, so a handler that changes mData needs
  // no bookkeeping of its own, and a flag it sets on the image alone is overwritten here. The
  // picture is rebuilt when the image already has one or sits in a window; an image that a script
  // merely computes with skips that work.
  image.mIsComplex = image.mData->mIsComplex;
  image.mWidth = image.mData->mWidth;
  image.mHeight = image.mData->mHeight;
  image.mModified = true;
  if (image.HasPicture() || image.GetWindow() != nullptr) image.Update(true);
}

// For actions that change pixel values. Cached statistics and limits fixed by setblackwhite belong
// to the old values, so both are dropped, and contrast and brightness return to 1 and 0.5 before
// the redraw. A handler that must keep the user's limits calls RedrawMemberImage directly instead.
void MemberValuesChanged(TImage& image) {
  image.mData->ResetStatistics();
  image.mFixedLimits = false;
  image.mContrast = 1.0f;
  image.mBrightness = 0.5f;
  RedrawMemberImage(image);
}

// Transforms the data in place and then brings the image's description into line with it:
// reciprocal space, logarithmic intensity display, new cell angle, new calibration, no fixed
// limits. InverseTransformMemberImage is its counterpart.
void ForwardTransformMemberImage(TImage& image) {
  // Must come before FFT and before mIsRealSpace is cleared, because both flags describe the input
  // here. A real image in real space gives true, and a later ifft then asks for a real result; a
  // complex wave gives false and stays complex through the round trip.
  image.mTransformOfReal = image.mIsRealSpace && !image.mIsComplex;
  image.mComplexDisplay = ComplexDisplay::kIntensity;
  image.mData->FFT();
  image.mIsRealSpace = false;
  image.mLogDisplay = true;
  image.mIsComplex = image.mData->mIsComplex;
  // The reciprocal cell has the supplementary angle: 120 becomes 60, and the same subtraction in
  // the inverse transform brings back 120. A right-angled cell keeps its 90.
  image.mGamma = 180.0f - image.mGamma;
  image.mData->ResetStatistics();
  image.mFixedLimits = false;
  image.mContrast = 1.0f;
  image.mBrightness = 0.5f;
  // Runs with mIsRealSpace already false, and before the redraw so that the picture is drawn with
  // the new calibration.
  image.UpdateTransformedCalibration();
  RedrawMemberImage(image);
}

// Undoes the bookkeeping of ForwardTransformMemberImage along with the transform. keepComplex
// decides whether the result keeps its imaginary part; the ifft member derives it from
// mTransformOfReal, which the forward transform recorded.
void InverseTransformMemberImage(TImage& image, bool keepComplex) {
  image.mData->IFFT(keepComplex, true);
  image.mGamma = 180.0f - image.mGamma;
  image.mLogDisplay = false;
  image.mIsComplex = image.mData->mIsComplex;
  // The calibration is updated while mIsRealSpace still has its value from before the inverse
  // transform; the flag changes on the next line. Keep this order when editing.
  image.UpdateTransformedCalibration();
  image.mIsRealSpace = true;
  image.mComplexDisplay = ComplexDisplay::kModulus;
  // Resets statistics, limits, contrast and brightness as well as redrawing, which the forward
  // transform spells out itself.
  MemberValuesChanged(image);
}

// sx and sy are both input and output. An image calibrated in Angstrom or nanometre overwrites
// them with its own scale in Angstrom per pixel, so 0.02 nm per pixel gives 0.2. With another unit
// the caller's values stay. A real-space calibration therefore wins over sampling arguments
// written in the script.
void WaveSamplingOfCalibration(const TImage& image, float& sx, float& sy) {
  if (image.mCalibrationUnit == CalibrationUnit::kAngstrom) sx = image.mXScale, sy = image.mYScale;
  if (image.mCalibrationUnit == CalibrationUnit::kNanometre) sx = 10 * image.mXScale, sy = 10 * image.mYScale;
}

namespace {

// The test looks at the height alone: a 512 x 1 image is refused, a 1 x 512 image passes. Besides
// the dispatcher, handlers call it themselves when just some of their cases need more than one
// row.
void RefuseOneRow(const TImage& image) {
  if (image.mData->mHeight <= 1) ThrowScriptText("Operation not allowed on 1-D Images");
}

void CheckPixelPosition(TMemberCall& call, const TImage& image, float x, float y) {
  // Interpolation reads the cells on either side of x and y: both must lie in the image.
  const long w = image.mData->mWidth, h = image.mData->mHeight;
  // Written as a negated condition so that NaN is refused too, since every comparison with NaN is
  // false. For a width of 512, x may run from 0 to 511 inclusive; 511.5 is refused although it
  // would truncate to a valid column. In a one-row image y has to be 0.
  if (!(x >= 0 && y >= 0 && x <= static_cast<float>(w - 1) && y <= static_cast<float>(h - 1))) {
    // The nearest pixel; a coordinate far beyond any image as the script holds it.
    const auto coordinate = [](float v) {
      // Rounding to an integer is limited to magnitudes up to 1e9, which fit a 32-bit long. Larger
      // values, infinities and NaN fail the comparison and go to EncodeNumber, so the message can
      // be built for whatever number the script passed.
      return std::fabs(v) <= 1e9f ? std::to_string(numeric::near(v)) : EncodeNumber(v);
    };
    // Expected to end the action: GetPixel and SetPixel go straight on to address the data after
    // this check and have no test of their own.
    call.Fail("Pixel [" + coordinate(x) + "," + coordinate(y) + "] is not within image");
  }
}

void ComplexView(TMemberCall& call, TImage& image, void (TArray::*op)(bool)) {
  (image.mData.get()->*op)(false);
  // The view is a real image from here on. RedrawMemberImage copies the flag from the data again,
  // so the array operation has to have cleared its own flag as well.
  image.mIsComplex = false;
  // Makes a following ifft ask for a real result, because InverseTransform passes the negation of
  // this flag as keepComplex.
  image.mTransformOfReal = true;
  image.mComplexDisplay = ComplexDisplay::kModulus;
  // Redraws once with the new values. The redraw at the end of the function is still needed for
  // the case where the storage order changes in between.
  MemberValuesChanged(image);
  // The optional toRealSpace argument: with exactly one argument that is not 0, the data is put in
  // real-space order and the image marked as real space to match. Without it, the view of a
  // transform stays marked as a transform.
  if (call.Count() == 1 && call.Number(0) != 0) {
    image.mData->ConvertToRealSpaceStorage();
    image.mIsRealSpace = true;
  }
  RedrawMemberImage(image);
}

// The noise filters and spectra work on square images only.
void RequireSquareImage(TMemberCall& call, const TImage& image) {
  // Compares the two sides of the data array, not the image's copies of them. The message takes
  // the member's name from the call's row, so one check serves the three noise filters and the
  // noise spectrum.
  if (image.mData->mWidth != image.mData->mHeight)
    call.Fail(std::string(call.mRow->name) + " needs a square image; " + image.mName + " is " +
              std::to_string(image.mData->mWidth) + " x " + std::to_string(image.mData->mHeight));
}

// Without arguments the choice of file is left to SaveAs; otherwise the arguments are a file name
// and an optional format number. A format cannot be given alone: save(3) fails because the first
// argument is not a string.
void SaveMemberImage(TMemberCall& call, TImage& image) {
  if (call.Count() == 0) {
    image.SaveAs();
    return;
  }
  if (call.Arg(0).mType != kString) call.Fail("Argument to Save must be a string");
  const std::filesystem::path path = ResolveMemberFilePath(call.Arg(0).mText);
  // A missing type and a negative one both become 0, raw binary. Together with the upper check
  // below this keeps the table index within 0 to 7.
  const long type = call.Count() >= 2 ? std::max(0L, call.Whole(1)) : 0;
  // Indexed by the script's type number, so the order is part of the script language: 0 and 2 are
  // both raw binary, 1 is text, 5 is float TIFF. A new format goes at the end, along with the
  // upper bound, the error text and the help text of save.
  static constexpr PrintFileType kFormats[] = {PrintFileType::kRawBinary, PrintFileType::kText,
                                               PrintFileType::kRawBinary, PrintFileType::kTiff8,
                                               PrintFileType::kTiff16,    PrintFileType::kTiffFloat,
                                               PrintFileType::kMAL,       PrintFileType::kMRC};
  // Has to stand before kFormats is indexed: the table has eight entries, and type 8 would read
  // past its end.
  if (type > 7) call.Fail("Unknown file type " + std::to_string(type) + " to Save (0 to 7)");
  // A false return is turned into a script error that names image and path, so a script does not
  // run on as if the file existed.
  if (!DoSaveAs(image, path, kFormats[type]))
    call.Fail("The image " + image.mName + " could not be saved to " + path.string());
}

// ---- The handlers, family by family -----------------------------------------------------------

// Element-wise operations without arguments.
template <void (TArray::*op)()>
void ElementOp(TMemberCall&, TImage& image) {
  (image.mData.get()->*op)();
  // The operation is a template argument, which gives each table row its own function with the
  // common handler signature and no stored state. Call arguments are ignored, matching the
  // kAnyCount of these rows.
  MemberValuesChanged(image);
}

// Two array steps: ln 2, about 0.693, becomes 2 and then 1. The statistics are reset in between
// because they were cached for an array that exp has just changed, and the subtraction should not
// start from them.
void ExpMinusOne(TMemberCall&, TImage& image) {
  TArray& data = *image.mData;
  data.exp();
  data.ResetStatistics();
  data -= 1.0f;
  MemberValuesChanged(image);
}

// The mirror of ExpMinusOne: the 1 is added first and the logarithm taken of the sum, so 0 becomes
// 1 and then 0. Swapping the steps would compute ln(value) + 1 instead.
void LogOfOnePlus(TMemberCall&, TImage& image) {
  TArray& data = *image.mData;
  data += 1.0f;
  data.ResetStatistics();
  data.log();
  MemberValuesChanged(image);
}

// Reads argument 0 without looking at the count; the Exactly(1) in its table row has the
// dispatcher refuse other counts first. Ceiling, Floor and Clip rely on their rows in the same
// way.
void Power(TMemberCall& call, TImage& image) {
  image.mData->pow(call.Number(0));
  MemberValuesChanged(image);
}

// An upper bound for the pixels, not rounding upwards: with ceiling(10) a pixel of 12 becomes 10
// and one of 9.4 stays 9.4.
void Ceiling(TMemberCall& call, TImage& image) {
  image.mData->ceiling(call.Number(0));
  MemberValuesChanged(image);
}

// The lower bound that matches Ceiling, again not rounding: with floor(0) a pixel of -3 becomes 0
// and one of 2.7 stays 2.7.
void Floor(TMemberCall& call, TImage& image) {
  image.mData->floor(call.Number(0));
  MemberValuesChanged(image);
}

// The lower limit is the first argument and the upper the second. They go to the array as given,
// with no exchange when they come in the wrong order.
void Clip(TMemberCall& call, TImage& image) {
  image.mData->clip(call.Number(0), call.Number(1));
  MemberValuesChanged(image);
}

// Operations that leave the display limits to the redraw.
template <void (TImage::*op)()>
void ImageOpRedrawn(TMemberCall&, TImage& image) {
  (image.*op)();
  // Unlike MemberValuesChanged this leaves fixed limits, contrast, brightness and the array's
  // cached statistics as the operation left them. Rotations by 90 Deg, flips, rounding and
  // inversion use it.
  RedrawMemberImage(image);
}

// The variant for neighbourhood filters such as Laplacian and Sobel, whose output has a different
// range from the input, so limits fixed for the old picture would no longer fit.
template <void (TImage::*op)()>
void ImageOpChanged(TMemberCall&, TImage& image) {
  (image.*op)();
  MemberValuesChanged(image);
}

// Same as ImageOpRedrawn, for operations that live on the array instead of the image. The redraw
// is what carries a changed complex flag or size from the array back to the image.
template <void (TArray::*op)()>
void ArrayOpRedrawn(TMemberCall&, TImage& image) {
  (image.mData.get()->*op)();
  RedrawMemberImage(image);
}

// ---- complex views ----

template <void (TArray::*op)(bool)>
void ComplexViewMember(TMemberCall& call, TImage& image) {
  // Adapts an array operation chosen at compile time to the handler signature; the work, including
  // the optional argument, is in ComplexView.
  ComplexView(call, image, op);
}

// Logarithmic display is switched off because phases can be negative and have no logarithm there.
// It must happen before ComplexView, which already redraws.
void PhaseView(TMemberCall& call, TImage& image) {
  image.mLogDisplay = false;
  ComplexView(call, image, &TArray::Phase);
}

// Close to PhaseView, but it takes no toRealSpace argument, so the storage order and the
// real-space flag stay as they were, and it leaves mLogDisplay and mComplexDisplay alone.
void Atan2View(TMemberCall&, TImage& image) {
  image.mData->atan2();
  image.mIsComplex = false;
  image.mTransformOfReal = true;
  MemberValuesChanged(image);
}

// Multiplies the image by a conjugated copy, pixel by pixel: 3+4i times 3-4i gives 25. The copy is
// needed because conjugating the image itself would lose one of the two factors.
void ModulusSquared(TMemberCall&, TImage& image) {
  TImage conjugate(image);
  conjugate.mData->ComplexConjugate();
  image *= conjugate;
  MemberValuesChanged(image);
}

// ---- Fourier transforms ----

void ForwardTransform(TMemberCall&, TImage& image) {
  // The shared function does the transform and is callable from outside this handler; the handler
  // adds the stop check for scripts.
  ForwardTransformMemberImage(image);
  // Polled after the transform has finished and the flags, calibration and picture agree with the
  // data, so a stop taken here does not leave an image that is half converted.
  PollScriptStop();
}

void InverseTransform(TMemberCall&, TImage& image) {
  // mTransformOfReal is set by fft and by the complex views. If it is true the imaginary part is
  // dropped and fft followed by ifft gives a real image back; if it is false the result stays
  // complex.
  InverseTransformMemberImage(image, !image.mTransformOfReal);
  PollScriptStop();
}

void PowerSpectrum(TMemberCall& call, TImage& image) {
  // The spectrum goes into the same image object, so windows and bound variables keep it.
  std::unique_ptr<TImage> spectrum = image.PowerSpectrum();
  // Checked before the image is touched, so a failed computation leaves the original image and its
  // name as they were.
  if (!spectrum) call.Fail("The power spectrum of " + image.mName + " could not be computed");
  // The assignment on the next line brings over the spectrum's own name along with its data; the
  // script's image should keep the name it had.
  const std::string name = image.mName;
  image = *spectrum;
  image.mName = name;
  // Follows the assignment so that the flags are read from the new data array and the display
  // limits start afresh for the spectrum's range.
  MemberValuesChanged(image);
}

// Works on the existing data array, so the image object stays the same one. The array's storage
// order is converted after the correlation; the image's mIsRealSpace flag is not changed here.
void AutoCorrelation(TMemberCall&, TImage& image) {
  TArray& data = *image.mData;
  data.AutoCorrelation();
  data.ConvertStorage(static_cast<StorageMode>(1));
  MemberValuesChanged(image);
}

// Reorders the array and sets the image's flag in one step, since other code relies on the flag to
// tell how the image is to be read. Pixel values are just rearranged, so limits and statistics are
// kept. No transform is computed.
void ToRealSpaceStorage(TMemberCall&, TImage& image) {
  image.mData->ConvertToRealSpaceStorage();
  image.mIsRealSpace = true;
  RedrawMemberImage(image);
}

// The opposite reordering, with the flag cleared to match. Applying it and then ToRealSpaceStorage
// leaves the image marked as real space again.
void ToReciprocalSpaceStorage(TMemberCall&, TImage& image) {
  image.mData->ConvertToReciprocalSpaceStorage();
  image.mIsRealSpace = false;
  RedrawMemberImage(image);
}

void NoiseSpectrum(TMemberCall& call, TImage& image) {
  // The kind is read before a one-row image is refused.
  const long kind = call.Count() == 1 ? call.Whole(0) : 0;
  // Called from here because the table row accepts one-row images. A 1 x 1 image is stopped at
  // this point although it would pass the square test below.
  RefuseOneRow(image);
  // Bounds the kind before it is narrowed to int and handed on. Any argument count other than one
  // has already been taken as kind 0.
  if (kind < 0 || kind > 2) call.Fail("Noise spectrum kinds are 0 (1-D), 1 (split plane) and 2 (2-D)");
  RequireSquareImage(call, image);
  std::unique_ptr<TImage> noise = FindNoiseSpectrum(&image, static_cast<int>(kind));
  if (!noise) call.Fail("The noise spectrum of " + image.mName + " could not be computed");
  // The spectrum is a new image and the script's image is unchanged. release() gives up the
  // pointer because the call result takes over ownership; keeping it in the unique_ptr as well
  // would delete it twice.
  call.mResult.SetImage(noise.release(), kImage);
}

// ---- filters ----

void AnnularLowPass(TMemberCall& call, TImage& image) {
  // The table row admits one or two arguments, so the cutoff is present and just the edge needs a
  // default. An edge of 0 is passed when the script leaves it out.
  const float cutoff = call.Number(0);
  const short edge = call.Count() == 2 ? call.Short(1) : 0;
  image.AnnularLowPassFilter(cutoff, edge);
  MemberValuesChanged(image);
}

// Same argument handling as AnnularLowPass; the two differ in which side of the cutoff survives.
void AnnularHighPass(TMemberCall& call, TImage& image) {
  const float cutoff = call.Number(0);
  const short edge = call.Count() == 2 ? call.Short(1) : 0;
  image.AnnularHighPassFilter(cutoff, edge, false);
  MemberValuesChanged(image);
}

// One argument, the sigma, guaranteed by Exactly(1) in the row. It is passed on as a float with no
// range check here.
void GaussianLowPass(TMemberCall& call, TImage& image) {
  image.GaussianLowPassFilter(call.Number(0));
  MemberValuesChanged(image);
}

// The complement of GaussianLowPass: by the help text the two factors, exp(-r^2/sigma^2) and 1
// minus it, add up to 1 for the same sigma.
void GaussianHighPass(TMemberCall& call, TImage& image) {
  image.GaussianHighPassFilter(call.Number(0), false);
  MemberValuesChanged(image);
}

// The limit of 10 standard deviations is fixed here and repeated in the help texts of ccd, rccd
// and removeccddefects, so those must change with it.
void RemoveDefects(TMemberCall&, TImage& image) {
  image.RemoveCCDDefects(10.0f);
  MemberValuesChanged(image);
}

// wf, thf, bgs: filtered in place, so every holder of the image sees the result.
template <bool (TImage::*filter)(float)>
void NoiseFilter(TMemberCall& call, TImage& image) {
  // The strength is read when there is exactly one argument; with none, or with more than one, it
  // is 1.
  const float strength = call.Count() == 1 ? call.Number(0) : 1.0f;
  // Comes before the filter runs, so an image that is not square is reported by name and size and
  // its data is untouched.
  RequireSquareImage(call, image);
  // The filter reports failure by returning false. Failing here skips MemberValuesChanged, so the
  // display limits are not reset for an image that was not filtered.
  if (!(image.*filter)(strength)) call.Fail("The filter could not be applied to the image " + image.mName);
  MemberValuesChanged(image);
}

// ---- masks ----

void AnnularMask(TMemberCall& call, TImage& image) {
  // Radii are read as short, the type the mask function takes. The row asks for at least two
  // arguments, so both are present; the edge is optional and defaults to 0.
  const short r1 = call.Short(0), r2 = call.Short(1);
  const short edge = call.Count() >= 3 ? call.Short(2) : 0;
  // Read when there are exactly four arguments; any value other than 0 counts as true. With fewer
  // arguments the mask is not opaque.
  const bool opaque = call.Count() == 4 && call.Number(3) != 0;
  image.ApplyAnnularMask(r1, r2, edge, opaque, false);
  MemberValuesChanged(image);
}

// The default radius reaches the nearer pair of sides: a 1024 x 768 image gets 384. The integer
// division rounds odd sizes down.
void CircularMask(TMemberCall& call, TImage& image) {
  const long smaller = std::min(image.mData->mWidth, image.mData->mHeight) / 2;
  // The default is capped at 32767 before the cast, because a larger value would not fit a short
  // and could turn negative. That matters once the smaller side exceeds 65535 pixels.
  const short radius = call.Count() >= 1 ? call.Short(0) : static_cast<short>(std::min(smaller, 32767L));
  const short edge = call.Count() == 2 ? call.Short(1) : 0;
  image.Mask(ImageMaskType::kCircularMask, radius, edge);
  MemberValuesChanged(image);
}

template <ImageMaskType kind>
void WindowMask(TMemberCall&, TImage& image) {
  // Cosine and Hanning windows take no radius or edge from the script, so both are passed as 0 and
  // the kind alone selects the shape.
  image.Mask(kind, 0, 0);
  MemberValuesChanged(image);
}

// Finds the source image in two steps: the evaluated argument is checked and used by default, and
// is replaced by the variable's own image when the script wrote a plain name.
void MasksFromImage(TMemberCall& call, TImage& image) {
  TVariable& arg = call.Arg(0);
  if (!arg.IsImageType() || arg.mImage == nullptr)
    call.Fail("Argument 1 of 'applymasksfromimage(image source)' must be an image");
  // A named argument is the variable itself, whose image may sit in a window with masks.
  const TImage* source = arg.mImage;
  // Looks at the syntax tree instead of the value. For applymasksfromimage(a) the node is a name
  // and the variable's image is taken; for an expression such as a+b the evaluated image stays the
  // source. kids[0] exists because the row demands exactly one argument.
  const TScriptNode& kid = *call.mNode.kids[0];
  if (kid.kind == NodeKind::kName)
    if (TVariable* v = call.mInterpreter.find_var(kid.name); v != nullptr && v->IsImageType() && v->mImage)
      source = v->mImage;
  // source points to an image owned elsewhere, by the argument or the variable, and is not deleted
  // here.
  image.ApplyMasksFromImage(source);
  MemberValuesChanged(image);
}

// ---- geometry ----

void Rotate(TMemberCall& call, TImage& image) {
  // Scripts count angles anti-clockwise while RotateClockWise counts the other way, so the sign is
  // turned: rotate(30) asks for -30 clockwise. Further arguments are accepted by the row and
  // ignored.
  image.RotateClockWise(-call.Number(0));
  MemberValuesChanged(image);
}

// Serves magnify, resize and scale, which share one code. One argument is a percentage of the
// present size, two are the new width and height in pixels.
void Resize(TMemberCall& call, TImage& image) {
  const TArray& data = *image.mData;
  long w = 0, h = 0;
  if (call.Count() == 1) {
    const float percent = call.Number(0);
    // Each side is rounded on its own: 50 percent of 511 x 256 gives the nearest integer to 255.5
    // and 128, so the aspect ratio can shift slightly.
    w = numeric::near(static_cast<float>(data.mWidth) * percent / 100.0f);
    h = numeric::near(static_cast<float>(data.mHeight) * percent / 100.0f);
  } else {
    w = call.Nearest(0);
    h = call.Nearest(1);
  }
  // Checked after rounding, so a tiny percentage that rounds a side to 0 is refused. The product
  // is formed in double because two long sides can exceed a 32-bit long: 100000 x 100000 is 1e10.
  if (w < 1 || h < 1 || static_cast<double>(w) * static_cast<double>(h) > MaxScriptImagePixels())
    call.Fail("The new size " + std::to_string(w) + " x " + std::to_string(h) + " is not allowed");
  image.ReSize(w, h);
  MemberValuesChanged(image);
}

void Repeat(TMemberCall& call, TImage& image) {
  const TArray& data = *image.mData;
  // Counts are rounded to the nearest integer, so repeat(2.6, 1) tiles three times across. Counts
  // below 1 are refused because they would leave no image.
  const long nx = call.Nearest(0), ny = call.Nearest(1);
  if (nx < 1 || ny < 1 ||
      static_cast<double>(nx * data.mWidth) * static_cast<double>(ny * data.mHeight) > MaxScriptImagePixels())
    call.Fail("Repeat counts " + std::to_string(nx) + ", " + std::to_string(ny) + " are not allowed");
  // Each side is multiplied by its count: a 256 x 256 image with counts 3 and 2 becomes 768 x 512.
  image.Repeat(static_cast<int>(nx), static_cast<int>(ny));
  // Set before MemberValuesChanged, so the flag is already up when that call redraws a window made
  // for the old size.
  image.mSizeChanged = true;
  MemberValuesChanged(image);
}

// The image padded, centred, to the width and height of arguments 1 and 2 with (re, im); an
// image that is not padded (a complex value for a real image) only takes the new size's checks.
void PadCentred(TMemberCall& call, TImage& image, float re, float im, bool pad) {
  // Shared by the three padding members, which differ in the fill value. The new size is held
  // against the pixel limit before any memory is asked for, with the product in double as in
  // Resize.
  const long w = call.Whole(0), h = call.Whole(1);
  if (static_cast<double>(w) * static_cast<double>(h) > MaxScriptImagePixels())
    call.Fail("The new size " + std::to_string(w) + " x " + std::to_string(h) + " is not allowed");
  // Skipped when the caller found that the value does not suit the image; the steps after it run
  // either way.
  if (pad) image.PadWithConstant(w, h, PaddingOption::kPadCentred, re, im);
  image.mSizeChanged = true;
  MemberValuesChanged(image);
}

// Zero in both parts, so the same call serves real and complex images.
void PadWithZero(TMemberCall& call, TImage& image) { PadCentred(call, image, 0, 0, true); }

void PadWithMean(TMemberCall& call, TImage& image) {
  // Has to be taken before padding, since the added border would otherwise enter the mean. It is
  // also stored in the image's own mMean field.
  image.mMean = image.mData->Mean(nullptr);
  PadCentred(call, image, static_cast<float>(image.mMean), 0, true);
}

// Accepts a real or a complex number and fails on other types. A real number is used with
// imaginary part 0.
void PadWithConstant(TMemberCall& call, TImage& image) {
  float re = 0, im = 0;
  bool pad = true;
  TVariable& value = call.Arg(2);
  if (value.mType == kNumber)
    re = value.mNumber;
  else if (value.mType == kComplexNumber) {
    re = value.mComplex.re, im = value.mComplex.im;
    // A complex value cannot be stored in a real image, so pad becomes false and the pixels stay
    // as they are. With a complex image both parts go into the border.
    pad = image.mData->mIsComplex;
  } else
    call.Fail("Argument 3 of 'padwithconstant(number width, number height, number value)' must be a number");
  PadCentred(call, image, re, im, pad);
}

// Resamples the pixels of an oblique cell, in contrast to SetAngle, which changes the recorded
// angle and leaves the pixels alone.
void AdjustAngle(TMemberCall&, TImage& image) {
  image.AdjustAngle();
  MemberValuesChanged(image);
}

void ShiftOrigin(TMemberCall& call, TImage& image) {
  // The table row allows no arguments or two, nothing in between, so the else branch means no
  // arguments. The default shift uses integer division: a width of 5 shifts by 2.
  if (call.Count() == 2)
    image.ShiftOrigin(call.Number(0), call.Number(1));
  else
    image.ShiftOrigin(static_cast<float>(image.mData->mWidth / 2), static_cast<float>(image.mData->mHeight / 2));
  // Display limits are kept, since a shift is meant to move the picture and not to change its
  // range.
  RedrawMemberImage(image);
}

void AdjustSampling(TMemberCall& call, TImage& image) {
  // Resampling to a given sampling works on one row too.
  if (call.Count() == 1) {
    image.AdjustSampling(call.Number(0));
  } else {
    // Equalising x and y sampling needs a second row, so the refusal applies to this branch alone;
    // that is why the table row says kAnyRows.
    RefuseOneRow(image);
    image.AdjustSampling();
  }
  MemberValuesChanged(image);
}

// Both the type and the pointer are tested because the projection is passed by reference below,
// and a variable of image type may hold no image.
void FillFromProjection(TMemberCall& call, TImage& image) {
  if (!call.Arg(0).IsImageType() || call.Arg(0).mImage == nullptr)
    call.Fail("Argument 1 of 'fillfromprojection(image projection, number angle)' must be an image");
  image.Fill(*call.Arg(0).mImage, call.Number(1));
  MemberValuesChanged(image);
}

// ---- size, calibration, properties ----

void Width(TMemberCall& call, TImage& image) { call.mResult.SetNumber(static_cast<float>(image.mData->mWidth)); }
// Script numbers are floats, which hold whole numbers exactly up to 16777216, far above usual
// image sides. The height is read from the data array, as is the width.
void Height(TMemberCall& call, TImage& image) { call.mResult.SetNumber(static_cast<float>(image.mData->mHeight)); }

// Both output variables are looked up before either is written, so if the second argument is
// refused the first keeps its old value.
void GetSize(TMemberCall& call, TImage& image) {
  TVariable& w = call.Output(0);
  TVariable& h = call.Output(1);
  StoreNumberOutput(w, static_cast<float>(image.mData->mWidth));
  StoreNumberOutput(h, static_cast<float>(image.mData->mHeight));
}

// Also serves getcalibration and getscale, which report the x scale alone; with different sampling
// in x and y a script has to ask for y separately.
void ScaleX(TMemberCall& call, TImage& image) { call.mResult.SetNumber(image.mXScale); }
// The y scale for getcalibrationy and getscaley. It equals the x scale after setcalibration, which
// sets both.
void ScaleY(TMemberCall& call, TImage& image) { call.mResult.SetNumber(image.mYScale); }

// Gives x and y the same scale and, with a second argument, changes the unit. With one argument
// the unit stays as it was.
void SetCalibration(TMemberCall& call, TImage& image) {
  const float s = call.Number(0);
  const long unit = call.Count() == 2 ? call.Nearest(1) : 0;
  // The check stands before the first assignment, so a bad unit code leaves the scale unchanged as
  // well. It also keeps the cast to CalibrationUnit below within the codes 0 to 5.
  if (call.Count() == 2 && (unit < 0 || unit > 5)) call.Fail("Calibration unit codes are 0 to 5");
  image.mXScale = image.mYScale = s;
  if (call.Count() == 2) {
    image.mCalibrationUnit = static_cast<CalibrationUnit>(unit);
    // The unit is held twice, as a code and as text. CalibrationUnitText reads the text, so it has
    // to be rebuilt whenever the code changes.
    image.UpdateCalibrationUnitString();
  }
}

// Builds the text from the x unit: a unit string of nm gives "nm per Pixel". snprintf cuts the
// result at 255 characters and terminates it, so a long unit cannot overrun the buffer.
void CalibrationUnitText(TMemberCall& call, TImage& image) {
  char text[256];
  std::snprintf(text, sizeof text, "%s per Pixel", image.mXUnit.c_str());
  call.mResult.SetString(text);
}

// Changes the unit without converting the scale: 0.2 with code 1 is still 0.2 after a change to
// code 2. The argument is rounded to the nearest integer, so 1.6 counts as 2.
void SetCalibrationUnit(TMemberCall& call, TImage& image) {
  const long unit = call.Nearest(0);
  if (unit < 0 || unit > 5) call.Fail("Calibration unit codes are 0 to 5");
  image.mCalibrationUnit = static_cast<CalibrationUnit>(unit);
  image.UpdateCalibrationUnitString();
}

// Serves both getangle and getgamma. The angle is in degrees and is replaced by 180 minus itself
// each time the image is transformed.
void GetAngle(TMemberCall& call, TImage& image) { call.mResult.SetNumber(image.mGamma); }

// Records the angle and redraws; no pixel is resampled. The value is stored as given, without a
// range check.
void SetAngle(TMemberCall& call, TImage& image) {
  image.mGamma = call.Number(0);
  RedrawMemberImage(image);
}

void GetName(TMemberCall& call, TImage& image) { call.mResult.SetString(image.mName); }
// Goes through TImage::SetName instead of assigning mName, so whatever that method keeps in step
// with the name is updated too.
void SetName(TMemberCall& call, TImage& image) { image.SetName(call.String(0)); }
// Sets the flag alone: 0 and negative numbers mean real space, positive ones reciprocal space. The
// data is not reordered and nothing is redrawn; the converttorealspacestorage and
// converttoreciprocalspacestorage members change order and flag together.
void SetImageSpace(TMemberCall& call, TImage& image) { image.mIsRealSpace = call.Whole(0) <= 0; }

// ---- display ----

void Display(TMemberCall& call, TImage& image) {
  // Exceptions from opening the window are turned into script errors, so they are reported like
  // any other failure of a member. SetDisplayType calls this handler too and gets the same
  // treatment.
  try {
    image.Display(nullptr, nullptr);
  } catch (const std::exception& e) {
    call.Fail(e.what());
  }
}

// Lets a script show changes made by members that do not redraw themselves, such as setpixel and
// setimagespace.
void Update(TMemberCall&, TImage& image) { RedrawMemberImage(image); }

void SetDisplayType(TMemberCall& call, TImage& image) {
  const long type = std::max(0L, call.Whole(0));
  // Asking for the current type does nothing, so a window that is already right is not closed and
  // opened again.
  if (type == static_cast<long>(image.mDisplayType)) return;
  // Types 2 and 3 give a message and return without an error, so the script goes on with the
  // display type unchanged. Unknown types, in contrast, fail below.
  if (type == 2) {
    Report("The mode RGB is currently unsupported\n");
    return;
  }
  if (type == 3) {
    Report("The mode Surface Plot is currently unsupported\n");
    return;
  }
  // Also keeps the cast to ImageDisplayMode to the listed values. A negative argument was raised
  // to 0 above and is refused here, unless 0 is the current type.
  if (type != 1 && type != 4 && type != 5 && type != 6 && type != 7)
    call.Fail("Display types are 1 (image), 4 (line plot) and 5 (table)");
  image.SetDisplayType(static_cast<ImageDisplayMode>(type));
  // An open window is closed and a new one shown, so that it is built for the new type. An image
  // without a window just remembers the type for its next display.
  if (image.GetWindow() != nullptr) {
    image.CloseWindow();
    Display(call, image);
  }
}

// The flag is rounded first: 0.4 switches the logarithmic display off, 0.6 switches it on.
void LogDisplay(TMemberCall& call, TImage& image) {
  image.mLogDisplay = call.Nearest(0) != 0;
  RedrawMemberImage(image);
}

// Kinds other than 0, 1 and 2 raise no error; the palette stays and the image is redrawn as it
// was.
void SetPalette(TMemberCall& call, TImage& image) {
  const long kind = call.Whole(0);
  if (kind == 0)
    SetGrayScalePalette(&image);
  else if (kind == 1)
    SetBlackBodyPalette(&image);
  else if (kind == 2)
    SetRainbowPalette(&image);
  RedrawMemberImage(image);
}

// Acts through the palette, unlike the member invert, which goes to TImage::Invert. The redraw is
// needed for the new colours to show.
void InvertThePalette(TMemberCall&, TImage& image) {
  InvertPalette(&image);
  RedrawMemberImage(image);
}

// Uses RedrawMemberImage on purpose: MemberValuesChanged clears mFixedLimits and would undo the
// limits just set. They last until an action that changes pixel values resets them.
void BlackAndWhite(TMemberCall& call, TImage& image) {
  image.SetBlackAndWhiteLimits(call.Number(0), call.Number(1));
  RedrawMemberImage(image);
}

// A threshold and not a rounding: 1 and above selects the whole image, everything below it the
// cross-hair, so 0.9 still means the cross-hair.
void SurveyModeOf(TMemberCall& call, TImage& image) {
  image.SetSurveyMode(call.Number(0) >= 1 ? SurveyMode::kEntireImage : SurveyMode::kCrossHair);
  RedrawMemberImage(image);
}

// ---- statistics ----

template <bool isMin>
void Extreme(TMemberCall& call, TImage& image) {
  TArray& data = *image.mData;
  // Complex images return a complex extreme at once. In that case position variables passed by the
  // script are neither looked up nor written.
  if (data.mIsComplex) {
    call.mResult.SetComplex(isMin ? data.CMin(nullptr) : data.CMax(nullptr));
    return;
  }
  TVariable* xv = nullptr;
  TVariable* yv = nullptr;
  // Both position variables are resolved before the search, so an unsuitable argument is reported
  // before any work is done. Counts other than two return the value alone.
  if (call.Count() == 2) xv = &call.Output(0), yv = &call.Output(1);
  // Clears cached results so that the extreme and its position come from the present pixels. This
  // matters after setpixel, which writes to the array without a reset.
  data.ResetStatistics();
  long x = 0, y = 0;
  const float value = isMin ? data.Min(&x, &y) : data.Max(&x, &y);
  call.mResult.SetNumber(value);
  // yv needs no test of its own, because the two pointers are set together. The position is
  // counted from 0, the same way getpixel takes it.
  if (xv != nullptr) StoreNumberOutput(*xv, static_cast<float>(x)), StoreNumberOutput(*yv, static_cast<float>(y));
}

// The mean, or (sum) the mean times the number of pixels.
template <bool sum>
void MeanTimes(TMemberCall& call, TImage& image) {
  // sum and mean share one calculation: the sum is the mean multiplied by the pixel count. A 4 x 4
  // image with mean 2.5 gives 2.5 * 16 = 40.
  TArray& data = *image.mData;
  const float n = static_cast<float>(data.mWidth) * static_cast<float>(data.mHeight);
  // A factor of 1 leaves the mean unchanged, so the code below is the same for both members and
  // for real and complex data.
  const float factor = sum ? n : 1.0f;
  if (data.mIsComplex) {
    const Cmplx m = data.CMean(nullptr);
    // Both parts are scaled by the same factor, which gives the sum of the real parts and the sum
    // of the imaginary parts.
    call.mResult.SetComplex(Cmplx{m.re * factor, m.im * factor});
    return;
  }
  data.ResetStatistics();
  // The mean is kept in the image's mMean as well, also when the script asked for the sum; the
  // stored value is the unscaled mean.
  image.mMean = data.Mean(nullptr);
  call.mResult.SetNumber(static_cast<float>(image.mMean * factor));
}

// Real images get a fresh calculation, whose result is also stored in the image. Complex images
// return a complex number and leave mStandardDeviation alone.
void StandardDeviation(TMemberCall& call, TImage& image) {
  TArray& data = *image.mData;
  if (data.mIsComplex) {
    call.mResult.SetComplex(data.CStdv(nullptr));
    return;
  }
  data.ResetStatistics();
  image.mStandardDeviation = data.Stdv(nullptr);
  call.mResult.SetNumber(static_cast<float>(image.mStandardDeviation));
}

// For real data this is the square of the standard deviation, so 3 gives 9. For complex data it is
// computed here and, unlike the complex standard deviation, comes back as a real number.
void Variance(TMemberCall& call, TImage& image) {
  TArray& data = *image.mData;
  if (data.mIsComplex) {
    // The mean of |z - mean|^2 over the pixels.
    const Cmplx m = data.CMean(nullptr);
    // Accumulated in double, because adding millions of small squares in float would lose the
    // later ones. Example: pixels 1+0i and 0+1i have mean 0.5+0.5i, each lies at squared distance
    // 0.5, and the variance is 1/2 = 0.5.
    double sum = 0;
    const float* p = data.mData;
    // mCount counts pixels, not floats: real and imaginary parts alternate, with pixel i at
    // positions 2i and 2i+1.
    for (long i = 0; i < data.mCount; ++i) {
      const double dx = p[2 * i] - m.re, dy = p[2 * i + 1] - m.im;
      sum += dx * dx + dy * dy;
    }
    // An empty array gives 0 instead of a division by zero. The divisor is the number of pixels,
    // not one less.
    call.mResult.SetNumber(data.mCount > 0 ? static_cast<float>(sum / static_cast<double>(data.mCount)) : 0.0f);
    return;
  }
  data.ResetStatistics();
  // Also refreshes the mStandardDeviation stored in the image, as the sigma member does.
  image.mStandardDeviation = data.Stdv(nullptr);
  call.mResult.SetNumber(static_cast<float>(image.mStandardDeviation * image.mStandardDeviation));
}

void RootMeanSquare(TMemberCall& call, TImage& image) {
  // The result type follows the data: a complex image gives a complex number, a real one a plain
  // number, so a script using rms on a wave has to expect both parts.
  TArray& data = *image.mData;
  if (data.mIsComplex)
    call.mResult.SetComplex(data.CRMS(nullptr));
  else
    call.mResult.SetNumber(static_cast<float>(data.RMS(nullptr)));
}

void Median(TMemberCall& call, TImage& image) {
  // Zeros are left out when there is exactly one argument and it is not 0. That helps with masked
  // images, where the zeros outside the mask would pull the median down.
  call.mResult.SetNumber(image.mData->Median(call.Count() == 1 && call.Number(0) != 0));
}

void VectorLength(TMemberCall& call, TImage& image) {
  // By the help text the square root of the sum of squares, so pixels 3 and 4 give 5. Unlike the
  // root mean square it is not divided by the number of pixels and grows with the image.
  call.mResult.SetNumber(static_cast<float>(image.mData->VectorLength()));
}

// The outputs are resolved first, then the position is computed into local variables and stored. A
// failure in either earlier step leaves both script variables as they were.
void CentreOfMass(TMemberCall& call, TImage& image) {
  TVariable& xv = call.Output(0);
  TVariable& yv = call.Output(1);
  float x = 0, y = 0;
  image.CenterOfMass(x, y);
  StoreNumberOutput(xv, x);
  StoreNumberOutput(yv, y);
}

// ---- pixels ----

void GetPixel(TMemberCall& call, TImage& image) {
  const TArray& data = *image.mData;
  const float x = call.Number(0), y = call.Number(1);
  // Has to come before the reads below, which interpolate at x, y and need the position to lie
  // within the image.
  CheckPixelPosition(call, image, x, y);
  // A complex image returns both parts, each interpolated on its own; a real one returns a single
  // number.
  if (data.mIsComplex)
    call.mResult.SetComplex(Cmplx{data.GetComplexPixelReal(x, y), data.GetComplexPixelImag(x, y)});
  else
    call.mResult.SetNumber(data.GetPixelAmplitude(x, y));
}

// Writes one whole pixel where GetPixel interpolates. Nothing is redrawn and no statistics are
// reset; min, max, mean and sigma of a real image reset them before calculating, and update()
// shows the result.
void SetPixel(TMemberCall& call, TImage& image) {
  TArray& data = *image.mData;
  const float x = call.Number(0), y = call.Number(1);
  CheckPixelPosition(call, image, x, y);
  TVariable& value = call.Arg(2);
  // Checked before anything is written. A complex value is accepted for a real image too, and then
  // its real part alone is used.
  if (value.mType != kNumber && value.mType != kComplexNumber)
    call.Fail("Argument 3 of 'setpixel(number x, number y, number value)' must be a number");
  // The cast drops the fraction, so 2.7 addresses column 2. The range check has already refused
  // negative values, for which truncation would go upwards, and anything that would not fit a
  // long.
  const auto c = static_cast<long>(x), r = static_cast<long>(y);
  const float re = value.mType == kNumber ? value.mNumber : value.mComplex.re;
  *data.GetRealHK(c, r) = re;
  // The imaginary part is written when image, data and value are all complex. A real number
  // assigned to a complex pixel changes the real part and leaves the imaginary part standing.
  if (data.mIsComplex && value.mType == kComplexNumber && image.mIsComplex) *data.GetImagHK(c, r) = value.mComplex.im;
}

// ---- overlays: the peak list and lattice come with the peak tools ----

template <bool peaks>
void HasOverlay(TMemberCall& call, TImage& image) {
  // The hooks may be unset, in which case the answer is 0. Otherwise the hook builds the whole
  // peak or lattice image, which is discarded again after the test for null, so asking costs as
  // much as fetching.
  const auto& table = peaks ? ScriptHooks().windowPeakList : ScriptHooks().windowLattice;
  call.mResult.SetNumber(table && table(image) != nullptr ? 1.0f : 0.0f);
}

// Without a window the result is left typed as an image and no error is raised. With a window, a
// missing hook or a missing overlay is an error; a script can ask haspeaklist or haslattice first.
template <bool peaks>
void GetOverlay(TMemberCall& call, TImage& image) {
  // Set before the early return, so that the result has the image type in the case without a
  // window too.
  call.mResult.mType = kImage;
  if (image.GetWindow() == nullptr) return;
  const auto& table = peaks ? ScriptHooks().windowPeakList : ScriptHooks().windowLattice;
  std::unique_ptr<TImage> found = table ? table(image) : nullptr;
  if (found == nullptr)
    call.Fail(platform::FormatText(peaks ? "The Image %s has no peaks defined" : "The Image %s has no lattice defined",
                                   image.mName.c_str()));
  // Ownership of the image that the hook built passes to the call result, hence release().
  call.mResult.SetImage(found.release(), kImage);
}

// ---- files and waves ----

void ApplyPlate(TMemberCall& call, TImage& image) {
  const TVariable& plate = call.Arg(0);
  // Only a complex wave and a real plate take part; anything else leaves the image as it is.
  if (!plate.IsImageType() || plate.mImage == nullptr || !image.mData->mIsComplex || plate.mImage->mData->mIsComplex)
    return;
  // Defaults for missing arguments: 300 for the voltage, 0.2 for the x sampling, and the x
  // sampling again for y. With a sampling of 0.5 alone, both directions use 0.5.
  const float voltage = call.Count() >= 2 ? call.Finite(1) : 300.0f;
  float sx = call.Count() >= 3 ? call.Finite(2) : 0.2f;
  float sy = call.Count() >= 4 ? call.Finite(3) : sx;
  // Must follow the reading of the arguments, because it overwrites them when the image is
  // calibrated in Angstrom or nanometre, and must precede the check below, so that the values
  // really used are the ones tested.
  WaveSamplingOfCalibration(image, sx, sy);
  // Plate and wave are combined pixel by pixel and must agree in width and height. This check
  // comes after the silent return above, so a real image with a plate of another size raises no
  // error.
  if (plate.mImage->mData->mWidth != image.mData->mWidth || plate.mImage->mData->mHeight != image.mData->mHeight)
    call.Fail("Image sub-expressions are of different sizes");
  // The negated comparison also refuses NaN, which a plain test for less than or equal to 0 would
  // let through.
  if (!(voltage > 0) || !(sx > 0) || !(sy > 0))
    call.Fail("The voltage and the sampling of 'applyfocusplate' must be positive");
  auto shifted = ApplyFocusPlate(&image, plate.mImage, voltage, sx, sy, false);
  // A null result has two meanings. After a stop request it is no failure, and the handler returns
  // with the image unchanged; the order of these two tests keeps a stopped run from being reported
  // as an error.
  if (!shifted && CurrentStop().stop_requested()) return;  // stopped: the run ends at the statement's end
  if (!shifted) call.Fail("The focus plate could not be applied");
  // Same pattern as in PowerSpectrum: the result is assigned into the existing object so that
  // windows and variables keep it, and the name is carried across the assignment.
  const std::string name = image.mName;
  image = *shifted;
  image.SetName(name);
  RedrawMemberImage(image);
}

// Works on the wave in place and has no result to assign, unlike ApplyPlate. A focus of either
// sign, or 0, is accepted; voltage and sampling have to be positive.
void ShiftFocus(TMemberCall& call, TImage& image) {
  const float focus = call.Finite(0);
  const float voltage = call.Count() >= 2 ? call.Finite(1) : 300.0f;
  float sx = call.Count() >= 3 ? call.Finite(2) : 0.2f;
  float sy = call.Count() >= 4 ? call.Finite(3) : sx;
  // The image's own calibration wins: with 0.02 nm per pixel a script that passes 0.5 as sampling
  // still gets 0.2. The arguments count for images without an Angstrom or nanometre unit.
  WaveSamplingOfCalibration(image, sx, sy);
  // A real image is an error here, whereas applyfocusplate leaves such an image alone without a
  // message.
  if (!image.mData->mIsComplex)
    call.Fail(platform::FormatText("The Image %s is not complex", call.mObject.mName.c_str()));
  if (!(voltage > 0) || !(sx > 0) || !(sy > 0))
    call.Fail("The voltage and the sampling of 'shiftwavefocus' must be positive");
  ShiftWaveFocus(&image, focus, voltage, sx, sy);
  RedrawMemberImage(image);
}

// ---- The table ----------------------------------------------------------------------------------

constexpr bool kOneRow = true;  // one-row images are refused
// The dispatcher then makes no test of the height. NoiseSpectrum and AdjustSampling have this
// value in their rows and call RefuseOneRow themselves, at the point where it applies.
constexpr bool kAnyRows = false;

// clang-format off
constexpr TImageMemberAction kImageMemberActions[] = {
  // element-wise
  {"sin", MemberCode("sin "), kAnyRows, kAnyCount, nullptr, &ElementOp<&TArray::sin>},
  {"cos", MemberCode("cos "), kAnyRows, kAnyCount, nullptr, &ElementOp<&TArray::cos>},
  {"tan", MemberCode("tan "), kAnyRows, kAnyCount, nullptr, &ElementOp<&TArray::tan>},
  {"asin", MemberCode("asin"), kAnyRows, kAnyCount, nullptr, &ElementOp<&TArray::asin>},
  {"acos", MemberCode("acos"), kAnyRows, kAnyCount, nullptr, &ElementOp<&TArray::acos>},
  {"atan", MemberCode("atan"), kAnyRows, kAnyCount, nullptr, &ElementOp<&TArray::atan>},
  {"sinh", MemberCode("sinh"), kAnyRows, kAnyCount, nullptr, &ElementOp<&TArray::sinh>},
  {"cosh", MemberCode("cosh"), kAnyRows, kAnyCount, nullptr, &ElementOp<&TArray::cosh>},
  {"tanh", MemberCode("tanh"), kAnyRows, kAnyCount, nullptr, &ElementOp<&TArray::tanh>},
  {"asinh", MemberCode("asnh"), kAnyRows, kAnyCount, nullptr, &ElementOp<&TArray::asinh>},
  {"acosh", MemberCode("acsh"), kAnyRows, kAnyCount, nullptr, &ElementOp<&TArray::acosh>},
  {"atanh", MemberCode("atnh"), kAnyRows, kAnyCount, nullptr, &ElementOp<&TArray::atanh>},
  {"exp", MemberCode("exp "), kAnyRows, kAnyCount, nullptr, &ElementOp<&TArray::exp>},
  {"log", MemberCode("log "), kAnyRows, kAnyCount, nullptr, &ElementOp<&TArray::log>},
  {"log2", MemberCode("log2"), kAnyRows, kAnyCount, nullptr, &ElementOp<&TArray::log2>},
  {"log10", MemberCode("lg10"), kAnyRows, kAnyCount, nullptr, &ElementOp<&TArray::log10>},
  {"sqrt", MemberCode("sqrt"), kAnyRows, kAnyCount, nullptr, &ElementOp<&TArray::sqrt>},
  {"sq", MemberCode("sqr "), kAnyRows, kAnyCount, nullptr, &ElementOp<&TArray::sq>},
  {"pow2", MemberCode("pow2"), kAnyRows, kAnyCount, nullptr, &ElementOp<&TArray::pow2>},
  {"pow10", MemberCode("pw10"), kAnyRows, kAnyCount, nullptr, &ElementOp<&TArray::pow10>},
  {"exp1", MemberCode("exp1"), kAnyRows, kAnyCount, nullptr, &ExpMinusOne},
  {"log1", MemberCode("log1"), kAnyRows, kAnyCount, nullptr, &LogOfOnePlus},
  {"pow", MemberCode("pow "), kAnyRows, Exactly(1), "Wrong number of arguments to 'pow(number power)'", &Power},
  {"ceiling", MemberCode("ceil"), kAnyRows, Exactly(1), "Wrong number of arguments to 'ceiling(number x'", &Ceiling},
  {"floor", MemberCode("flor"), kAnyRows, Exactly(1), "Wrong number of arguments to 'floor(number x'", &Floor},
  {"clip", MemberCode("clip"), kAnyRows, Exactly(2), "Wrong number of arguments to 'clip(number min, number max)'", &Clip},
  {"polar", MemberCode("polr"), kOneRow, kAnyCount, nullptr, &ElementOp<&TArray::polar>},
  {"rect", MemberCode("rect"), kOneRow, kAnyCount, nullptr, &ElementOp<&TArray::rect>},
  // rounding, ordering, inversion
  {"round", MemberCode("rnd "), kAnyRows, kAnyCount, nullptr, &ImageOpRedrawn<&TImage::round>},
  {"trunc", MemberCode("trnc"), kAnyRows, kAnyCount, nullptr, &ImageOpRedrawn<&TImage::trunc>},
  {"factorial", MemberCode("fact"), kAnyRows, kAnyCount, nullptr, &ImageOpRedrawn<&TImage::factorial>},
  {"sort", MemberCode("sort"), kAnyRows, kAnyCount, nullptr, &ArrayOpRedrawn<&TArray::Sort>},
  {"invert", MemberCode("nvrt"), kOneRow, kAnyCount, nullptr, &ImageOpRedrawn<&TImage::Invert>},
  {"inverse", MemberCode("nvrs"), kOneRow, kAnyCount, nullptr, &ImageOpRedrawn<&TImage::Inverse>},
  // complex views
  {"real", MemberCode("real"), kAnyRows, kAnyCount, nullptr, &ComplexViewMember<&TArray::RealPart>},
  {"imaginary", MemberCode("imag"), kAnyRows, kAnyCount, nullptr, &ComplexViewMember<&TArray::ImaginaryPart>},
  {"amplitude", MemberCode("modu"), kAnyRows, kAnyCount, nullptr, &ComplexViewMember<&TArray::Modulus>},
  {"intensity", MemberCode("int "), kAnyRows, kAnyCount, nullptr, &ComplexViewMember<&TArray::Intensity>},
  {"phase", MemberCode("phas"), kAnyRows, kAnyCount, nullptr, &PhaseView},
  {"atan2", MemberCode("atn2"), kAnyRows, kAnyCount, nullptr, &Atan2View},
  {"complexconjugate", MemberCode("conj"), kAnyRows, kAnyCount, nullptr, &ArrayOpRedrawn<&TArray::ComplexConjugate>},
  {"cmsq", MemberCode("cmsq"), kAnyRows, kAnyCount, nullptr, &ModulusSquared},
  // Fourier transforms
  {"fft", MemberCode("fft "), kAnyRows, kAnyCount, nullptr, &ForwardTransform},
  {"ifft", MemberCode("ifft"), kAnyRows, kAnyCount, nullptr, &InverseTransform},
  {"ps", MemberCode("pwsp"), kOneRow, kAnyCount, nullptr, &PowerSpectrum},
  {"ac", MemberCode("aucc"), kAnyRows, kAnyCount, nullptr, &AutoCorrelation},
  {"converttorealspacestorage", MemberCode("cTRl"), kAnyRows, kAnyCount, nullptr, &ToRealSpaceStorage},
  {"converttoreciprocalspacestorage", MemberCode("cTRc"), kAnyRows, kAnyCount, nullptr, &ToReciprocalSpaceStorage},
  {"noisespectrum", MemberCode("nois"), kAnyRows, kAnyCount, nullptr, &NoiseSpectrum},
  // filters
  {"annularlowpassfilter", MemberCode("lpsf"), kOneRow, CountsBetween(1, 2), "Wrong number of arguments to 'AnnularLowPassFilter(number x., [number y])'", &AnnularLowPass},
  {"annularhighpassfilter", MemberCode("hpsf"), kOneRow, CountsBetween(1, 2), "Wrong number of arguments to 'AnnularHighPassFilter(number x,[number y])'", &AnnularHighPass},
  {"gaussianlowpassfilter", MemberCode("lgsf"), kOneRow, Exactly(1), "Wrong number of arguments to 'GaussianLowPassFilter(number x)'", &GaussianLowPass},
  {"gaussianhighpassfilter", MemberCode("hgsf"), kOneRow, Exactly(1), "Wrong number of arguments to 'GaussianHighPassFilter(number x)'", &GaussianHighPass},
  {"laplacian", MemberCode("lapl"), kOneRow, kAnyCount, nullptr, &ImageOpChanged<&TImage::Laplacian>},
  {"sobel", MemberCode("sobl"), kOneRow, kAnyCount, nullptr, &ImageOpChanged<&TImage::Sobel>},
  {"sharpen", MemberCode("shrp"), kOneRow, kAnyCount, nullptr, &ImageOpChanged<&TImage::Sharpen>},
  {"smooth", MemberCode("smth"), kOneRow, kAnyCount, nullptr, &ImageOpChanged<&TImage::Smooth>},
  {"ccd", MemberCode("rccd"), kOneRow, kAnyCount, nullptr, &RemoveDefects},
  {"wf", MemberCode("wien"), kOneRow, kAnyCount, nullptr, &NoiseFilter<&TImage::wienerFilter>},
  {"thf", MemberCode("ThrF"), kOneRow, kAnyCount, nullptr, &NoiseFilter<&TImage::thresholdFilter>},
  {"bgs", MemberCode("bgsf"), kOneRow, kAnyCount, nullptr, &NoiseFilter<&TImage::backgroundSubtractFilter>},
  // masks
  {"applyannularmask", MemberCode("Amsk"), kOneRow, AtLeast(2), "ApplyAnnularMask must be called with inner and outer radius as parameters", &AnnularMask},
  {"applycircularmask", MemberCode("Cmsk"), kOneRow, CountsBetween(0, 2), "Wrong number of arguments to ApplyCircularMask([, number radius = 0.5*min(width,height)] [, number edgewidth=0])", &CircularMask},
  {"applycosinemask", MemberCode("Smsk"), kOneRow, kAnyCount, nullptr, &WindowMask<ImageMaskType::kCosineMask>},
  {"applyhanningmask", MemberCode("Hmsk"), kOneRow, Exactly(0), "ApplyHanningMask takes no arguments", &WindowMask<ImageMaskType::kHanningMask>},
  {"applymasksfromimage", MemberCode("MaSk"), kAnyRows, Exactly(1), "Wrong number of arguments to 'ApplyMasksFromImage(image sourceImage)'", &MasksFromImage},
  // geometry
  {"rotate", MemberCode("Rota"), kOneRow, AtLeast(1), "Wrong number of arguments to 'Rotate(number degrees [clockwise])'", &Rotate},
  {"rotateleft", MemberCode("RotL"), kOneRow, kAnyCount, nullptr, &ImageOpRedrawn<&TImage::RotateLeft>},
  {"rotateright", MemberCode("RotR"), kOneRow, kAnyCount, nullptr, &ImageOpRedrawn<&TImage::RotateRight>},
  {"flipaboutvertical", MemberCode("flph"), kOneRow, kAnyCount, nullptr, &ImageOpRedrawn<&TImage::FlipHorizontal>},
  {"flipabouthorizontal", MemberCode("flpv"), kOneRow, kAnyCount, nullptr, &ImageOpRedrawn<&TImage::FlipVertical>},
  {"transpose", MemberCode("trns"), kOneRow, kAnyCount, nullptr, &ImageOpRedrawn<&TImage::Transpose>},
  {"magnify", MemberCode("resz"), kOneRow, CountsBetween(1, 2), nullptr, &Resize},
  {"repeat", MemberCode("rpet"), kOneRow, Exactly(2), "Wrong number of arguments to 'Repeat(number x,number y)'", &Repeat},
  {"padwithzero", MemberCode("pdw0"), kOneRow, Exactly(2), "PadWithZero must be called with Width and Height as parameters", &PadWithZero},
  {"padwithmean", MemberCode("pdwm"), kOneRow, Exactly(2), "PadWithMean must be called with Width and Height as parameters", &PadWithMean},
  {"padwithconstant", MemberCode("pdwC"), kOneRow, Exactly(3), "PadWithConstant must be called with Width and Height and value to be used for padding as parameters", &PadWithConstant},
  {"shift", MemberCode("shft"), kOneRow, Exactly(0) | Exactly(2), "Wrong number of arguments to 'ShiftOrigin(number x,number y)'", &ShiftOrigin},
  {"adjustangle", MemberCode("angl"), kOneRow, kAnyCount, nullptr, &AdjustAngle},
  {"adjustsampling", MemberCode("smpl"), kAnyRows, kAnyCount, nullptr, &AdjustSampling},
  {"fillfromprojection", MemberCode("fill"), kOneRow, Exactly(2), nullptr, &FillFromProjection},
  // size, calibration, properties
  {"width", MemberCode("wdth"), kAnyRows, kAnyCount, nullptr, &Width},
  {"height", MemberCode("hght"), kAnyRows, kAnyCount, nullptr, &Height},
  {"getsize", MemberCode("gsiz"), kAnyRows, Exactly(2), nullptr, &GetSize},
  {"getcalibration", MemberCode("gcal"), kAnyRows, kAnyCount, nullptr, &ScaleX},
  {"getcalibrationx", MemberCode("gCLx"), kAnyRows, kAnyCount, nullptr, &ScaleX},
  {"getcalibrationy", MemberCode("gCLy"), kAnyRows, kAnyCount, nullptr, &ScaleY},
  {"setcalibration", MemberCode("scal"), kOneRow, CountsBetween(1, 2), nullptr, &SetCalibration},
  {"getcalibrationunit", MemberCode("gclu"), kAnyRows, kAnyCount, nullptr, &CalibrationUnitText},
  {"setcalibrationunit", MemberCode("sclu"), kAnyRows, Exactly(1), nullptr, &SetCalibrationUnit},
  {"getangle", MemberCode("ggam"), kAnyRows, kAnyCount, nullptr, &GetAngle},
  {"setangle", MemberCode("sgam"), kAnyRows, Exactly(1), nullptr, &SetAngle},
  {"getname", MemberCode("gnam"), kAnyRows, kAnyCount, nullptr, &GetName},
  {"setname", MemberCode("snam"), kAnyRows, Exactly(1), nullptr, &SetName},
  {"setimagespace", MemberCode("sspc"), kAnyRows, Exactly(1), nullptr, &SetImageSpace},
  // display
  {"display", MemberCode("dspl"), kAnyRows, kAnyCount, nullptr, &Display},
  {"update", MemberCode("updt"), kAnyRows, kAnyCount, nullptr, &Update},
  {"setdisplaytype", MemberCode("sDsT"), kAnyRows, Exactly(1), nullptr, &SetDisplayType},
  {"displayonlogscale", MemberCode("dslg"), kOneRow, Exactly(1), "Wrong number of arguments to 'DisplayLogScale(Boolean(1,0))'", &LogDisplay},
  {"setpalette", MemberCode("splt"), kAnyRows, Exactly(1), nullptr, &SetPalette},
  {"invertpalette", MemberCode("iPlt"), kAnyRows, kAnyCount, nullptr, &InvertThePalette},
  {"setblackwhite", MemberCode("BlWh"), kOneRow, Exactly(2), "SetBlackAndWhite must be called with values for black and white", &BlackAndWhite},
  {"setsurveymode", MemberCode("surv"), kAnyRows, Exactly(1), nullptr, &SurveyModeOf},
  // statistics
  {"min", MemberCode("min "), kAnyRows, kAnyCount, nullptr, &Extreme<true>},
  {"max", MemberCode("max "), kAnyRows, kAnyCount, nullptr, &Extreme<false>},
  {"mean", MemberCode("mean"), kAnyRows, kAnyCount, nullptr, &MeanTimes<false>},
  {"sum", MemberCode("sum "), kAnyRows, kAnyCount, nullptr, &MeanTimes<true>},
  {"sigma", MemberCode("sigm"), kAnyRows, kAnyCount, nullptr, &StandardDeviation},
  {"variance", MemberCode("vrns"), kAnyRows, kAnyCount, nullptr, &Variance},
  {"rms", MemberCode("rms "), kAnyRows, kAnyCount, nullptr, &RootMeanSquare},
  {"median", MemberCode("medn"), kAnyRows, kAnyCount, nullptr, &Median},
  {"length", MemberCode("lnth"), kAnyRows, kAnyCount, nullptr, &VectorLength},
  {"centerofmass", MemberCode("cmas"), kAnyRows, Exactly(2), nullptr, &CentreOfMass},
  // pixels
  {"getpixel", MemberCode("gpxl"), kAnyRows, Exactly(2), "Wrong number of arguments to 'GetPixel(number x,number y)'", &GetPixel},
  {"setpixel", MemberCode("spxl"), kAnyRows, Exactly(3), "Wrong number of arguments to 'SetPixel(number x,number y,number val)'", &SetPixel},
  // overlays
  {"haspeaklist", MemberCode("hPks"), kAnyRows, kAnyCount, nullptr, &HasOverlay<true>},
  {"haslattice", MemberCode("hLat"), kAnyRows, kAnyCount, nullptr, &HasOverlay<false>},
  {"getpeaklist", MemberCode("gPks"), kAnyRows, kAnyCount, nullptr, &GetOverlay<true>},
  {"getlattice", MemberCode("glat"), kAnyRows, kAnyCount, nullptr, &GetOverlay<false>},
  // files and waves
  {"save", MemberCode("save"), kAnyRows, kAnyCount, nullptr, &SaveMemberImage},
  {"applyfocusplate", MemberCode("fcsP"), kOneRow, AtLeast(1), "Wrong number of arguments to 'ApplyfocusPlate(image focusplate [, number voltage] [,number sampling])'", &ApplyPlate},
  {"shiftwavefocus", MemberCode("shfF"), kOneRow, CountsBetween(1, 4), "Wrong number of arguments to 'ShiftWaveFocus(number focus [, number voltage][ ,number sampling])'", &ShiftFocus},
};
// clang-format on

}  // namespace

// A view of the constant table, not a copy. The table lives as long as the program, so the span
// may be kept.
std::span<const TImageMemberAction> ImageMemberActions() { return kImageMemberActions; }

// Runs one member call: finds the action by the code of the called row, checks image height and
// argument count, and then calls the handler. Several script names can share a code, as magnify,
// resize and scale do, so they end in the same handler.
void call_ImageMemberFunction(TMemberCall& call) {
  const std::uint32_t code = call.mRow->code;
  // A linear search in which the first match wins, so a second row with the same code would not be
  // reached. Codes have to stay unique in this table, while they may repeat in the table of names.
  const auto action = std::find_if(std::begin(kImageMemberActions), std::end(kImageMemberActions),
                                   [code](const TImageMemberAction& a) { return a.code == code; });
  // A name whose code has no action is reported as not implemented, so a row can be added to the
  // name table before its handler exists.
  if (action == std::end(kImageMemberActions)) return call.NotImplemented();
  // Relies on the caller to dispatch only objects that hold an image; the pointer is not tested
  // here, and the handlers take a reference on the same understanding.
  TImage& image = *call.mObject.mImage;
  // Comes before the count check, so a one-row image with a wrong number of arguments gets the
  // message about 1-D images.
  if (action->refusesOneRow) RefuseOneRow(image);
  // counts is a bit mask in which bit n allows n arguments; the shift binds tighter than the &.
  // For shift the mask is Exactly(0) | Exactly(2), binary 101: with one argument the shifted value
  // is 10, its lowest bit is 0, and the call is refused.
  if ((action->counts >> call.Count() & 1u) == 0) {
    // Rows with their own text use it, the others get the general count error. Both calls are
    // expected not to return, because the handlers read their required arguments without testing
    // the count again.
    if (action->countMessage != nullptr) call.Fail(action->countMessage);
    call.CountError();
  }
  action->handler(call, image);
}

}  // namespace qrvs::script
