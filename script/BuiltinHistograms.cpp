// Histograms, projections and radial averages.
#include "script/BuiltinTable.h"
#include "script/TBuiltinCall.h"
#include "image/ImageOrigin.h"
#include "image/TImage.h"
#include "numeric/ArrayStatistics.h"
#include "numeric/FourierTransforms.h"
#include "numeric/TArray.h"
#include "script/ScriptErrors.h"
#include "script/ScriptHistogram.h"
#include "platform/FormatText.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace qrvs::script {
namespace {

// Builds the results of the script functions for histogram data, row and column projections, and
// radial averages. Each handler fetches and checks its arguments, computes into a new image,
// resets that image's display and hands it over through ReturnImage. HistogramData takes its bins
// from ScriptHistogram and stores bin positions as real parts and counts as imaginary parts. The
// radial functions share one path: CentredCopy makes a copy with the origin in the middle,
// RadialProfile averages it, and RadialOfReal returns the profile as a row or paints it back into
// that copy, so the script's own pixels stay as they were.
bool call_histogramdata(TBuiltinCall& call) {
  TScriptHistogram h = ScriptHistogram(call);
  const long n = static_cast<long>(h.centres.size());
  auto data = std::make_unique<TImage>(n, 1, nullptr, 90.0f, ImageDataType::kComplex32);
  MakeImageComplex(*data);
  for (long i = 0; i < n; ++i) {
    data->mData->mData[2 * i] = h.centres[static_cast<std::size_t>(i)];
    data->mData->mData[2 * i + 1] = h.counts->mData->mData[i];
  }
  ResetDisplay(*data);
  return call.ReturnImage(std::move(data));
}

// Sums of the rows (horizontal) or of the columns (vertical); complex pixels count with their
// real parts.
bool Projection(TBuiltinCall& call, bool rows) {
  call.Fetch(1);
  call.ExpectCount(1, rows ? "Wrong number of arguments to HorizontalProjection" : "Wrong number of arguments to VerticalProjection");
  const TVariable& v = call.Arg(0);
  if (!v.IsImageType()) ThrowScriptText(rows ? "Argument to HorizontalProjection is not an image" : "Argument to VerticalProjection is not an image");
  if (v.mImage == nullptr) ImageDoesNotExist(v.mName);
  const TArray& a = *v.mImage->mData;
  // One entry for each row or each column: an image 4 wide and 3 high gives 3 sums horizontally
  // and 4 vertically. The loop adds into these entries, so it relies on a new image starting at
  // zero.
  auto sums = std::make_unique<TImage>(rows ? a.mHeight : a.mWidth, 1);
  float* out = sums->mData->mData;
  // Complex pixels are stored as real, imaginary pairs, so a doubled index lands on the real part.
  // With width 4, pixel (1, 2) is entry 9, which is float 18 in a complex array.
  const long step = a.mIsComplex ? 2 : 1;
  for (long y = 0; y < a.mHeight; ++y)
    for (long x = 0; x < a.mWidth; ++x) out[rows ? y : x] += a.mData[(x + y * a.mWidth) * step];
  ResetDisplay(*sums);
  return call.ReturnImage(std::move(sums));
}

bool call_HorizontalProjection(TBuiltinCall& call) { return Projection(call, true); }
bool call_VerticalProjection(TBuiltinCall& call) { return Projection(call, false); }

// A real copy of the image about its centre: a transform's origin is moved to (W/2, H/2).
std::unique_ptr<TImage> CentredCopy(TBuiltinCall& call) {
  const TVariable& v = call.Arg(0);
  if (!v.IsImageType())
    ScriptExecutionError(platform::FormatText("Argument %s to RadilaAverage is not an image", v.mName.c_str()));
  if (v.mImage == nullptr) ImageDoesNotExist(v.mName);
  if (v.mImage->mData->mHeight == 1) ThrowScriptText("RadialAverage is not implemented on a 1D image");
  auto copy = CopyOfImage(*v.mImage);
  if (!copy->mIsRealSpace) {
    // The shift must come before the two marks below, which declare the copy to be in real space.
    // A real-space image skips all three steps and is averaged about its middle as it stands.
    ShiftImageOrigin(*copy, copy->mData->mWidth / 2, copy->mData->mHeight / 2);
    copy->mIsRealSpace = true;
    copy->mData->mStorageMode = kRealSpaceStorage;
  }
  return copy;
}

// The radial profile of real values: W/2 entries, and one more that repeats the last, so that
// painting at the largest radius reads a value of the profile.
std::vector<float> RadialProfile(const float* values, long width, long height) {
  // Width 8 gives 5 entries, of which entry 4 repeats entry 3. Width 1 still gets 2 entries, and
  // the test below then skips the repeat, which would otherwise read index −1.
  std::vector<float> profile(static_cast<std::size_t>(std::max(width / 2, 1L) + 1), 0.0f);
  CalculateAzimuthalAverage(values, width, height, profile.data());
  if (width / 2 >= 1) profile[static_cast<std::size_t>(width / 2)] = profile[static_cast<std::size_t>(width / 2 - 1)];
  return profile;
}

// The profile as a one-row image of W/2 values, or painted into the image (type 1 the right
// half, type 2 all of it; outside W/2 − 1: 0, or with extend the last value).
std::unique_ptr<TImage> RadialOfReal(TImage& image, long type, bool extend) {
  TArray& a = *image.mData;
  // The profile is complete before any painting starts, because painting overwrites the same
  // pixels it was computed from.
  const std::vector<float> profile = RadialProfile(a.mData, a.mWidth, a.mHeight);
  if (type == 0) {
    auto row = std::make_unique<TImage>(a.mWidth / 2, 1);
    std::copy(profile.begin(), profile.begin() + a.mWidth / 2, row->mData->mData);
    return row;
  }
  // Painting changes the image passed in, so callers pass a private copy. The extend choice has an
  // effect only for type 2.
  if (type == 1) SetHalfPlane(a.mData, a.mWidth, a.mHeight, profile.data());
  else SetBothPlanes(a.mData, a.mWidth, a.mHeight, profile.data(), extend);
  return CopyOfImage(image);
}

// A complex image is split into two real images that are averaged separately and joined again, so
// both parts of the result come from the same type and extend setting.
std::unique_ptr<TImage> Radial(TBuiltinCall& call, long type, bool extend) {
  if (type < 0 || type > 2) ThrowScriptText("The type of RadialAverage must be 0, 1 or 2");
  auto copy = CentredCopy(call);
  if (!copy->mData->mIsComplex) return RadialOfReal(*copy, type, extend);
  auto re = CopyOfImage(*copy);
  auto im = CopyOfImage(*copy);
  re->mData->RealPart(false);
  im->mData->ImaginaryPart(false);
  // RealPart and ImaginaryPart work on the arrays; the images carry a complex flag of their own,
  // which is cleared here to match.
  re->mIsComplex = im->mIsComplex = false;
  auto reProfile = RadialOfReal(*re, type, extend);
  auto imProfile = RadialOfReal(*im, type, extend);
  return std::make_unique<TImage>(*reProfile, *imProfile);
}

bool call_RadialProjection(TBuiltinCall& call) {
  call.Fetch(1);
  call.ExpectCount(1, "Wrong number of arguments to RadialProjection(Image theImage)");
  auto copy = CentredCopy(call);
  // Only the real part is profiled here, whereas RadialAverage keeps both parts of a complex
  // image.
  if (copy->mData->mIsComplex) copy->mData->RealPart(false);
  auto profile = RadialOfReal(*copy, 0, false);
  ResetDisplay(*profile);
  return call.ReturnImage(std::move(profile));
}

bool call_RadialAverage(TBuiltinCall& call) {
  call.Fetch(3);
  if (call.Count() == 0)
    ThrowScriptText("Wrong number of arguments to RadialAverage(Image theImage [,number type=0(1D=default),1(2D-Split), 2(2D)] ");
  auto result = Radial(call, call.Whole(1), call.Number(2) != 0);
  ResetDisplay(*result);
  return call.ReturnImage(std::move(result));
}


// ---- Rows whose handlers the window layer binds-------------------------------------------------------

constexpr BuiltinHandler call_histogram = nullptr;

// Each row gives the lower-case script name, the handler and the usage text; the last field is
// given only for the row whose handler is null here. The rows are in alphabetical order.
const TBuiltinFunction kHistogramRows[] = {
    {"histogram", call_histogram,
     "void Histogram(Image img, number numberOfBins)", true},
    {"histogramdata", call_histogramdata,
     "compleximage HistogramData(Image img, number numberOfBins)\n\tReturns a complex image where the real part contains the value for the bin and the imaginary part the number in the bin"},
    {"horizontalprojection", call_HorizontalProjection,
     "image HorizontalProjection(image"},
    {"radialaverage", call_RadialAverage,
     "Image RadialAverage(Image theImage [number type=0 (0 = 1D, 1 = 2D-Split Image, 2 = 2D)])\n\tRotational Azimuthal average the specified image."},
    {"radialprojection", call_RadialProjection,
     "image RadialProjection(image)"},
    {"verticalprojection", call_VerticalProjection,
     "image VerticalProjection(image)"},
};

}  // namespace

TScriptHistogram ScriptHistogram(TBuiltinCall& call) {
  call.Fetch(4);
  if (call.Count() < 2) ThrowScriptText("Wrong number of arguments to Histogram(Image img,number numberOfBins [ , number min , number max] ) ");
  const TVariable& v = call.Arg(0);
  if (!v.IsImageType()) ScriptExecutionError("First argument to Histogram is not an image");
  if (call.Arg(1).mType != kNumber) ScriptExecutionError("Second argument to Histogram is not a number");
  if (v.mImage == nullptr) ImageDoesNotExist(v.mName);
  if (v.mImage->mData->mIsComplex)
    ScriptExecutionError(platform::FormatText("The Image %s must be real", v.mName.c_str()));
  TArray& a = *v.mImage->mData;
  const long n = call.Whole(1);
  if (n < 2 || n > 10000000) ThrowScriptText("A histogram needs from 2 to 10000000 bins");
  a.ResetStatistics();
  // The third and fourth arguments are optional one by one: with three, only the lowest value is
  // the script's and the highest still comes from the pixels.
  const float lo = call.Count() >= 3 ? call.Number(2) : a.Min();
  const float hi = call.Count() == 4 ? call.Number(3) : a.Max();
  // Written as a negated comparison so that a NaN limit is refused too. An image of one constant
  // value, with no range given, has equal limits and also ends here.
  if (!(hi > lo)) ThrowScriptText("A histogram needs a range of values: the highest above the lowest");
  TScriptHistogram h;
  h.counts = v.mImage->Histogram(n, lo, hi);
  if (h.counts == nullptr) ThrowScriptText("The histogram could not be made");
  // The limit of at least 2 bins keeps this divisor from being zero.
  const float w = (hi - lo) / static_cast<float>(n - 1);
  // The loop includes n, so there are n + 1 positions. With n = 5 and a range of 0 to 8, w is 2
  // and the positions are 1, 3, 5, 7, 9 and 11.
  for (long i = 0; i <= n; ++i) h.centres.push_back(lo + (static_cast<float>(i) + 0.5f) * w);
  h.title = platform::FormatText("Histogram of %s", v.mName.c_str());
  return h;
}

std::span<const TBuiltinFunction> HistogramBuiltins() { return kHistogramRows; }

}  // namespace qrvs::script
