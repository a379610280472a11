// The members of images: element-wise mathematics, complex views, Fourier transforms, filters,
// masks, geometry, properties, display, statistics, pixels and saving.
#include "script/ScriptMembers.h"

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

#include <algorithm>
#include <cmath>
#include <exception>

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
  image.mIsComplex = image.mData->mIsComplex;
  image.mWidth = image.mData->mWidth;
  image.mHeight = image.mData->mHeight;
  image.mModified = true;
  if (image.HasPicture() || image.GetWindow() != nullptr) image.Update(true);
}

void MemberValuesChanged(TImage& image) {
  image.mData->ResetStatistics();
  image.mFixedLimits = false;
  image.mContrast = 1.0f;
  image.mBrightness = 0.5f;
  RedrawMemberImage(image);
}

void ForwardTransformMemberImage(TImage& image) {
  image.mTransformOfReal = image.mIsRealSpace && !image.mIsComplex;
  image.mComplexDisplay = ComplexDisplay::kIntensity;
  image.mData->FFT();
  image.mIsRealSpace = false;
  image.mLogDisplay = true;
  image.mIsComplex = image.mData->mIsComplex;
  image.mGamma = 180.0f - image.mGamma;
  image.mData->ResetStatistics();
  image.mFixedLimits = false;
  image.mContrast = 1.0f;
  image.mBrightness = 0.5f;
  image.UpdateTransformedCalibration();
  RedrawMemberImage(image);
}

void InverseTransformMemberImage(TImage& image, bool keepComplex) {
  image.mData->IFFT(keepComplex, true);
  image.mGamma = 180.0f - image.mGamma;
  image.mLogDisplay = false;
  image.mIsComplex = image.mData->mIsComplex;
  image.UpdateTransformedCalibration();
  image.mIsRealSpace = true;
  image.mComplexDisplay = ComplexDisplay::kModulus;
  MemberValuesChanged(image);
}

void WaveSamplingOfCalibration(const TImage& image, float& sx, float& sy) {
  if (image.mCalibrationUnit == CalibrationUnit::kAngstrom) sx = image.mXScale, sy = image.mYScale;
  if (image.mCalibrationUnit == CalibrationUnit::kNanometre) sx = 10 * image.mXScale, sy = 10 * image.mYScale;
}

namespace {

void RefuseOneRow(const TImage& image) {
  if (image.mData->mHeight <= 1) ThrowScriptText("Operation not allowed on 1-D Images");
}

// The element-wise operations without arguments.
using ArrayOp = void (TArray::*)();
struct TElementOp {
  std::uint32_t code;
  ArrayOp op;
};
constexpr TElementOp kElementOps[] = {
    {MemberCode("sin "), &TArray::sin},   {MemberCode("cos "), &TArray::cos},
    {MemberCode("tan "), &TArray::tan},   {MemberCode("asin"), &TArray::asin},
    {MemberCode("acos"), &TArray::acos},  {MemberCode("atan"), &TArray::atan},
    {MemberCode("sinh"), &TArray::sinh},  {MemberCode("cosh"), &TArray::cosh},
    {MemberCode("tanh"), &TArray::tanh},  {MemberCode("asnh"), &TArray::asinh},
    {MemberCode("acsh"), &TArray::acosh}, {MemberCode("atnh"), &TArray::atanh},
    {MemberCode("exp "), &TArray::exp},   {MemberCode("log "), &TArray::log},
    {MemberCode("log2"), &TArray::log2},  {MemberCode("lg10"), &TArray::log10},
    {MemberCode("sqrt"), &TArray::sqrt},  {MemberCode("sqr "), &TArray::sq},
    {MemberCode("pow2"), &TArray::pow2},  {MemberCode("pw10"), &TArray::pow10},
};

void CheckPixelPosition(TMemberCall& call, const TImage& image, float x, float y) {
  // Interpolation reads the cells on either side of x and y: both must lie in the image.
  const long w = image.mData->mWidth, h = image.mData->mHeight;
  if (!(x >= 0 && y >= 0 && x <= static_cast<float>(w - 1) && y <= static_cast<float>(h - 1))) {
    char text[128];
    std::snprintf(text, sizeof text, "Pixel [%ld,%ld] is not within image", numeric::near(std::clamp(x, -1e9f, 1e9f)),
                  numeric::near(std::clamp(y, -1e9f, 1e9f)));
    call.Fail(text);
  }
}

void ComplexView(TMemberCall& call, TImage& image, void (TArray::*op)(bool)) {
  (image.mData.get()->*op)(false);
  image.mIsComplex = false;
  image.mTransformOfReal = true;
  image.mComplexDisplay = ComplexDisplay::kModulus;
  MemberValuesChanged(image);
  if (call.Count() == 1 && call.Number(0) != 0) {
    image.mData->ConvertToRealSpaceStorage();
    image.mIsRealSpace = true;
  }
  RedrawMemberImage(image);
}

// The noise filters and spectra work on square images only.
void RequireSquareImage(TMemberCall& call, const TImage& image) {
  if (image.mData->mWidth != image.mData->mHeight)
    call.Fail(std::string(call.mRow->name) + " needs a square image; " + image.mName + " is " +
              std::to_string(image.mData->mWidth) + " x " + std::to_string(image.mData->mHeight));
}

// wf, thf, bgs: filtered in place, so every holder of the image sees the result.
void NoiseFilterMember(TMemberCall& call, TImage& image, bool (TImage::*filter)(float)) {
  RefuseOneRow(image);
  const float strength = call.Count() == 1 ? call.Number(0) : 1.0f;
  RequireSquareImage(call, image);
  if (!(image.*filter)(strength)) call.Fail("The filter could not be applied to the image " + image.mName);
  MemberValuesChanged(image);
}

void SaveMemberImage(TMemberCall& call, TImage& image) {
  if (call.Count() == 0) {
    image.SaveAs();
    return;
  }
  if (call.Arg(0).mType != kString) call.Fail("Argument to Save must be a string");
  const std::filesystem::path path = ResolveMemberFilePath(call.Arg(0).mText);
  const long type = call.Count() >= 2 ? std::max(0L, call.Whole(1)) : 0;
  static constexpr PrintFileType kFormats[] = {PrintFileType::kRawBinary, PrintFileType::kText,
                                               PrintFileType::kRawBinary, PrintFileType::kTiff8,
                                               PrintFileType::kTiff16,    PrintFileType::kTiffFloat,
                                               PrintFileType::kMAL,       PrintFileType::kMRC};
  if (type > 7) call.Fail("Unknown file type " + std::to_string(type) + " to Save (0 to 7)");
  if (!DoSaveAs(image, path, kFormats[type]))
    call.Fail("The image " + image.mName + " could not be saved to " + path.string());
}

}  // namespace

void call_ImageMemberFunction(TMemberCall& call) {
  TImage& image = *call.mObject.mImage;
  TArray& data = *image.mData;
  TVariable& out = call.mResult;
  const std::uint32_t code = call.mRow->code;
  for (const TElementOp& row : kElementOps) {
    if (row.code != code) continue;
    (data.*row.op)();
    MemberValuesChanged(image);
    return;
  }
  switch (code) {
    // ---- element-wise with arguments ----------------------------------------------------------
    case MemberCode("exp1"):
      data.exp();
      data.ResetStatistics();
      data -= 1.0f;
      MemberValuesChanged(image);
      return;
    case MemberCode("log1"):
      data += 1.0f;
      data.ResetStatistics();
      data.log();
      MemberValuesChanged(image);
      return;
    case MemberCode("pow "):
      call.ExpectCount(1, "Wrong number of arguments to 'pow(number power)'");
      data.pow(call.Number(0));
      MemberValuesChanged(image);
      return;
    case MemberCode("ceil"):
      call.ExpectCount(1, "Wrong number of arguments to 'ceiling(number x'");
      data.ceiling(call.Number(0));
      MemberValuesChanged(image);
      return;
    case MemberCode("flor"):
      call.ExpectCount(1, "Wrong number of arguments to 'floor(number x'");
      data.floor(call.Number(0));
      MemberValuesChanged(image);
      return;
    case MemberCode("clip"):
      call.ExpectCount(2, "Wrong number of arguments to 'clip(number min, number max)'");
      data.clip(call.Number(0), call.Number(1));
      MemberValuesChanged(image);
      return;
    case MemberCode("polr"):
      RefuseOneRow(image);
      data.polar();
      MemberValuesChanged(image);
      return;
    case MemberCode("rect"):
      RefuseOneRow(image);
      data.rect();
      MemberValuesChanged(image);
      return;
    // ---- rounding, ordering, inversion ---------------------------------------------------------
    case MemberCode("rnd "): image.round(); RedrawMemberImage(image); return;
    case MemberCode("trnc"): image.trunc(); RedrawMemberImage(image); return;
    case MemberCode("fact"): image.factorial(); RedrawMemberImage(image); return;
    case MemberCode("sort"): data.Sort(); RedrawMemberImage(image); return;
    case MemberCode("nvrt"): RefuseOneRow(image); image.Invert(); RedrawMemberImage(image); return;
    case MemberCode("nvrs"): RefuseOneRow(image); image.Inverse(); RedrawMemberImage(image); return;
    // ---- complex views --------------------------------------------------------------------------
    case MemberCode("real"): ComplexView(call, image, &TArray::RealPart); return;
    case MemberCode("imag"): ComplexView(call, image, &TArray::ImaginaryPart); return;
    case MemberCode("modu"): ComplexView(call, image, &TArray::Modulus); return;
    case MemberCode("int "): ComplexView(call, image, &TArray::Intensity); return;
    case MemberCode("phas"):
      image.mLogDisplay = false;
      ComplexView(call, image, &TArray::Phase);
      return;
    case MemberCode("atn2"):
      data.atan2();
      image.mIsComplex = false;
      image.mTransformOfReal = true;
      MemberValuesChanged(image);
      return;
    case MemberCode("conj"): data.ComplexConjugate(); RedrawMemberImage(image); return;
    case MemberCode("cmsq"): {
      TImage conjugate(image);
      conjugate.mData->ComplexConjugate();
      image *= conjugate;
      MemberValuesChanged(image);
      return;
    }
    // ---- Fourier transforms -----------------------------------------------------------------------
    case MemberCode("fft "): ForwardTransformMemberImage(image); PollScriptStop(); return;
    case MemberCode("ifft"): InverseTransformMemberImage(image, !image.mTransformOfReal); PollScriptStop(); return;
    case MemberCode("pwsp"): {
      // The spectrum goes into the same image object, so windows and bound variables keep it.
      RefuseOneRow(image);
      std::unique_ptr<TImage> spectrum = image.PowerSpectrum();
      if (!spectrum) call.Fail("The power spectrum of " + image.mName + " could not be computed");
      const std::string name = image.mName;
      image = *spectrum;
      image.mName = name;
      MemberValuesChanged(image);
      return;
    }
    case MemberCode("aucc"):
      data.AutoCorrelation();
      data.ConvertStorage(static_cast<StorageMode>(1));
      MemberValuesChanged(image);
      return;
    case MemberCode("cTRl"):
      data.ConvertToRealSpaceStorage();
      image.mIsRealSpace = true;
      RedrawMemberImage(image);
      return;
    case MemberCode("cTRc"):
      data.ConvertToReciprocalSpaceStorage();
      image.mIsRealSpace = false;
      RedrawMemberImage(image);
      return;
    case MemberCode("nois"): {
      const long kind = call.Count() == 1 ? call.Whole(0) : 0;
      RefuseOneRow(image);
      if (kind < 0 || kind > 2) call.Fail("Noise spectrum kinds are 0 (1-D), 1 (split plane) and 2 (2-D)");
      RequireSquareImage(call, image);
      std::unique_ptr<TImage> noise = FindNoiseSpectrum(&image, static_cast<int>(kind));
      if (!noise) call.Fail("The noise spectrum of " + image.mName + " could not be computed");
      out.SetImage(noise.release(), kImage);
      return;
    }
    // ---- filters -----------------------------------------------------------------------------------
    case MemberCode("lpsf"):
    case MemberCode("hpsf"): {
      RefuseOneRow(image);
      const bool low = code == MemberCode("lpsf");
      call.ExpectCountBetween(1, 2, low ? "Wrong number of arguments to 'AnnularLowPassFilter(number x., [number y])'"
                                        : "Wrong number of arguments to 'AnnularHighPassFilter(number x,[number y])'");
      const float cutoff = call.Number(0);
      const short edge = call.Count() == 2 ? call.Short(1) : 0;
      if (low) image.AnnularLowPassFilter(cutoff, edge);
      else image.AnnularHighPassFilter(cutoff, edge, false);
      MemberValuesChanged(image);
      return;
    }
    case MemberCode("lgsf"):
      RefuseOneRow(image);
      call.ExpectCount(1, "Wrong number of arguments to 'GaussianLowPassFilter(number x)'");
      image.GaussianLowPassFilter(call.Number(0));
      MemberValuesChanged(image);
      return;
    case MemberCode("hgsf"):
      RefuseOneRow(image);
      call.ExpectCount(1, "Wrong number of arguments to 'GaussianHighPassFilter(number x)'");
      image.GaussianHighPassFilter(call.Number(0), false);
      MemberValuesChanged(image);
      return;
    case MemberCode("lapl"): RefuseOneRow(image); image.Laplacian(); MemberValuesChanged(image); return;
    case MemberCode("sobl"): RefuseOneRow(image); image.Sobel(); MemberValuesChanged(image); return;
    case MemberCode("shrp"): RefuseOneRow(image); image.Sharpen(); MemberValuesChanged(image); return;
    case MemberCode("smth"): RefuseOneRow(image); image.Smooth(); MemberValuesChanged(image); return;
    case MemberCode("rccd"): RefuseOneRow(image); image.RemoveCCDDefects(10.0f); MemberValuesChanged(image); return;
    case MemberCode("wien"): NoiseFilterMember(call, image, &TImage::wienerFilter); return;
    case MemberCode("ThrF"): NoiseFilterMember(call, image, &TImage::thresholdFilter); return;
    case MemberCode("bgsf"): NoiseFilterMember(call, image, &TImage::backgroundSubtractFilter); return;
    // ---- masks -------------------------------------------------------------------------------------
    case MemberCode("Amsk"): {
      RefuseOneRow(image);
      if (call.Count() < 2) call.Fail("ApplyAnnularMask must be called with inner and outer radius as parameters");
      const short r1 = call.Short(0), r2 = call.Short(1);
      const short edge = call.Count() >= 3 ? call.Short(2) : 0;
      const bool opaque = call.Count() == 4 && call.Number(3) != 0;
      image.ApplyAnnularMask(r1, r2, edge, opaque, false);
      MemberValuesChanged(image);
      return;
    }
    case MemberCode("Cmsk"): {
      RefuseOneRow(image);
      if (call.Count() > 2)
        call.Fail("Wrong number of arguments to ApplyCircularMask([, number radius = 0.5*min(width,height)] [, number edgewidth=0])");
      const long smaller = std::min(data.mWidth, data.mHeight) / 2;
      const short radius = call.Count() >= 1 ? call.Short(0) : static_cast<short>(std::min(smaller, 32767L));
      const short edge = call.Count() == 2 ? call.Short(1) : 0;
      image.Mask(ImageMaskType::kCircularMask, radius, edge);
      MemberValuesChanged(image);
      return;
    }
    case MemberCode("Smsk"): RefuseOneRow(image); image.Mask(ImageMaskType::kCosineMask, 0, 0); MemberValuesChanged(image); return;
    case MemberCode("Hmsk"):
      RefuseOneRow(image);
      if (call.Count() != 0) call.Fail("ApplyHanningMask takes no arguments");
      image.Mask(ImageMaskType::kHanningMask, 0, 0);
      MemberValuesChanged(image);
      return;
    case MemberCode("MaSk"): {
      call.ExpectCount(1, "Wrong number of arguments to 'ApplyMasksFromImage(image sourceImage)'");
      TVariable& arg = call.Arg(0);
      if (!arg.IsImageType() || arg.mImage == nullptr)
        call.Fail("Argument 1 of 'applymasksfromimage(image source)' must be an image");
      // A named argument is the variable itself, whose image may sit in a window with masks.
      const TImage* source = arg.mImage;
      const TScriptNode& kid = *call.mNode.kids[0];
      if (kid.kind == NodeKind::kName)
        if (TVariable* v = call.mInterpreter.find_var(kid.name); v != nullptr && v->IsImageType() && v->mImage)
          source = v->mImage;
      image.ApplyMasksFromImage(source);
      MemberValuesChanged(image);
      return;
    }
    // ---- geometry ------------------------------------------------------------------------------------
    case MemberCode("Rota"):
      RefuseOneRow(image);
      if (call.Count() == 0) call.Fail("Wrong number of arguments to 'Rotate(number degrees [clockwise])'");
      image.RotateClockWise(-call.Number(0));
      MemberValuesChanged(image);
      return;
    case MemberCode("RotL"): RefuseOneRow(image); image.RotateLeft(); RedrawMemberImage(image); return;
    case MemberCode("RotR"): RefuseOneRow(image); image.RotateRight(); RedrawMemberImage(image); return;
    case MemberCode("flph"): RefuseOneRow(image); image.FlipHorizontal(); RedrawMemberImage(image); return;
    case MemberCode("flpv"): RefuseOneRow(image); image.FlipVertical(); RedrawMemberImage(image); return;
    case MemberCode("trns"): RefuseOneRow(image); image.Transpose(); RedrawMemberImage(image); return;
    case MemberCode("resz"): {
      RefuseOneRow(image);
      call.ExpectCountBetween(1, 2);
      long w = 0, h = 0;
      if (call.Count() == 1) {
        const float percent = call.Number(0);
        w = numeric::near(static_cast<float>(data.mWidth) * percent / 100.0f);
        h = numeric::near(static_cast<float>(data.mHeight) * percent / 100.0f);
      } else {
        w = call.Nearest(0);
        h = call.Nearest(1);
      }
      if (w < 1 || h < 1 || static_cast<double>(w) * static_cast<double>(h) > MaxScriptImagePixels())
        call.Fail("The new size " + std::to_string(w) + " x " + std::to_string(h) + " is not allowed");
      image.ReSize(w, h);
      MemberValuesChanged(image);
      return;
    }
    case MemberCode("rpet"): {
      RefuseOneRow(image);
      call.ExpectCount(2, "Wrong number of arguments to 'Repeat(number x,number y)'");
      const long nx = call.Nearest(0), ny = call.Nearest(1);
      if (nx < 1 || ny < 1 || static_cast<double>(nx * data.mWidth) * static_cast<double>(ny * data.mHeight) >
                                  MaxScriptImagePixels())
        call.Fail("Repeat counts " + std::to_string(nx) + ", " + std::to_string(ny) + " are not allowed");
      image.Repeat(static_cast<int>(nx), static_cast<int>(ny));
      image.mSizeChanged = true;
      MemberValuesChanged(image);
      return;
    }
    case MemberCode("pdw0"):
    case MemberCode("pdwm"):
    case MemberCode("pdwC"): {
      RefuseOneRow(image);
      float re = 0, im = 0;
      bool pad = true;
      if (code == MemberCode("pdw0")) {
        call.ExpectCount(2, "PadWithZero must be called with Width and Height as parameters");
      } else if (code == MemberCode("pdwm")) {
        call.ExpectCount(2, "PadWithMean must be called with Width and Height as parameters");
        image.mMean = data.Mean(nullptr);
        re = static_cast<float>(image.mMean);
      } else {
        call.ExpectCount(3, "PadWithConstant must be called with Width and Height and value to be used for padding as parameters");
        TVariable& value = call.Arg(2);
        if (value.mType == kNumber) re = value.mNumber;
        else if (value.mType == kComplexNumber) {
          re = value.mComplex.re, im = value.mComplex.im;
          pad = data.mIsComplex;
        } else call.Fail("Argument 3 of 'padwithconstant(number width, number height, number value)' must be a number");
      }
      const long w = call.Whole(0), h = call.Whole(1);
      if (static_cast<double>(w) * static_cast<double>(h) > MaxScriptImagePixels())
        call.Fail("The new size " + std::to_string(w) + " x " + std::to_string(h) + " is not allowed");
      if (pad) image.PadWithConstant(w, h, PaddingOption::kPadCentred, re, im);
      image.mSizeChanged = true;
      MemberValuesChanged(image);
      return;
    }
    case MemberCode("shft"):
      RefuseOneRow(image);
      if (call.Count() == 2) image.ShiftOrigin(call.Number(0), call.Number(1));
      else if (call.Count() == 0)
        image.ShiftOrigin(static_cast<float>(data.mWidth / 2), static_cast<float>(data.mHeight / 2));
      else call.Fail("Wrong number of arguments to 'ShiftOrigin(number x,number y)'");
      RedrawMemberImage(image);
      return;
    case MemberCode("angl"): RefuseOneRow(image); image.AdjustAngle(); MemberValuesChanged(image); return;
    case MemberCode("smpl"):
      if (call.Count() == 1) {
        image.AdjustSampling(call.Number(0));
      } else {
        RefuseOneRow(image);
        image.AdjustSampling();
      }
      MemberValuesChanged(image);
      return;
    case MemberCode("fill"): {
      RefuseOneRow(image);
      call.ExpectCount(2);
      if (!call.Arg(0).IsImageType() || call.Arg(0).mImage == nullptr)
        call.Fail("Argument 1 of 'fillfromprojection(image projection, number angle)' must be an image");
      image.Fill(*call.Arg(0).mImage, call.Number(1));
      MemberValuesChanged(image);
      return;
    }
    // ---- size, calibration, properties ---------------------------------------------------------------
    case MemberCode("wdth"): out.SetNumber(static_cast<float>(data.mWidth)); return;
    case MemberCode("hght"): out.SetNumber(static_cast<float>(data.mHeight)); return;
    case MemberCode("gsiz"): {
      call.ExpectCount(2);
      TVariable& w = call.Output(0);
      TVariable& h = call.Output(1);
      StoreNumberOutput(w, static_cast<float>(data.mWidth));
      StoreNumberOutput(h, static_cast<float>(data.mHeight));
      return;
    }
    case MemberCode("gcal"):
    case MemberCode("gCLx"): out.SetNumber(image.mXScale); return;
    case MemberCode("gCLy"): out.SetNumber(image.mYScale); return;
    case MemberCode("scal"): {
      RefuseOneRow(image);
      call.ExpectCountBetween(1, 2);
      const float s = call.Number(0);
      const long unit = call.Count() == 2 ? call.Nearest(1) : 0;
      if (call.Count() == 2 && (unit < 0 || unit > 5)) call.Fail("Calibration unit codes are 0 to 5");
      image.mXScale = image.mYScale = s;
      image.mPhysicalWidth = static_cast<float>(image.mWidth) * s;
      image.mPhysicalHeight = static_cast<float>(image.mHeight) * s;
      if (call.Count() == 2) {
        image.mCalibrationUnit = static_cast<CalibrationUnit>(unit);
        image.UpdateCalibrationUnitString();
      }
      return;
    }
    case MemberCode("gclu"): {
      char text[256];
      std::snprintf(text, sizeof text, "%s per Pixel", image.mXUnit.c_str());
      out.SetString(text);
      return;
    }
    case MemberCode("sclu"): {
      call.ExpectCount(1);
      const long unit = call.Nearest(0);
      if (unit < 0 || unit > 5) call.Fail("Calibration unit codes are 0 to 5");
      image.mCalibrationUnit = static_cast<CalibrationUnit>(unit);
      image.UpdateCalibrationUnitString();
      return;
    }
    case MemberCode("ggam"): out.SetNumber(image.mGamma); return;
    case MemberCode("sgam"):
      call.ExpectCount(1);
      image.mGamma = call.Number(0);
      RedrawMemberImage(image);
      return;
    case MemberCode("gnam"): out.SetString(image.mName); return;
    case MemberCode("snam"):
      call.ExpectCount(1);
      image.SetName(call.String(0));
      return;
    case MemberCode("sspc"):
      call.ExpectCount(1);
      image.mIsRealSpace = call.Whole(0) <= 0;
      return;
    // ---- display ---------------------------------------------------------------------------------------
    case MemberCode("dspl"):
      try {
        image.Display(nullptr, nullptr);
      } catch (const std::exception& e) {
        call.Fail(e.what());
      }
      return;
    case MemberCode("updt"): RedrawMemberImage(image); return;
    case MemberCode("sDsT"): {
      call.ExpectCount(1);
      const long type = std::max(0L, call.Whole(0));
      if (type == static_cast<long>(image.mDisplayType)) return;
      if (type == 2) { Report("The mode RGB is currently unsupported\n"); return; }
      if (type == 3) { Report("The mode Surface Plot is currently unsupported\n"); return; }
      if (type != 1 && type != 4 && type != 5 && type != 6 && type != 7)
        call.Fail("Display types are 1 (image), 4 (line plot) and 5 (table)");
      image.SetDisplayType(static_cast<ImageDisplayMode>(type));
      if (image.GetWindow() != nullptr) {
        image.CloseWindow();
        try {
          image.Display(nullptr, nullptr);
        } catch (const std::exception& e) {
          call.Fail(e.what());
        }
      }
      return;
    }
    case MemberCode("dslg"):
      RefuseOneRow(image);
      call.ExpectCount(1, "Wrong number of arguments to 'DisplayLogScale(Boolean(1,0))'");
      image.mLogDisplay = call.Nearest(0) != 0;
      RedrawMemberImage(image);
      return;
    case MemberCode("splt"): {
      call.ExpectCount(1);
      const long kind = call.Whole(0);
      if (kind == 0) SetGrayScalePalette(&image);
      else if (kind == 1) SetBlackBodyPalette(&image);
      else if (kind == 2) SetRainbowPalette(&image);
      RedrawMemberImage(image);
      return;
    }
    case MemberCode("iPlt"): InvertPalette(&image); RedrawMemberImage(image); return;
    case MemberCode("BlWh"):
      RefuseOneRow(image);
      call.ExpectCount(2, "SetBlackAndWhite must be called with values for black and white");
      image.SetBlackAndWhiteLimits(call.Number(0), call.Number(1));
      RedrawMemberImage(image);
      return;
    case MemberCode("surv"):
      call.ExpectCount(1);
      image.SetSurveyMode(call.Number(0) >= 1 ? SurveyMode::kEntireImage : SurveyMode::kCrossHair);
      RedrawMemberImage(image);
      return;
    // ---- statistics ------------------------------------------------------------------------------------
    case MemberCode("min "):
    case MemberCode("max "): {
      const bool isMin = code == MemberCode("min ");
      if (data.mIsComplex) {
        out.SetComplex(isMin ? data.CMin(nullptr) : data.CMax(nullptr));
        return;
      }
      TVariable* xv = nullptr;
      TVariable* yv = nullptr;
      if (call.Count() == 2) xv = &call.Output(0), yv = &call.Output(1);
      data.ResetStatistics();
      long x = 0, y = 0;
      const float value = isMin ? data.Min(&x, &y) : data.Max(&x, &y);
      out.SetNumber(value);
      if (xv != nullptr) StoreNumberOutput(*xv, static_cast<float>(x)), StoreNumberOutput(*yv, static_cast<float>(y));
      return;
    }
    case MemberCode("mean"):
    case MemberCode("sum "): {
      const float n = static_cast<float>(data.mWidth) * static_cast<float>(data.mHeight);
      const float factor = code == MemberCode("sum ") ? n : 1.0f;
      if (data.mIsComplex) {
        const Cmplx m = data.CMean(nullptr);
        out.SetComplex(Cmplx{m.re * factor, m.im * factor});
        return;
      }
      data.ResetStatistics();
      image.mMean = data.Mean(nullptr);
      out.SetNumber(static_cast<float>(image.mMean * factor));
      return;
    }
    case MemberCode("sigm"):
      if (data.mIsComplex) {
        out.SetComplex(data.CStdv(nullptr));
        return;
      }
      data.ResetStatistics();
      image.mStandardDeviation = data.Stdv(nullptr);
      out.SetNumber(static_cast<float>(image.mStandardDeviation));
      return;
    case MemberCode("vrns"): {
      if (data.mIsComplex) {
        // The mean of |z - mean|^2 over the pixels.
        const Cmplx m = data.CMean(nullptr);
        double sum = 0;
        const float* p = data.mData;
        for (long i = 0; i < data.mCount; ++i) {
          const double dx = p[2 * i] - m.re, dy = p[2 * i + 1] - m.im;
          sum += dx * dx + dy * dy;
        }
        out.SetNumber(data.mCount > 0 ? static_cast<float>(sum / static_cast<double>(data.mCount)) : 0.0f);
        return;
      }
      data.ResetStatistics();
      image.mStandardDeviation = data.Stdv(nullptr);
      out.SetNumber(static_cast<float>(image.mStandardDeviation * image.mStandardDeviation));
      return;
    }
    case MemberCode("rms "):
      if (data.mIsComplex) out.SetComplex(data.CRMS(nullptr));
      else out.SetNumber(static_cast<float>(data.RMS(nullptr)));
      return;
    case MemberCode("medn"):
      out.SetNumber(data.Median(call.Count() == 1 && call.Number(0) != 0));
      return;
    case MemberCode("lnth"): out.SetNumber(static_cast<float>(data.VectorLength())); return;
    case MemberCode("cmas"): {
      call.ExpectCount(2);
      TVariable& xv = call.Output(0);
      TVariable& yv = call.Output(1);
      float x = 0, y = 0;
      image.CenterOfMass(x, y);
      StoreNumberOutput(xv, x);
      StoreNumberOutput(yv, y);
      return;
    }
    case MemberCode("gpxl"): {
      call.ExpectCount(2, "Wrong number of arguments to 'GetPixel(number x,number y)'");
      const float x = call.Number(0), y = call.Number(1);
      CheckPixelPosition(call, image, x, y);
      if (data.mIsComplex) out.SetComplex(Cmplx{data.GetComplexPixelReal(x, y), data.GetComplexPixelImag(x, y)});
      else out.SetNumber(data.GetPixelAmplitude(x, y));
      return;
    }
    case MemberCode("spxl"): {
      call.ExpectCount(3, "Wrong number of arguments to 'SetPixel(number x,number y,number val)'");
      const float x = call.Number(0), y = call.Number(1);
      CheckPixelPosition(call, image, x, y);
      TVariable& value = call.Arg(2);
      if (value.mType != kNumber && value.mType != kComplexNumber)
        call.Fail("Argument 3 of 'setpixel(number x, number y, number value)' must be a number");
      const auto c = static_cast<long>(x), r = static_cast<long>(y);
      const float re = value.mType == kNumber ? value.mNumber : value.mComplex.re;
      *data.GetRealHK(c, r) = re;
      if (data.mIsComplex && value.mType == kComplexNumber && image.mIsComplex)
        *data.GetImagHK(c, r) = value.mComplex.im;
      return;
    }
    // ---- overlays: the peak list and lattice come with the peak tools -----------------------------------
    case MemberCode("hPks"):
    case MemberCode("hLat"): {
      const auto& table = code == MemberCode("hPks") ? ScriptHooks().windowPeakList : ScriptHooks().windowLattice;
      out.SetNumber(table && table(image) != nullptr ? 1.0f : 0.0f);
      return;
    }
    case MemberCode("gPks"):
    case MemberCode("glat"): {
      const bool peaks = code == MemberCode("gPks");
      out.mType = kImage;
      if (image.GetWindow() == nullptr) return;
      const auto& table = peaks ? ScriptHooks().windowPeakList : ScriptHooks().windowLattice;
      std::unique_ptr<TImage> found = table ? table(image) : nullptr;
      if (found == nullptr)
        call.Fail(FormatScriptText(peaks ? "The Image %s has no peaks defined" : "The Image %s has no lattice defined", image.mName));
      out.SetImage(found.release(), kImage);
      return;
    }
    // ---- files and waves ---------------------------------------------------------------------------
    case MemberCode("save"): SaveMemberImage(call, image); return;
    case MemberCode("fcsP"): {
      RefuseOneRow(image);
      if (call.Count() == 0)
        call.Fail("Wrong number of arguments to 'ApplyfocusPlate(image focusplate [, number voltage] [,number sampling])'");
      const TVariable& plate = call.Arg(0);
      // Only a complex wave and a real plate take part; anything else leaves the image as it is.
      if (!plate.IsImageType() || plate.mImage == nullptr || !image.mData->mIsComplex || plate.mImage->mData->mIsComplex)
        return;
      const float voltage = call.Count() >= 2 ? call.Finite(1) : 300.0f;
      float sx = call.Count() >= 3 ? call.Finite(2) : 0.2f;
      float sy = call.Count() >= 4 ? call.Finite(3) : sx;
      WaveSamplingOfCalibration(image, sx, sy);
      if (plate.mImage->mData->mWidth != image.mData->mWidth || plate.mImage->mData->mHeight != image.mData->mHeight)
        call.Fail("Image sub-expressions are of different sizes");
      if (!(voltage > 0) || !(sx > 0) || !(sy > 0))
        call.Fail("The voltage and the sampling of 'applyfocusplate' must be positive");
      auto shifted = ApplyFocusPlate(&image, plate.mImage, voltage, sx, sy, false);
      if (!shifted && CurrentStop().stop_requested()) return;  // stopped: the run ends at the statement's end
      if (!shifted) call.Fail("The focus plate could not be applied");
      const std::string name = image.mName;
      image = *shifted;
      image.SetName(name);
      RedrawMemberImage(image);
      return;
    }
    case MemberCode("shfF"): {
      RefuseOneRow(image);
      call.ExpectCountBetween(1, 4, "Wrong number of arguments to 'ShiftWaveFocus(number focus [, number voltage][ ,number sampling])'");
      const float focus = call.Finite(0);
      const float voltage = call.Count() >= 2 ? call.Finite(1) : 300.0f;
      float sx = call.Count() >= 3 ? call.Finite(2) : 0.2f;
      float sy = call.Count() >= 4 ? call.Finite(3) : sx;
      WaveSamplingOfCalibration(image, sx, sy);
      if (!image.mData->mIsComplex) call.Fail(FormatScriptText("The Image %s is not complex", call.mObject.mName));
      if (!(voltage > 0) || !(sx > 0) || !(sy > 0))
        call.Fail("The voltage and the sampling of 'shiftwavefocus' must be positive");
      ShiftWaveFocus(&image, focus, voltage, sx, sy);
      RedrawMemberImage(image);
      return;
    }
    default: call.NotImplemented(); return;
  }
}

}  // namespace qrvs::script
