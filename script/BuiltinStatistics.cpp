// Statistics and reductions of images and of lists of numbers.
#include "script/BuiltinTable.h"
#include "script/TBuiltinCall.h"

namespace qrvs::script {
namespace {


// ---- Rows whose handlers come later --------------------------------------------------------------

constexpr BuiltinHandler call_CenterOfMass = nullptr;
constexpr BuiltinHandler call_ChiSquare = nullptr;
constexpr BuiltinHandler call_dotproduct = nullptr;
constexpr BuiltinHandler call_Max = nullptr;
constexpr BuiltinHandler call_Maximum = nullptr;
constexpr BuiltinHandler call_Mean = nullptr;
constexpr BuiltinHandler call_Median = nullptr;
constexpr BuiltinHandler call_Min = nullptr;
constexpr BuiltinHandler call_Minimum = nullptr;
constexpr BuiltinHandler call_RMS = nullptr;
constexpr BuiltinHandler call_Sigma = nullptr;
constexpr BuiltinHandler call_Sum = nullptr;
constexpr BuiltinHandler call_Variance = nullptr;
constexpr BuiltinHandler call_VectorLength = nullptr;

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
