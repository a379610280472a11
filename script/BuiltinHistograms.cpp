// Histograms, projections and radial averages.
#include "script/BuiltinTable.h"
#include "script/TBuiltinCall.h"

namespace qrvs::script {
namespace {


// ---- Rows whose handlers come later --------------------------------------------------------------

constexpr BuiltinHandler call_histogram = nullptr;
constexpr BuiltinHandler call_histogramdata = nullptr;
constexpr BuiltinHandler call_HorizontalProjection = nullptr;
constexpr BuiltinHandler call_RadialAverage = nullptr;
constexpr BuiltinHandler call_RadialProjection = nullptr;
constexpr BuiltinHandler call_VerticalProjection = nullptr;

const TBuiltinFunction kHistogramRows[] = {
    {"histogram", call_histogram,
     "void Histogram(Image img, number numberOfBins)"},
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

std::span<const TBuiltinFunction> HistogramBuiltins() { return kHistogramRows; }

}  // namespace qrvs::script
