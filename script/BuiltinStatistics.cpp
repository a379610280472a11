// Statistics and reductions of images and of lists of numbers.
#include "script/BuiltinTable.h"
#include "script/TBuiltinCall.h"
#include "image/ImageChiSquare.h"
#include "image/TImage.h"
#include "numeric/TArray.h"
#include "script/ScriptErrors.h"
#include "platform/FormatText.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace qrvs::script {
namespace {

// The image of an argument that must hold one: not an image stops with "Argument %s to <what>
// is not an image"; no image with "The Image %s does not exist".
const TArray& PixelsOf(TBuiltinCall& call, std::size_t i, const char* what) {
  return *call.ImageArgument(i, what).mData;
}

// min and max: of an image, of two numbers or images, with the position, or of three numbers.
bool Extreme(TBuiltinCall& call, bool largest) {
  const char* what = largest ? "Max" : "Min";
  // The arguments are fetched first and their count picks the form: 1 is an image, 2 a pair of
  // numbers or of images, 3 either three numbers or an image with two position variables.
  call.Fetch(3);
  // Gives a float by value. On a tie or an unordered comparison std::max and std::min return their
  // first argument, so a NaN in a survives and a NaN in b is dropped.
  const auto pick = [&](float a, float b) { return largest ? std::max(a, b) : std::min(a, b); };
  switch (call.Count()) {
    case 1: {
      // The cast drops const so that ResetStatistics can be called on the image's own array; the
      // reset comes before Max or Min. A complex image leaves earlier, with a complex result.
      TArray& a = const_cast<TArray&>(*call.ImageArgumentAlerting(0, what).mData);
      if (a.mIsComplex) return call.ReturnComplex(largest ? a.CMax() : a.CMin());
      a.ResetStatistics();
      return call.ReturnNumber(largest ? a.Max() : a.Min());
    }
    case 2: {
      const TVariable& x = call.Arg(0);
      const TVariable& y = call.Arg(1);
      if (x.mType == kNumber && y.mType == kNumber) return call.ReturnNumber(pick(x.mNumber, y.mNumber));
      if (!x.IsImageType() || !y.IsImageType())
        ThrowScriptText(std::string("Wrong type of arguments to ") + (largest ? "max" : "min"));
      // The types are settled by now, so null here means an image variable without an image; x is
      // looked at first and is the one named when both are empty. The mData reads that follow
      // depend on this check.
      for (const TVariable* v : {&x, &y})
        if (v->mImage == nullptr) AlertAndThrow(platform::FormatText("Image %s does not exist", v->mName.c_str()));
      if (x.mImage->mData->mIsComplex || y.mImage->mData->mIsComplex)
        ThrowScriptText(std::string(what) + " of two images needs real images");
      // A null from the image functions Max and Min is taken as a difference in size; otherwise
      // the new image is handed over to the call by the move.
      auto image = largest ? Max(*x.mImage, *y.mImage) : Min(*x.mImage, *y.mImage);
      if (image == nullptr) ThrowScriptText("Images have different sizes");
      return call.ReturnImage(std::move(image));
    }
    case 3: {
      const TVariable& v = call.Arg(0);
      // Folded pairwise: Max(3, 9, 5) gives pick(3, 9) = 9, then pick(9, 5) = 9. Arguments 1 and 2
      // are read as numbers here, while the image form below writes to them as variables.
      if (v.mType == kNumber) return call.ReturnNumber(pick(pick(v.mNumber, call.Number(1)), call.Number(2)));
      if (!v.IsImageType()) ThrowScriptText(std::string("Wrong type of arguments to ") + (largest ? "max" : "min"));
      if (v.mImage == nullptr) AlertAndThrow(platform::FormatText("The Image %s does not exist", v.mName.c_str()));
      TArray& a = *v.mImage->mData;
      long x = 0, y = 0;
      const float value = largest ? a.Max(&x, &y) : a.Min(&x, &y);
      // The position is stored once the value is known: a position variable may be the image's.
      TVariable* column = call.Variable(1);
      TVariable* row = call.Variable(2);
      call.ReturnNumber(value);
      // Without a variable to store into, that half of the position is skipped and the value is
      // still returned. x goes to argument 1 and y to argument 2.
      if (column != nullptr) StoreNumber(*column, static_cast<float>(x));
      if (row != nullptr) StoreNumber(*row, static_cast<float>(y));
      // ReturnNumber has already filled the result slot, so the handler reports true itself after
      // the two stores.
      return true;
    }
    default: ThrowScriptText(std::string("Wrong number of arguments to ") + (largest ? "max" : "min"));
  }
}

bool call_Min(TBuiltinCall& call) { return Extreme(call, false); }
bool call_Max(TBuiltinCall& call) { return Extreme(call, true); }

bool ExtremeOfList(TBuiltinCall& call, bool largest) {
  call.Fetch(10);
  if (call.Count() < 2) ThrowScriptText(largest ? "Wrong number of arguments to Maximum" : "Wrong number of arguments to Minimum");
  // Starting from the first argument and not from 0 keeps lists of one sign right: Maximum(-5, -2)
  // goes from -5 to -2, where a start at 0 would give 0.
  float value = call.Number(0);
  for (std::size_t i = 1; i < call.Count(); ++i)
    value = largest ? std::max(value, call.Number(i)) : std::min(value, call.Number(i));
  return call.ReturnNumber(value);
}

bool call_Minimum(TBuiltinCall& call) { return ExtremeOfList(call, false); }
bool call_Maximum(TBuiltinCall& call) { return ExtremeOfList(call, true); }

// The middle of the sorted values (the mean of the two middle ones for an even count); with
// skipZeros a leading run of zeros (when nothing is negative) is left out.
float MedianOf(std::vector<float> values, bool skipZeros) {
  std::sort(values.begin(), values.end());
  auto first = values.begin();
  // After sorting, a front of 0 proves that nothing is negative. {0, 0, 3, 5} skips two zeros and
  // gives (3 + 5) / 2 = 4; {-1, 0, 0, 3} starts with -1, keeps its zeros and gives 0.
  if (skipZeros && !values.empty() && values.front() == 0.0f)
    while (first != values.end() && *first == 0.0f) ++first;
  const auto n = values.end() - first;
  // Reached by an empty list and by one whose zeros were all skipped; without it the even branch
  // would read before first.
  if (n == 0) return 0.0f;
  // With n = 5 this is index 2; with n = 4 the next line averages indices 1 and 2, both counted
  // from first and not from the start of values.
  if (n % 2 == 1) return first[n / 2];
  return 0.5f * (first[n / 2 - 1] + first[n / 2]);
}

bool call_Median(TBuiltinCall& call) {
  call.Fetch(16);
  if (call.Count() == 0) ThrowScriptText("Wrong number of arguments to Median(image) or Median(number, number ...)");
  const TVariable& v = call.Arg(0);
  if (v.IsImageType()) {
    if (v.mImage == nullptr) ImageDoesNotExist(v.mName);
    const TArray& a = *v.mImage->mData;
    std::vector<float> values(static_cast<std::size_t>(a.mCount));
    // mCount counts pixels, not floats: complex pixels lie as pairs with the real part first, so
    // pixel 3 has its real part at mData[6]. The median of a complex image is that of its real
    // parts.
    for (long i = 0; i < a.mCount; ++i) values[static_cast<std::size_t>(i)] = a.mIsComplex ? a.mData[2 * i] : a.mData[i];
    // Number(1) is read only when there are exactly two arguments; a nonzero value turns on the
    // skipping of zeros.
    return call.ReturnNumber(MedianOf(std::move(values), call.Count() == 2 && call.Number(1) != 0));
  }
  if (v.mType != kNumber)
    ScriptExecutionError(platform::FormatText("Argument %s to Median is not an image or a number", v.mName.c_str()));
  std::vector<float> values;
  for (std::size_t i = 0; i < call.Count(); ++i) values.push_back(call.Number(i));
  return call.ReturnNumber(MedianOf(std::move(values), false));
}

bool call_Mean(TBuiltinCall& call) {
  call.Fetch(1);
  call.ExpectCount(1, "Wrong number of arguments to Mean(image)");
  TArray& a = const_cast<TArray&>(*call.ImageArgumentAlerting(0, "Mean").mData);
  if (a.mIsComplex) return call.ReturnComplex(a.CMean());
  a.ResetStatistics();
  return call.ReturnNumber(static_cast<float>(a.Mean()));
}

bool call_Sum(TBuiltinCall& call) {
  call.Fetch(1);
  call.ExpectCount(1, "Wrong number of arguments to Sum");
  TArray& a = const_cast<TArray&>(PixelsOf(call, 0, "Sum"));
  // The sum is worked back from the mean: 4 pixels with mean 2.5 give 10. The product is formed in
  // double and narrowed to float last, for real and complex images alike.
  const double n = static_cast<double>(a.mCount);
  if (a.mIsComplex) {
    const Cmplx m = a.CMean();
    return call.ReturnComplex({static_cast<float>(m.re * n), static_cast<float>(m.im * n)});
  }
  a.ResetStatistics();
  return call.ReturnNumber(static_cast<float>(a.Mean() * n));
}

bool call_Sigma(TBuiltinCall& call) {
  call.Fetch(1);
  call.ExpectCount(1, "Wrong number of arguments to Sigma");
  TArray& a = const_cast<TArray&>(*call.ImageArgumentAlerting(0, "Sigma").mData);
  if (a.mIsComplex) return call.ReturnComplex(a.CStdv());
  a.ResetStatistics();
  return call.ReturnNumber(static_cast<float>(a.Stdv()));
}

bool call_Variance(TBuiltinCall& call) {
  call.Fetch(1);
  call.ExpectCount(1, "Wrong number of arguments to Variance(image)");
  TArray& a = const_cast<TArray&>(PixelsOf(call, 0, "Variance"));
  a.ResetStatistics();
  // The deviation is rounded to float before it is squared: 1.5 gives 2.25. Variance of a real
  // image is thus the square of the very number that Sigma returns.
  const float s = static_cast<float>(a.Stdv());
  return call.ReturnNumber(s * s);
}

bool call_VectorLength(TBuiltinCall& call) {
  call.Fetch(1);
  call.ExpectCount(1, "Wrong number of arguments to VectorLength");
  return call.ReturnNumber(static_cast<float>(PixelsOf(call, 0, "VectorLength").VectorLength()));
}

bool call_RMS(TBuiltinCall& call) {
  call.Fetch(1);
  call.ExpectCount(1, "Wrong number of arguments to RMS");
  const TArray& a = *call.ImageArgumentAlerting(0, "RMS").mData;
  if (a.mIsComplex) return call.ReturnComplex(a.CRMS());
  return call.ReturnNumber(static_cast<float>(a.RMS()));
}

// The two (or three) images of chisquare and dotproduct, of one size.
void TwoImagesOfOneSize(TBuiltinCall& call, const char* what) {
  // The types of both arguments are checked before either image is, so an empty first image
  // followed by a number reports the second argument's type and not the missing image.
  for (std::size_t i = 0; i < call.Count() && i < 2; ++i) {
    const TVariable& v = call.Arg(i);
    if (!v.IsImageType())
      ScriptExecutionError(std::string(i == 0 ? "First" : "Second") + " argument to " + what + " is not an image");
  }
  for (std::size_t i = 0; i < call.Count(); ++i) {
    const TVariable& v = call.Arg(i);
    if (i == 2 && !v.IsImageType()) ScriptExecutionError(std::string("Third argument to ") + what + " is not an image");
    if (v.mImage == nullptr) ImageDoesNotExist(v.mName);
  }
  const TArray& a = *call.Arg(0).mImage->mData;
  for (std::size_t i = 1; i < call.Count(); ++i) {
    const TArray& b = *call.Arg(i).mImage->mData;
    if (a.mWidth != b.mWidth) ThrowScriptText("Images have different width");
    if (a.mHeight != b.mHeight) ThrowScriptText("Images have different height");
  }
}

bool call_ChiSquare(TBuiltinCall& call) {
  call.Fetch(3);
  call.ExpectCountBetween(2, 3, "Wrong number of arguments to ChiSquare(Image,Image [,Image])");
  TwoImagesOfOneSize(call, "ChiSquare");
  // Null stands for no error image; with three arguments TwoImagesOfOneSize has already made sure
  // that it exists and has the common size.
  const TImage* error = call.Count() == 3 ? call.Arg(2).mImage : nullptr;
  return call.ReturnNumber(static_cast<float>(ComputeImageChiSquare(*call.Arg(0).mImage, *call.Arg(1).mImage, error)));
}

bool call_dotproduct(TBuiltinCall& call) {
  call.Fetch(3);
  call.ExpectCountBetween(2, 3, "Wrong number of arguments to DotProduct(Image,Image [,number normalize = false])");
  // Any nonzero third argument turns normalization on. As it is a number, the checks are written
  // out here for two images: TwoImagesOfOneSize would refuse it for not being an image.
  const bool normalize = call.Count() == 3 && call.Number(2) != 0;
  for (std::size_t i = 0; i < 2; ++i) {
    const TVariable& v = call.Arg(i);
    if (!v.IsImageType()) ScriptExecutionError(std::string(i == 0 ? "First" : "Second") + " argument to DotProduct is not an image");
    if (v.mImage == nullptr) ImageDoesNotExist(v.mName);
  }
  const TArray& a = *call.Arg(0).mImage->mData;
  const TArray& b = *call.Arg(1).mImage->mData;
  if (a.mWidth != b.mWidth) ThrowScriptText("Images have different width");
  if (a.mHeight != b.mHeight) ThrowScriptText("Images have different height");
  return call.ReturnNumber(static_cast<float>(DotProduct(*call.Arg(0).mImage, *call.Arg(1).mImage, normalize)));
}

bool call_CenterOfMass(TBuiltinCall& call) {
  call.Fetch(3);
  call.ExpectCount(3, "Wrong number of arguments to 'CenterOfMass(image,number,number)'");
  const TImage& image = call.ImageArgument(0, "CenterOfMass");
  float x = 0, y = 0;
  image.CenterOfMass(x, y);
  // Both coordinates are computed before either store, so overwriting the first variable cannot
  // change the value stored in the second.
  TVariable* column = call.Variable(1);
  TVariable* row = call.Variable(2);
  if (column != nullptr) StoreNumber(*column, x);
  if (row != nullptr) StoreNumber(*row, y);
  return call.ReturnNothing();
}


// Names are in lower case because internal_func lower-cases what a script wrote before it
// searches. sigma and stdv share a handler, as do dotproduct and xcf, so a change to either
// handler shows under both names.
const TBuiltinFunction kStatisticsRows[] = {
    {"centerofmass", call_CenterOfMass,
     "void CenterOfMass(Image theImage, number x, number y)\n\tReturns the x and y position of the center of mass of an image"},
    {"chisquare", call_ChiSquare,
     "number ChiSquare(Image image1, Image image2 [, Image errorImage])n\tReturns the ChiSquare fit for two images with an optional error-bar image"},
    {"dotproduct", call_dotproduct,
     "DotProduct(image u, Image v [, number normalize = false])  -Calculates the inner product of two images"},
    {"max", call_Max,
     "number Max(Image theImage)\n\tReturns the max value of an image\nnumber Max(number x,number y)\n\tReturns the max of a and y\nnumber Max(Image theImage,number x,number y)\n\tReturs the position and value of the maximum"},
    {"maximum", call_Maximum,
     "number Maximum(number val1, number val2, ....)\n\tReturns the maximum value of a list of real numbers "},
    {"mean", call_Mean,
     "number Mean(Image theImage)\n\tReturns the mean value of an image"},
    {"median", call_Median,
     "number Median(number n1, number n2 , .....)\nnumber Median(Image theImage)\n\tReturns the median of either a list of numbers or the numbers in an image"},
    {"min", call_Min,
     "number Min(Image theImage)\n\tReturns the min value of an image\nnumber Min(number x,number y)\n\tReturns the min of a and y\nnumber Min(Image theImage,number x,number y)\n\tReturs the position and value of the minimum"},
    {"minimum", call_Minimum,
     "number Minimum(number val1, number val2, ....)\n\tReturns the minimum value of a list of real numbers "},
    {"rms", call_RMS,
     "number RMS(Image theImage)\n\tReturns the RMS value (square-root of the sum of the square) of the pixel values in an image"},
    {"sigma", call_Sigma,
     "number Sigma(Image theImage)\n\tReturns the standard deviation value of an image"},
    {"stdv", call_Sigma,
     "Stdv(Image theImage)\n\tReturns the standard deviation value of an image"},
    {"sum", call_Sum,
     "number Sum(Image theImage)\n\tReturns the sum of the pixel values in an image"},
    {"variance", call_Variance,
     "number Variance(Image theImage)\n\tReturns the Variance (Standard-deviation-squared) of an image"},
    {"vectorlength", call_VectorLength,
     "number VectorLength(Image theImage)\n\tReturns the square-root of the sum of the square of the pixel values in an image"},
    {"xcf", call_dotproduct,
     "xcf(image u, Image v [, number normalize = false])  -Calculates the inner product of two images"},
};

}  // namespace

std::span<const TBuiltinFunction> StatisticsBuiltins() { return kStatisticsRows; }

}  // namespace qrvs::script
