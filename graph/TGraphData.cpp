/*
 * Turns an image, an array or a line trace into a set of curves with colours, styles, labels,
 * extents and a visible range, and converts between window pixels and graph values. One float
 * array holds the curves, with the x rows of all graphs first and their y rows after, so the graph
 * count and that array must change together. The Build methods set up properties, lengths and
 * points, then the statistics, and last the view, since each stage reads what the earlier one
 * left. The image is kept beside the curves, and UpdateData rebuilds them from it. AddGraph and
 * the Gaussian overlay assemble wider or taller replacements while the old layout is still
 * readable, and swap them in at the end.
 */
#include "graph/TGraphData.h"

#include "app/EncodeNumber.h"
#include "app/UserMessages.h"
#include "graph/GraphColors.h"
#include "image/TImage.h"
#include "numeric/Rounding.h"
#include "numeric/TArray.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

namespace {

// Starting values for a search for extremes: the first ordinary value replaces both. If no point
// is seen, the minimum stays above the maximum, which RangeUsable rejects, so the view becomes 0
// to 1.
constexpr float kNoMinimum = 1.0e20f;
constexpr float kNoMaximum = -1.0e20f;

// The unit texts that say nothing beyond pixels or lengths are not shown on the y axis.
bool UnitHiddenOnYAxis(const std::string& unit) {
  // The whole text must match exactly, including case, for a unit to be hidden.
  static const std::array<const char*, 10> hidden = {"Pixels", "1/Pixels", "\xC3\x85", "Angstrom",
                                                     "1/\xC3\x85", "1/Angstrom", "nm", "1/nm",
                                                     "\x81", "1/\x81"};
  return std::any_of(hidden.begin(), hidden.end(), [&](const char* h) { return unit == h; });
}

// A null text becomes an empty label. The limit of 31 counts bytes, not characters.
std::string Label31(const char* text) {
  std::string s = text != nullptr ? text : "";
  if (s.size() > 31) s.resize(31);
  return s;
}

// Widens an empty range: 0 to ±0.05, c to c + 0.05|c| and c − 0.05|new top| (the widened top).
void WidenEmptyRange(float& lo, float& hi) {
  // For c = 2 the range becomes 1.895 to 2.1, and for c = -2 it becomes -2.095 to -1.9; the
  // absolute values keep lo below hi for either sign. Zero needs its own case because a relative
  // margin would leave it empty.
  if (lo != hi) return;
  const float c = hi;
  if (c == 0) {
    lo = -0.05f;
    hi = 0.05f;
    return;
  }
  hi = static_cast<float>(c + 0.05 * std::fabs(static_cast<double>(c)));
  lo = static_cast<float>(c - 0.05 * std::fabs(static_cast<double>(hi)));
}

// A range that is reversed or not finite (no data) shows 0 … 1.
bool RangeUsable(float lo, float hi) { return std::isfinite(lo) && std::isfinite(hi) && lo <= hi; }

// For Fourier images the callers pass columns counted from the middle, so col may be negative
// here.
float PixelReal(const TArray& a, long col, long row) { return *a.GetRealHK(col, row); }
float PixelImag(const TArray& a, long col, long row) { return a.mIsComplex ? *a.GetImagHK(col, row) : 0.0f; }
float PixelModulus(const TArray& a, long col, long row) {
  const float re = PixelReal(a, col, row), im = PixelImag(a, col, row);
  return std::sqrt(re * re + im * im);
}

// With complex pixels these two kinds mean that the real part is x and the imaginary part is y.
// Other complex images are plotted as modulus against position.
bool IsPairKind(const TImage& image) {
  return image.mDisplayType == ImageDisplayMode::kXYGraphDisplay ||
         image.mDisplayType == ImageDisplayMode::kLineGraphDisplay;
}

// The number of graphs an image gives: its rows, or pairs of rows for real pixels of kind 6.
int GraphCountOfImage(const TImage& image) {
  // Five real rows of the pair kind give two graphs, from rows 0 to 3, and the odd last row is
  // left out. A complex pixel already holds both x and y, so there each row is one graph.
  const long rows = image.mData->mHeight;
  if (!image.mData->mIsComplex && image.mDisplayType == ImageDisplayMode::kXYGraphDisplay)
    return rows <= 1 ? 1 : static_cast<int>(rows / 2);
  return static_cast<int>(rows);
}

// Refuses images whose rows cannot make graphs.
bool ImageGivesGraphs(const TImage& image) {
  // The null test must come first, because the later tests read through mData.
  if (!image.mData || image.mData->IsEmpty() || image.mData->mWidth < 1) {
    PutMessage("The image holds no data to plot");
    return false;
  }
  if (!image.mData->mIsComplex && image.mIsRealSpace &&
      image.mDisplayType == ImageDisplayMode::kXYGraphDisplay && image.mData->mHeight < 2) {
    PutMessage("A graph of x and y pairs needs two rows: one of x values and one of y values");
    return false;
  }
  return true;
}

}  // namespace

// The margins are a tenth of the window on each side, by integer division: bounds of 400 by 300 at
// the origin give a plot from 40, 30 to 360, 270.
platform::Rect GraphPlotRect(const platform::Rect& bounds) {
  const std::int32_t dh = (bounds.right - bounds.left) / 10;
  const std::int32_t dv = (bounds.bottom - bounds.top) / 10;
  return platform::MakeRect(bounds.left + dh, bounds.top + dv, bounds.right - dh, bounds.bottom - dv);
}

// These are defined here, where TImage and TArray are complete types, as the unique_ptr members
// need in order to destroy what they own.
TGraphData::TGraphData() = default;
TGraphData::~TGraphData() = default;
TGraphData& TGraphData::operator=(TGraphData&&) noexcept = default;

// The arrays and the image are duplicated, so the copy and its source can change independently. A
// member added to the class must be added to this list too, or the copy will hold only its
// default.
TGraphData::TGraphData(const TGraphData& other)
    : mGraphProperties(other.mGraphProperties),
      mGraphData(other.mGraphData ? std::make_unique<TArray>(*other.mGraphData) : nullptr),
      mGraphImage(other.mGraphImage ? std::make_unique<TImage>(*other.mGraphImage) : nullptr),
      mGraphColors(other.mGraphColors),
      mMaxX(other.mMaxX), mMinX(other.mMinX), mMaxY(other.mMaxY), mMinY(other.mMinY),
      mMeanY(other.mMeanY), mStdvY(other.mStdvY), mMinYPosition(other.mMinYPosition),
      mMaxYPosition(other.mMaxYPosition), mXLabel(other.mXLabel), mYLabel(other.mYLabel),
      mNumGraphs(other.mNumGraphs), mGraphLengths(other.mGraphLengths) {
  // Set explicitly, so that the kind of graph in the copy does not depend on what the TImage copy
  // carries over.
  if (mGraphImage && other.mGraphImage) mGraphImage->mDisplayType = other.mGraphImage->mDisplayType;
  // A copy shows the bare data extents.
  mViewMinX = mMinX;
  mViewMaxX = mMaxX;
  mViewMinY = mMinY;
  mViewMaxY = mMaxY;
  if (mViewMinY == mViewMaxY) WidenEmptyRange(mViewMinY, mViewMaxY);
  if (mViewMinX == mViewMaxX) WidenEmptyRange(mViewMinX, mViewMaxX);
}

// This is the row stride of the curve array. A graph may have fewer valid points than this, so
// loops over points must stop at mGraphLengths[g].
long TGraphData::Width() const { return mGraphData ? mGraphData->mWidth : 0; }
// With 3 graphs of 100 points, graph 1 has its x values at offset 100 and its y values at offset
// (3 + 1) * 100 = 400. The array must exist, and mNumGraphs must be the count it was laid out for;
// otherwise the y offsets point into the wrong rows.
const float* TGraphData::XRow(int g) const { return mGraphData->mData + static_cast<long>(g) * Width(); }
const float* TGraphData::YRow(int g) const {
  return mGraphData->mData + static_cast<long>(mNumGraphs + g) * Width();
}
float* TGraphData::YRow(int g) { return mGraphData->mData + static_cast<long>(mNumGraphs + g) * Width(); }

// Extends both lists to total entries, which may be local copies or this object's own members. The
// model must not be an element of the properties list being extended, because push_back can move
// that list's storage. At least one graph must already exist.
void TGraphData::AppendGraphProperties(int total, const GraphWindowProperties& model,
                                       std::vector<platform::RGBColor>& colors,
                                       std::vector<GraphWindowProperties>& properties) const {
  // The hue runs from the first graph's colour over all graphs; the old ones keep theirs.
  THSVColor hsv = RGB2HSV(mGraphProperties[0].mColor);
  // The step depends on the new total, so adding the same graph to a larger set gives it a
  // different hue.
  const std::uint16_t step = GraphHueStep(total);
  // The hue also advances over graphs that already have a colour. With 3 old graphs and a total of
  // 5, entries 3 and 4 therefore get the hues three and four steps from the first.
  for (int g = 0; g < total; ++g) {
    if (g >= static_cast<int>(colors.size())) {
      const platform::RGBColor c = HSV2RGB(hsv);
      colors.push_back(c);
      GraphWindowProperties p = model;
      p.mColor = c;
      properties.push_back(p);
    }
    hsv.hue = NextGraphHue(hsv.hue, step);
  }
}

// A single graph is drawn as bars, several as lines so that they do not cover each other. This
// also sets mNumGraphs, so it has to run before YRow is used on a new layout.
void TGraphData::DefaultProperties(int n) {
  mNumGraphs = n;
  mGraphProperties.assign(static_cast<std::size_t>(n), GraphWindowProperties{});
  for (GraphWindowProperties& p : mGraphProperties) p.mStyle = n > 1 ? kGraphLines : kGraphBars;
  mGraphColors = SpreadGraphColors(kDefaultGraphColor, n);
  for (int g = 0; g < n; ++g) mGraphProperties[static_cast<std::size_t>(g)].mColor = mGraphColors[static_cast<std::size_t>(g)];
}

// The strict comparisons keep the first of several equal extremes, and a NaN passes neither test,
// so it is ignored. The stored position is the point's index in its row, not its x value.
void TGraphData::WidenYExtremes(float y, long i) {
  if (y < mMinY) {
    mMinY = y;
    mMinYPosition = static_cast<float>(i);
  }
  if (y > mMaxY) {
    mMaxY = y;
    mMaxYPosition = static_cast<float>(i);
  }
}

// The extremes cover the first `graphs` curves, but mean and deviation describe graph 0 alone. The
// lengths and the y rows must be filled before the call.
void TGraphData::ComputeYStatistics(int graphs) {
  mMinY = kNoMinimum;
  mMaxY = kNoMaximum;
  // A count outside the valid range means all graphs.
  if (graphs < 0 || graphs > mNumGraphs) graphs = mNumGraphs;
  for (int g = 0; g < graphs; ++g) {
    const float* y = YRow(g);
    for (long i = 0; i < mGraphLengths[static_cast<std::size_t>(g)]; ++i) {
      WidenYExtremes(y[i], i);
    }
  }
  // Mean and population deviation of the first graph, over its own points.
  const long n = mNumGraphs > 0 ? mGraphLengths[0] : 0;
  double sum = 0;
  for (long i = 0; i < n; ++i) sum += YRow(0)[i];
  mMeanY = n > 0 ? static_cast<float>(sum / static_cast<double>(n)) : 0.0f;
  // The second pass divides by n, not n - 1: the values 1, 2, 3, 6 have mean 3, squared
  // differences adding up to 14, and a deviation of sqrt(14 / 4) = 1.87.
  double squares = 0;
  for (long i = 0; i < n; ++i) {
    const double d = YRow(0)[i] - static_cast<double>(mMeanY);
    squares += d * d;
  }
  mStdvY = n > 0 ? static_cast<float>(std::sqrt(squares / static_cast<double>(n))) : 0.0f;
}

// Images of a graph kind get no x label from their unit. UpdateProfile sets its x label itself for
// that reason, although its image is of such a kind.
void TGraphData::SetLabelsFromImage() {
  const TImage& image = *mGraphImage;
  const bool graphKind = image.mDisplayType == ImageDisplayMode::kLineGraphDisplay ||
                         image.mDisplayType == ImageDisplayMode::kXYGraphDisplay ||
                         image.mDisplayType == ImageDisplayMode::kComplexGraphDisplay;
  mXLabel = graphKind ? std::string() : Label31(image.mXUnit.c_str());
  mYLabel = UnitHiddenOnYAxis(image.mYUnit) ? std::string() : Label31(image.mYUnit.c_str());
}

// Recomputes all points from mGraphImage. The curve array, the lengths and the properties must
// already be sized for mNumGraphs, because nothing is allocated here.
void TGraphData::FillFromImage(bool setStylesOfAll) {
  const TImage& image = *mGraphImage;
  const TArray& a = *image.mData;
  const long w = Width();
  const long imageWidth = std::min(w, a.mWidth);
  const float s = image.mXScale;
  const float x0 = image.mXOffset;
  const bool complex = a.mIsComplex;
  const bool fourier = !image.mIsRealSpace;
  const ImageDisplayMode kind = image.mDisplayType;
  bool xFromData = false;
  // Clearing first leaves zeros, not old points, in whatever part of a row the image does not
  // fill.
  std::fill(mGraphData->mData, mGraphData->mData + mGraphData->mCount, 0.0f);
  for (int g = 0; g < mNumGraphs; ++g) {
    float* x = mGraphData->mData + static_cast<long>(g) * w;
    float* y = YRow(g);
    // Stays empty when x is computed from the column, so that those graphs keep the style they
    // have.
    std::optional<GraphStyle> style;
    for (long i = 0; i < imageWidth; ++i) {
      // For a width of 8 this runs from -4 to 3, which puts the zero frequency at the middle
      // column.
      const long h = i - a.mWidth / 2;
      // The Fourier test comes before the tests for pairs, so such an image is plotted against
      // frequency whatever its display kind. The x offset is not applied to it.
      if (fourier) {
        x[i] = static_cast<float>(h) * s;
        y[i] = complex ? PixelModulus(a, h, g) : PixelReal(a, h, g);
      } else if (!complex && kind == ImageDisplayMode::kXYGraphDisplay) {
        // Graph 0 reads rows 0 and 1, graph 1 reads rows 2 and 3, and so on: x first, then y.
        x[i] = PixelReal(a, i, 2L * g);
        y[i] = PixelReal(a, i, 2L * g + 1);
        xFromData = true;
        style = kGraphLinesAndSymbols;
      } else if (complex && IsPairKind(image)) {
        x[i] = PixelReal(a, i, g);
        y[i] = PixelImag(a, i, g);
        xFromData = true;
        style = kind == ImageDisplayMode::kXYGraphDisplay ? kGraphLinesAndSymbols : kGraphBars;
      } else {
        // With an offset of 10 and a scale of 0.5, column 4 lies at x = 12.
        x[i] = x0 + static_cast<float>(i) * s;
        y[i] = complex ? PixelModulus(a, i, g) : PixelReal(a, i, g);
      }
    }
    mGraphLengths[static_cast<std::size_t>(g)] = static_cast<std::int32_t>(imageWidth);
    // BuildFromImage lets the kind of data set the style of all graphs. UpdateData passes false,
    // so a refresh restyles only the first graph and leaves the others as they were.
    if (style && (setStylesOfAll || g == 0)) mGraphProperties[static_cast<std::size_t>(g)].mStyle = *style;
  }
  ComputeYStatistics();
  // Stored x values can come in any order and differ between graphs, so they are all searched.
  // Computed ones are the same in each row and run evenly, so the two ends of row 0 are enough.
  if (xFromData) {
    mMinX = kNoMinimum;
    mMaxX = kNoMaximum;
    for (int g = 0; g < mNumGraphs; ++g)
      for (long i = 0; i < mGraphLengths[static_cast<std::size_t>(g)]; ++i) {
        mMinX = std::min(mMinX, XRow(g)[i]);
        mMaxX = std::max(mMaxX, XRow(g)[i]);
      }
  } else {
    mMinX = XRow(0)[0];
    mMaxX = XRow(0)[std::max(0L, imageWidth - 1)];
  }
}

// Takes ownership of the image, even when it is refused. The checks run before any member changes,
// so a refusal leaves the existing graphs as they were.
bool TGraphData::BuildFromImage(std::unique_ptr<TImage> image) {
  if (!image || !ImageGivesGraphs(*image)) return false;
  mGraphImage = std::move(image);
  const int n = GraphCountOfImage(*mGraphImage);
  mGraphData = std::make_unique<TArray>(mGraphImage->mData->mWidth, 2L * n);
  SetLabelsFromImage();
  // Has to precede FillFromImage, which uses the graph count and styles set here.
  DefaultProperties(n);
  if (mGraphImage->mData->mHeight == 1)
    for (GraphWindowProperties& p : mGraphProperties) p.mStyle = kGraphBars;
  mGraphLengths.assign(static_cast<std::size_t>(n), static_cast<std::int32_t>(Width()));
  mSelectedGraph = 0;
  FillFromImage(true);
  SetViewExtended();
  return true;
}

// Plots each row against the point number 0, 1, 2 and so on, with complex values shown as modulus.
bool TGraphData::BuildFromArray(const std::string& title, const TArray& array) {
  if (array.IsEmpty() || array.mWidth < 1) {
    PutMessage("The array holds no data to plot");
    return false;
  }
  const long w = array.mWidth;
  const int n = static_cast<int>(array.mHeight);
  DefaultProperties(n);
  mGraphLengths.assign(static_cast<std::size_t>(n), static_cast<std::int32_t>(w));
  mGraphImage = std::make_unique<TImage>(&array, 90.0f);
  // The kind decides how a later UpdateData reads the image. A complex one marked as a line graph
  // would be taken for x and y pairs, while this kind keeps it plotted as modulus.
  mGraphImage->mDisplayType =
      array.mIsComplex ? ImageDisplayMode::kComplexGraphDisplay : ImageDisplayMode::kLineGraphDisplay;
  mGraphImage->SetName(title);
  mGraphData = std::make_unique<TArray>(w, 2L * n);
  for (int g = 0; g < n; ++g)
    for (long i = 0; i < w; ++i) {
      mGraphData->mData[static_cast<long>(g) * w + i] = static_cast<float>(i);
      YRow(g)[i] = array.mIsComplex ? PixelModulus(array, i, g) : PixelReal(array, i, g);
    }
  ComputeYStatistics();
  mMinX = 0;
  mMaxX = static_cast<float>(w - 1);
  mXLabel.clear();
  mYLabel.clear();
  mSelectedGraph = 0;
  SetViewWithMargins();
  return true;
}

// Accepts either one x row for each y row or a single x row shared by all curves; the number of
// curves is the number of y rows.
bool TGraphData::BuildFromXY(const TArray& x, const TArray& y, const char* xLabel, const char* yLabel) {
  if (x.IsEmpty() || y.IsEmpty()) {
    PutMessage("The arrays hold no data to plot");
    return false;
  }
  if (x.mWidth != y.mWidth) {
    PutMessage("Images have different width");
    return false;
  }
  const long w = x.mWidth;
  const int n = static_cast<int>(y.mHeight);
  const bool shared = x.mHeight != y.mHeight;
  if (shared && x.mHeight != 1) {
    PutMessage("Unexpected situation in creation of graphwindow");
    PutMessage("Unexpected situation in creation of graphwindow");
  }
  // When the heights differ, row 0 of x serves all curves: one x row with three y rows gives three
  // graphs with the same x values.
  auto xRowOf = [&](int g) { return shared ? 0 : g; };
  // The image stores x in the real part and y in the imaginary part. Together with the line graph
  // kind set below, this lets FillFromImage recover both from the image alone.
  mGraphImage = std::make_unique<TImage>(w, n, nullptr, 90.0f, ImageDataType::kComplex32);
  TArray& pairs = *mGraphImage->mData;
  mGraphData = std::make_unique<TArray>(w, 2L * n);
  for (int g = 0; g < n; ++g)
    for (long i = 0; i < w; ++i) {
      const float xv = PixelReal(x, i, xRowOf(g));
      const float yv = PixelReal(y, i, g);
      pairs.GetRealHK(i, g)[0] = xv;
      pairs.GetImagHK(i, g)[0] = yv;
      mGraphData->mData[static_cast<long>(g) * w + i] = xv;
      // The y offset is written out with n because mNumGraphs is not set until DefaultProperties
      // runs, so YRow cannot be used yet.
      mGraphData->mData[static_cast<long>(n + g) * w + i] = yv;
    }
  mGraphImage->mDisplayType = ImageDisplayMode::kLineGraphDisplay;
  // The image scale is taken from the first two x values of graph 0. A single point has no
  // spacing, so 1 stands in.
  const float step = w > 1 ? mGraphData->mData[1] - mGraphData->mData[0] : 1.0f;
  mGraphImage->mXScale = mGraphImage->mYScale = step;
  DefaultProperties(n);
  mGraphLengths.assign(static_cast<std::size_t>(n), static_cast<std::int32_t>(w));
  ComputeYStatistics();
  // Mean and deviation of all y values, as the arrays' own statistics give them.
  TArray yCopy(y);
  // Replaces the values for the first graph that ComputeYStatistics just stored, so it must come
  // after that call.
  mMeanY = static_cast<float>(yCopy.Mean());
  mStdvY = static_cast<float>(yCopy.Stdv());
  mMinX = kNoMinimum;
  mMaxX = kNoMaximum;
  for (int g = 0; g < n; ++g)
    for (long i = 0; i < w; ++i) {
      mMinX = std::min(mMinX, XRow(g)[i]);
      mMaxX = std::max(mMaxX, XRow(g)[i]);
    }
  mXLabel = Label31(xLabel);
  mYLabel = Label31(yLabel);
  mSelectedGraph = 0;
  SetViewWithMargins();
  return true;
}

// Row 0 of the profile holds positions, which are multiplied by the scale, and row 1 holds the
// values.
bool TGraphData::BuildFromProfile(const TArray& profile, float scale, const std::string& xUnit,
                                  const std::string& name) {
  if (profile.IsEmpty() || profile.mHeight < 2 || profile.mWidth < 1) {
    PutMessage("The line trace has no profile to plot");
    return false;
  }
  DefaultProperties(1);
  mGraphProperties[0].mStyle = kGraphBars;
  // Dropping the old array makes UpdateProfile write the x row anew. Otherwise a previous graph of
  // the same width would keep its old x values.
  mGraphData.reset();
  UpdateProfile(profile, scale, xUnit);
  mGraphImage->SetName(name);
  mYLabel.clear();
  mSelectedGraph = 0;
  SetViewWithMargins();
  return true;
}

// Returns true only when the curve array had to be made again; false means either a refused
// profile or an update in place. The view is left alone, so repeated updates keep the current
// zoom.
bool TGraphData::UpdateProfile(const TArray& profile, float scale, const std::string& xUnit) {
  if (profile.IsEmpty() || profile.mHeight < 2) return false;
  const long n = profile.mWidth;
  const bool changed = !mGraphData || mGraphData->mWidth != n || mNumGraphs != 1;
  if (changed) {
    mGraphData = std::make_unique<TArray>(n, 2);
    // The x values are written only with a new array. An update of the same length replaces just
    // the y values.
    for (long i = 0; i < n; ++i) mGraphData->mData[i] = profile.mData[i] * scale;
  }
  mNumGraphs = 1;
  if (mGraphProperties.empty()) DefaultProperties(1);
  // With one graph, y is the second row both in the profile and in the curve array, so both
  // offsets are n.
  std::copy_n(profile.mData + n, n, mGraphData->mData + n);
  mGraphLengths.assign(1, static_cast<std::int32_t>(n));
  // The image is replaced on the next line, so its name is saved first and put back afterwards.
  const std::string name = mGraphImage ? mGraphImage->mName : std::string();
  mGraphImage = std::make_unique<TImage>(n, 1, profile.mData + n);
  mGraphImage->mXScale = scale;
  mGraphImage->mXUnit = xUnit;
  mGraphImage->mDisplayType = ImageDisplayMode::kLineGraphDisplay;
  if (!name.empty()) mGraphImage->SetName(name);
  mXLabel = Label31(xUnit.c_str());
  ComputeYStatistics();
  mMinX = XRow(0)[0];
  mMaxX = XRow(0)[n - 1];
  return changed;
}

// Rebuilds the curves after the kept image has changed. It also resets the view, so a zoom made
// before is lost. A false return leaves the graphs unchanged.
bool TGraphData::UpdateData() {
  if (!mGraphImage || !ImageGivesGraphs(*mGraphImage)) return false;
  const int n = GraphCountOfImage(*mGraphImage);
  const long w = mGraphImage->mData->mWidth;
  // The image may have changed size since the graphs were made: the curve array follows it.
  if (!mGraphData || mGraphData->mWidth != w || n != mNumGraphs) {
    mGraphData = std::make_unique<TArray>(w, 2L * n);
    if (n != mNumGraphs) {
      // A copy, since resize may move the storage that the first element lives in.
      GraphWindowProperties first = mGraphProperties.empty() ? GraphWindowProperties{} : mGraphProperties[0];
      mGraphProperties.resize(static_cast<std::size_t>(n), first);
      mGraphColors = SpreadGraphColors(first.mColor, n);
      mNumGraphs = n;
      // Keeps the selection valid when graphs disappear: with graph 4 selected and 3 graphs left,
      // graph 2 becomes the selected one.
      mSelectedGraph = std::min(mSelectedGraph, n - 1);
    }
  }
  mGraphLengths.assign(static_cast<std::size_t>(n), static_cast<std::int32_t>(w));
  FillFromImage(false);
  SetViewExtended();
  return true;
}

// Appends each row of the added image as a graph. The wider of the two widths becomes the new
// stride: two graphs of 100 points plus one of 150 give three rows of 150 with lengths 100, 100
// and 150.
bool TGraphData::AddGraph(const TImage& added) {
  if (!mGraphImage || !mGraphData || !added.mData || added.mData->IsEmpty()) return false;
  const TArray& old = *mGraphImage->mData;
  const TArray& add = *added.mData;
  // The combined image has one data type and its rows are copied as raw floats, so real and
  // complex rows cannot be mixed.
  if (old.mIsComplex != add.mIsComplex) {
    PutMessage("Only graphs of the same kind (both real or both complex) can be combined");
    return false;
  }
  const int n = mNumGraphs;
  const long wOld = mGraphData->mWidth;
  const long wAdd = add.mWidth;
  const int rAdd = static_cast<int>(add.mHeight);
  const long w = std::max(wOld, wAdd);
  const int total = n + rAdd;
  // The added curves use the x step of the existing image, not their own.
  const float s = mGraphImage->mXScale;

  std::vector<std::int32_t> lengths = mGraphLengths;
  lengths.resize(static_cast<std::size_t>(total), static_cast<std::int32_t>(wAdd));
  std::vector<platform::RGBColor> colors = mGraphColors;
  std::vector<GraphWindowProperties> properties = mGraphProperties;
  AppendGraphProperties(total, mGraphProperties[0], colors, properties);

  auto image = std::make_unique<TImage>(w, total, nullptr, 90.0f,
                                        old.mIsComplex ? ImageDataType::kComplex32 : ImageDataType::kFloat32);
  image->mDisplayType = mGraphImage->mDisplayType;
  image->mXScale = image->mYScale = s;
  image->mIsRealSpace = mGraphImage->mIsRealSpace;
  image->mXOffset = mGraphImage->mXOffset;
  // Floats per pixel: a complex pixel takes two, so row offsets and copy counts are scaled by
  // this.
  const long per = old.mIsComplex ? 2 : 1;
  // Rows are copied one by one because the stride may grow from the old width to w.
  for (int r = 0; r < n && r < old.mHeight; ++r)
    std::copy_n(old.mData + r * old.mWidth * per, old.mWidth * per, image->mData->mData + r * w * per);
  for (int r = 0; r < rAdd; ++r)
    std::copy_n(add.mData + r * wAdd * per, wAdd * per, image->mData->mData + (n + r) * w * per);

  auto data = std::make_unique<TArray>(w, 2L * total);
  // Old y rows move from n + g to total + g. XRow and YRow still use the old count here, which is
  // why mNumGraphs changes only after this copy.
  for (int g = 0; g < n; ++g) {
    std::copy_n(XRow(g), wOld, data->mData + g * w);
    std::copy_n(YRow(g), wOld, data->mData + (total + g) * w);
  }
  const bool oldComplex = old.mIsComplex;
  const ImageDisplayMode kind = mGraphImage->mDisplayType;
  const bool pairs = oldComplex && IsPairKind(*mGraphImage);
  for (int r = 0; r < rAdd; ++r) {
    float* x = data->mData + static_cast<long>(n + r) * w;
    float* y = data->mData + static_cast<long>(total + n + r) * w;
    for (long i = 0; i < wAdd; ++i) {
      const long h = i - w / 2;
      if (!added.mIsRealSpace) {
        x[i] = static_cast<float>(h) * s;
        y[i] = oldComplex ? PixelModulus(add, h, r) : PixelReal(add, h, r);
      } else if (!oldComplex) {
        x[i] = static_cast<float>(i) * s;
        y[i] = PixelReal(add, i, r);
      } else if (pairs) {
        x[i] = PixelReal(add, i, r);
        y[i] = PixelImag(add, i, r);
        mMinX = std::min(mMinX, x[i]);
        mMaxX = std::max(mMaxX, x[i]);
      } else {
        x[i] = static_cast<float>(i) * s;
        y[i] = PixelModulus(add, i, r);
      }
      // The extremes already cover the old curves, so comparing the new points is enough.
      WidenYExtremes(y[i], i);
    }
  }
  (void)kind;
  // From here on the new layout takes effect. The count and the curve array are replaced together
  // because XRow and YRow combine them.
  mNumGraphs = total;
  mGraphLengths = std::move(lengths);
  mGraphColors = std::move(colors);
  mGraphProperties = std::move(properties);
  mGraphData = std::move(data);
  mGraphImage = std::move(image);
  SetViewExtended();
  return true;
}

// Only real images in real space are accepted. With offset 5 and calibration 0.2, point 10 of a
// plain row moves to x = 7.
bool TGraphData::SetOffsetAndCalibrationX(float offset, float calibration) {
  if (!mGraphImage || mGraphImage->mData->mIsComplex || !mGraphImage->mIsRealSpace) return false;
  mGraphImage->mXOffset = offset;
  // A zero, negative, NaN or infinite calibration keeps the present scale, while the offset still
  // applies.
  if (calibration > 0 && std::isfinite(calibration)) {
    mGraphImage->mXScale = calibration;
  }
  return UpdateData();
}

// Replaces the y values of graph 0 and keeps its x values. The view is not changed, so the axes
// stay put unless the caller sets them again.
bool TGraphData::UpdateGraphValues(const TArray& values) {
  if (!mGraphData || mNumGraphs < 1) return false;
  const long n = Width();
  if (values.mCount < n || values.mData == nullptr) {
    PutMessage("The new graph values are fewer than the points of the graph");
    return false;
  }
  float* y = YRow(0);
  // Complex values are stored as real and imaginary in turn, so the real part of point i is at 2 *
  // i.
  for (long i = 0; i < n; ++i) y[i] = values.mIsComplex ? values.mData[2 * i] : values.mData[i];
  mGraphLengths[0] = static_cast<std::int32_t>(n);
  if (mGraphImage && mGraphImage->mData->FloatCount() >= n && !mGraphImage->mData->mIsComplex)
    std::copy_n(y, n, mGraphImage->mData->mData);
  if (mGraphImage) mGraphImage->mData->ResetStatistics();
  // Statistics of the one graph, as a profile's.
  ComputeYStatistics(1);
  mMinX = XRow(0)[0];
  mMaxX = XRow(0)[n - 1];
  return true;
}

void TGraphData::SetGraphColors(const TArray& colors) {
  if (colors.mData == nullptr || colors.mWidth < 3) return;
  for (long g = 0; g < colors.mHeight && g < mNumGraphs; ++g) {
    auto channel = [&](long c) {
      return static_cast<std::uint16_t>(numeric::near(PixelReal(colors, c, g) * 65535.0f) & 0xFFFF);
    };
    mGraphColors[static_cast<std::size_t>(g)] = {channel(0), channel(1), channel(2)};
  }
}

// ---- Views --------------------------------------------------------------------------------------

void TGraphData::SetViewToData() {
  mViewMinX = mMinX;
  mViewMaxX = mMaxX;
  mViewMinY = mMinY;
  mViewMaxY = mMaxY;
  // Unusable ranges are replaced before the empty ones are widened, so the widening below sees
  // only finite, ordered limits.
  if (!RangeUsable(mViewMinX, mViewMaxX)) mViewMinX = 0, mViewMaxX = 1;
  if (!RangeUsable(mViewMinY, mViewMaxY)) mViewMinY = 0, mViewMaxY = 1;
  WidenEmptyRange(mViewMinX, mViewMaxX);
  WidenEmptyRange(mViewMinY, mViewMaxY);
}

void TGraphData::SetViewWithMargins() {
  SetViewToData();
  // Only y gets a margin, 5% at each end: data from 0 to 10 are shown from -0.5 to 10.5. Constant
  // or missing data keep the range SetViewToData chose.
  if (RangeUsable(mMinY, mMaxY) && mMaxY != mMinY) {
    const float d = mMaxY - mMinY;
    mViewMaxY = mMaxY + d / 20;
    mViewMinY = mMinY - d / 20;
  }
}

void TGraphData::SetViewExtended() {
  SetViewWithMargins();
  // A lone point at x = 0 gets room for one step of the image scale in place of the usual ±0.05;
  // with a scale of 1 the axis runs from -0.05 to 1.05.
  if (mMinX == mMaxX && mMaxX == 0 && mGraphImage) {
    mViewMaxX = mMaxX + (mGraphImage->mXScale + 0.05f);
    mViewMinX = mMinX - 0.05f;
  }
}

// Moves each limit towards or away from the given point, which keeps its place on screen. With x
// from 0 to 10, a factor of 2 about 4 gives 2 to 7, and 4 is still 40% along. One call zooms by at
// most a factor of 2 either way.
void TGraphData::ZoomAbout(float x, float y, float f) {
  f = std::clamp(f, 0.5f, 2.0f);
  mViewMinY = y - (y - mViewMinY) / f;
  mViewMaxX = x + (mViewMaxX - x) / f;
  mViewMaxY = y + (mViewMaxY - y) / f;
  mViewMinX = x - (x - mViewMinX) / f;
}

// ---- Transforms -----------------------------------------------------------------------------------

void TGraphData::PixelToGraph(const TGraphFrame& frame, std::int32_t h, std::int32_t v, float& x, float& y) const {
  // The pan is removed first, then the distance is divided by the magnified plot size. In a plot
  // 320 wide with no pan, a pixel 160 from the left lies at 0.5 of the view, or at 0.25 with
  // magnification 2.
  const double w = frame.plot.right - frame.plot.left;
  const double ht = frame.plot.bottom - frame.plot.top;
  float fx, fy;
  const auto a = static_cast<float>(static_cast<double>(h - frame.plot.left) - frame.panX);
  const auto b = static_cast<float>(static_cast<double>(v - frame.plot.top) - frame.panY);
  // GraphToPixel tests the same flag, so both directions work in the same precision. Change the
  // two together.
  if (frame.singlePrecisionMagnification) {
    const auto m = static_cast<float>(frame.magnification);
    fx = a / (m * static_cast<float>(w));
    fy = b / (m * static_cast<float>(ht));
  } else {
    fx = static_cast<float>(a / (frame.magnification * w));
    fy = static_cast<float>(b / (frame.magnification * ht));
  }
  // An empty plot rectangle maps every pixel to the view's corner rather than to infinity.
  if (!std::isfinite(fx)) fx = 0;
  if (!std::isfinite(fy)) fy = 0;
  x = mViewMinX + fx * (mViewMaxX - mViewMinX);
  // Pixel rows count downwards while y grows upwards, so y is measured from the top of the view.
  y = mViewMaxY - fy * (mViewMaxY - mViewMinY);
}

void TGraphData::GraphToPixel(const TGraphFrame& frame, float x, float y, std::int16_t& h, std::int16_t& v) const {
  const double w = frame.plot.right - frame.plot.left;
  const double ht = frame.plot.bottom - frame.plot.top;
  float ux = (x - mViewMinX) / (mViewMaxX - mViewMinX);
  float uy = (mViewMaxY - y) / (mViewMaxY - mViewMinY);
  // A view of zero width or height would divide by zero; such points go to the plot's left or top
  // edge before pan is added.
  if (!std::isfinite(ux)) ux = 0;
  if (!std::isfinite(uy)) uy = 0;
  float px, py;
  if (frame.singlePrecisionMagnification) {
    const auto m = static_cast<float>(frame.magnification);
    px = ux * (m * static_cast<float>(w));
    py = uy * (static_cast<float>(ht) * m);
  } else {
    px = static_cast<float>(ux * (frame.magnification * w));
    py = static_cast<float>(uy * (ht * frame.magnification));
  }
  const auto hh = static_cast<float>(px + frame.panX + frame.plot.left);
  const auto vv = static_cast<float>(py + frame.panY + frame.plot.top);
  // Clamping comes before the narrowing cast. A far point at 40000 stays at 32767, where a plain
  // cast would wrap it to -25536 on the opposite side.
  h = static_cast<std::int16_t>(std::clamp(numeric::near(hh), -32768L, 32767L));
  v = static_cast<std::int16_t>(std::clamp(numeric::near(vv), -32768L, 32767L));
}

void TGraphData::PixelToDataPoint(const TGraphFrame& frame, std::int32_t h, float& x, float& y) const {
  float unusedY;
  // Only x is wanted, so any row would do for the vertical position.
  PixelToGraph(frame, h, frame.plot.top, x, unusedY);
  y = 0;
  if (!HasGraphs()) return;
  const int g = std::clamp(mSelectedGraph, 0, mNumGraphs - 1);
  const long n = mGraphLengths[static_cast<std::size_t>(g)];
  if (n < 1) return;
  const float* xs = XRow(g);
  const float* ys = YRow(g);
  // Beyond the first or last point nothing is snapped: x stays where the pointer is and y is 0.
  // The test relies on the two ends of the row being its smallest and largest x.
  if (x < xs[0] || x > xs[n - 1]) return;
  long best = 0;
  float bestDistance = std::fabs(x - xs[0]);
  for (long i = 1; i < n; ++i) {
    const float d = std::fabs(x - xs[i]);
    // The strict comparison gives a tie to the earlier point: x = 1.5 between points at 1 and 2
    // snaps to 1.
    if (d < bestDistance) {
      bestDistance = d;
      best = i;
    }
  }
  x = xs[best];
  y = ys[best];
}

// Finds the curve owning the data point nearest to p; the lines between points do not count.
// Distances are in graph units, so an axis with large numbers outweighs one with small numbers.
// Equal distances go to the lower graph number, and 0 is also the answer when there is no graph.
int TGraphData::NumGraphChosen(const TGraphFrame& frame, platform::Point p) const {
  if (mNumGraphs <= 1) return 0;
  float x, y;
  PixelToGraph(frame, p.h, p.v, x, y);
  float best = 1e20f;
  int chosen = 0;
  for (int g = 0; g < mNumGraphs; ++g) {
    const float* xs = XRow(g);
    const float* ys = YRow(g);
    for (long k = 0; k < mGraphLengths[static_cast<std::size_t>(g)]; ++k) {
      const float d = (xs[k] - x) * (xs[k] - x) + (ys[k] - y) * (ys[k] - y);
      if (d < best) {
        best = d;
        chosen = g;
      }
    }
  }
  return chosen;
}

void TGraphData::ShownWorld(const TGraphFrame& frame, float& left, float& right, float& bottom, float& top) const {
  const double w = frame.plot.right - frame.plot.left;
  const double h = frame.plot.bottom - frame.plot.top;
  const double m = frame.magnification;
  const double dx = static_cast<double>(mViewMaxX) - mViewMinX;
  const double dy = static_cast<double>(mViewMaxY) - mViewMinY;
  // Written as negated comparisons so that a NaN magnification is caught too. The whole view is
  // returned then, and the divisions below are avoided.
  if (!(w > 0) || !(h > 0) || !(m > 0)) {
    left = mViewMinX, right = mViewMaxX, bottom = mViewMinY, top = mViewMaxY;
    return;
  }
  // This is the pixel mapping inverted at the plot's edges. With a view of 0 to 10, a width of
  // 100, magnification 2 and a pan of -50, the edges show 2.5 and 7.5.
  left = static_cast<float>(mViewMinX - frame.panX * dx / (m * w));
  right = static_cast<float>(mViewMinX + (w - frame.panX) * dx / (m * w));
  bottom = static_cast<float>(mViewMaxY - (h - frame.panY) * dy / (m * h));
  top = static_cast<float>(mViewMaxY + frame.panY * dy / (m * h));
}

// ---- Text files -------------------------------------------------------------------------------------

std::string TGraphData::SaveText() const {
  // Graphs follow one another as separate blocks, each with its own heading line; the first column
  // holds x and the second y.
  std::string text;
  char line[96];
  for (int g = 0; g < mNumGraphs && mGraphData; ++g) {
    text += "Real\tImaginary\n";
    for (long k = 0; k < mGraphLengths[static_cast<std::size_t>(g)]; ++k) {
      std::snprintf(line, sizeof line, "%f\t%f\n", static_cast<double>(XRow(g)[k]), static_cast<double>(YRow(g)[k]));
      text += line;
    }
  }
  return text;
}

// Graphs stand side by side, two columns each. A curve that has ended gives empty cells, so later
// columns stay under their headings.
std::string TGraphData::SaveContentText() const {
  std::string text;
  for (int g = 0; g < mNumGraphs; ++g) text += "X\tY\t";
  text += "\n";
  const long n = Width();
  for (long k = 0; k < n && mNumGraphs > 0; ++k) {
    for (int g = 0; g < mNumGraphs; ++g) {
      if (k < mGraphLengths[static_cast<std::size_t>(g)])
        text += EncodeNumber(XRow(g)[k]) + "\t" + EncodeNumber(YRow(g)[k]) + "\t";
      else
        text += "\t\t";
    }
    text += "\n";
  }
  return text;
}

// ---- Gaussian overlay ---------------------------------------------------------------------------------

namespace {

// Least squares polynomial of the given degree through the points (Gaussian elimination with
// partial pivoting on the normal equations, in double). False when the system is singular.
bool FitBaselinePolynomial(const std::vector<double>& xs, const std::vector<double>& ys, int degree,
                           std::array<double, 4>& a) {
  const int m = degree + 1;
  // Each row holds the sums of x^(r+c) and, in its last used column, the sum of x^r * y. There is
  // room for four coefficients, so the degree must not exceed 3.
  double normal[4][5] = {};
  for (std::size_t i = 0; i < xs.size(); ++i) {
    double powers[4] = {1, xs[i], xs[i] * xs[i], xs[i] * xs[i] * xs[i]};
    for (int r = 0; r < m; ++r) {
      for (int c = 0; c < m; ++c) normal[r][c] += powers[r] * powers[c];
      normal[r][m] += powers[r] * ys[i];
    }
  }
  // Each column is cleared above and below its pivot, leaving a diagonal that needs no back
  // substitution. The points (0, 1) and (2, 5) with degree 1 start as 2 2 | 6 and 2 4 | 10 and end
  // as 2 0 | 2 and 0 2 | 4, so a = 1 + 2x.
  for (int col = 0; col < m; ++col) {
    int pivot = col;
    for (int r = col + 1; r < m; ++r)
      if (std::fabs(normal[r][col]) > std::fabs(normal[pivot][col])) pivot = r;
    // Must come before the division by the pivot. Peaks that share one centre, for example, leave
    // no slope to determine.
    if (std::fabs(normal[pivot][col]) < 1e-300) return false;
    for (int c = 0; c <= m; ++c) std::swap(normal[col][c], normal[pivot][c]);
    for (int r = 0; r < m; ++r) {
      if (r == col) continue;
      const double f = normal[r][col] / normal[col][col];
      for (int c = col; c <= m; ++c) normal[r][c] -= f * normal[col][c];
    }
  }
  // Coefficients above the degree stay zero, so the caller can evaluate a full cubic in all cases.
  a = {0, 0, 0, 0};
  for (int r = 0; r < m; ++r) a[static_cast<std::size_t>(r)] = normal[r][m] / normal[r][r];
  return std::all_of(a.begin(), a.end(), [](double v) { return std::isfinite(v); });
}

}  // namespace

// Reads centre, amplitude, width and baseline from columns 2, 4, 5 and 6, with centre and width in
// points rather than x units. It adds either one summed curve or one curve per peak. The exits for
// failure come before any member is changed.
bool TGraphData::OverlayFittedGaussians(const TArray& peaks, bool sum) {
  if (!mGraphData || !mGraphImage || mNumGraphs < 1) return false;
  if (peaks.mWidth < 7 || peaks.mHeight < 1 || peaks.mData == nullptr) {
    PutMessage("The table of fitted peaks needs a row per peak with 7 columns");
    return false;
  }
  const long nCols = Width();
  const long p = peaks.mHeight;
  const int n = mNumGraphs;
  const float s = mGraphImage->mXScale;
  auto cell = [&](long col, long row) { return PixelReal(peaks, col, row); };

  std::vector<float> result(static_cast<std::size_t>(nCols), 0.0f);
  std::vector<std::vector<float>> positions(static_cast<std::size_t>(p)), values(static_cast<std::size_t>(p));
  float lowest = 1e22f;
  std::vector<double> centres, baselines;
  for (long k = 0; k < p; ++k) {
    const float c = cell(2, k), amplitude = cell(4, k), sigma = cell(5, k), b = cell(6, k);
    if (b < lowest) lowest = b;
    // Recorded before the width is tested, so a peak that is skipped still shapes the background.
    centres.push_back(c);
    baselines.push_back(b);
    // A zero (or unusable) width has no profile: 0/0 would put NaN into the graph.
    if (!(sigma != 0) || !std::isfinite(sigma) || !std::isfinite(c)) continue;
    // The exponent has no factor of one half: at a distance of sigma the profile has dropped to
    // 1/e, about 0.37 of the amplitude.
    const float sigma2 = sigma * sigma;
    // Samples reach three widths either side, where exp(-9) leaves about 0.0001 of the amplitude.
    // A sigma of 2 gives at most 13 points.
    const long h = numeric::near(3.0f * sigma);
    const long c0 = numeric::near(c);
    for (long i = c0 - h; i <= c0 + h; ++i) {
      // Points beyond the ends of the graph are dropped, so a peak near an edge gets a shorter
      // curve.
      if (i < 0 || i >= nCols) continue;
      const float diff = static_cast<float>(i) - c;
      const float e = -(diff * diff) / sigma2;
      const auto g = static_cast<float>(amplitude * std::exp(static_cast<double>(e)));
      if (sum) {
        result[static_cast<std::size_t>(i)] += g;
      } else {
        // A single peak's curve covers only its own window, so the point numbers are kept along
        // with the values.
        positions[static_cast<std::size_t>(k)].push_back(static_cast<float>(i));
        values[static_cast<std::size_t>(k)].push_back(g);
      }
    }
  }
  // One peak gives no slope to fit, so its baseline is used as a constant background.
  if (p < 2) {
    for (float& v : result) v += lowest;
    for (auto& row : values)
      for (float& v : row) v += lowest;
  } else if (!sum) {
    for (long k = 0; k < p; ++k)
      for (float& v : values[static_cast<std::size_t>(k)]) v += static_cast<float>(baselines[static_cast<std::size_t>(k)]);
  } else {
    // A polynomial through the baselines: cubic when there are four peaks or more, otherwise of
    // degree P − 1, so the fit is never under-determined.
    const int degree = static_cast<int>(std::min<long>(3, p - 1));
    std::array<double, 4> a{};
    if (!FitBaselinePolynomial(centres, baselines, degree, a)) {
      PutMessage("The background through the peaks' baselines could not be fitted");
      return false;
    }
    // The background is added at all points, so the summed curve also follows it between the
    // peaks.
    for (long i = 0; i < nCols; ++i) {
      const double x = static_cast<double>(i);
      result[static_cast<std::size_t>(i)] += static_cast<float>(a[0] + a[1] * x + a[2] * x * x + a[3] * x * x * x);
    }
  }

  const int added = sum ? 1 : static_cast<int>(p);
  const int total = n + added;
  // The fitted profiles are drawn as small symbols on lines.
  GraphWindowProperties fitted = mGraphProperties[0];
  fitted.mStyle = kGraphLinesAndSymbols;
  fitted.mSymbolSize = 2;
  // The first change to this object, placed after the last exit that can fail.
  AppendGraphProperties(total, fitted, mGraphColors, mGraphProperties);
  std::vector<std::int32_t> lengths = mGraphLengths;
  for (int j = 0; j < added; ++j)
    lengths.push_back(sum ? static_cast<std::int32_t>(nCols) : static_cast<std::int32_t>(values[static_cast<std::size_t>(j)].size()));

  // The new graph image: old rows, then the new values.
  auto image = std::make_unique<TImage>(nCols, total, nullptr, 90.0f, ImageDataType::kFloat32);
  image->mXScale = image->mYScale = s;
  image->mDisplayType = mGraphImage->mDisplayType;
  image->mIsRealSpace = mGraphImage->mIsRealSpace;
  const TArray& old = *mGraphImage->mData;
  for (int r = 0; r < n && r < old.mHeight; ++r)
    for (long i = 0; i < std::min(old.mWidth, nCols); ++i) image->mData->mData[r * nCols + i] = PixelReal(old, i, r);
  auto data = std::make_unique<TArray>(nCols, 2L * total);
  for (int g = 0; g < n; ++g) {
    // XRow and YRow read the old layout here, so mNumGraphs must keep its old value until the
    // copies are done.
    std::copy_n(XRow(g), nCols, data->mData + g * nCols);
    std::copy_n(YRow(g), nCols, data->mData + (total + g) * nCols);
  }
  for (int j = 0; j < added; ++j) {
    float* x = data->mData + static_cast<long>(n + j) * nCols;
    float* y = data->mData + static_cast<long>(total + n + j) * nCols;
    float* pixels = image->mData->mData + static_cast<long>(n + j) * nCols;
    const long len = lengths[static_cast<std::size_t>(n + j)];
    for (long i = 0; i < len; ++i) {
      // Point numbers become x values by the image's scale: point 12 at 0.5 per point lies at x =
      // 6.
      x[i] = (sum ? static_cast<float>(i) : positions[static_cast<std::size_t>(j)][static_cast<std::size_t>(i)]) * s;
      y[i] = sum ? result[static_cast<std::size_t>(i)] : values[static_cast<std::size_t>(j)][static_cast<std::size_t>(i)];
      pixels[i] = y[i];
      WidenYExtremes(y[i], i);
    }
  }
  mNumGraphs = total;
  mGraphLengths = std::move(lengths);
  mGraphData = std::move(data);
  mGraphImage = std::move(image);
  SetViewWithMargins();
  return true;
}
