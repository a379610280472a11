#pragma once
// What a graph window and a graph pane hold alike: the curves ("graphs"), the image that stands
// for them, per-graph drawing properties and colours, statistics, the shown view and the axis
// labels, with the rules that build them from images, arrays and line-trace profiles, the
// transforms between plot pixels and graph points, zooming, the Gaussian overlay and the two
// text files. The holders add what differs: a platform window or a host, redrawing, tools.
//
// Curves: mGraphData is W × 2n real values for n graphs; row g holds graph g's x values and row
// n + g its y values; graph g uses the first mGraphLengths[g] columns of both (the rest is 0).
//
// Every reader here checks sizes first: an image or array that does not fit is refused with a
// message and leaves the graphs as they were.

#include "graph/GraphWindowProperties.h"
#include "platform/Geometry.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

class TArray;
class TImage;

// The plot rectangle and the extra magnification and pan that the transforms honour.
struct TGraphFrame {
  platform::Rect plot;      // port pixels
  double magnification = 1.0;
  double panX = 0, panY = 0;  // pixels
  // Panes keep a float magnification: their products and quotients are single precision.
  bool singlePrecisionMagnification = false;
};

// The plot rectangle of a drawing rectangle: inset by a tenth of its width and height.
platform::Rect GraphPlotRect(const platform::Rect& bounds);

class TGraphData {
public:
  TGraphData();
  ~TGraphData();
  TGraphData(const TGraphData& other);
  TGraphData& operator=(const TGraphData&) = delete;
  TGraphData& operator=(TGraphData&&) noexcept;

  // ---- Construction rules ---------------------------------------------------------------------
  // Graphs from the rows of an image by its display kind and space; the image becomes the graph
  // image (owned). False, with a message, for an image without data or a real one-row image of
  // kind 6 (which has no y row); the image is then not taken.
  bool BuildFromImage(std::unique_ptr<TImage> image);
  // Graphs from the rows of an array: x the sample index, y the value (modulus when complex);
  // the graph image is a copy named after the title.
  bool BuildFromArray(const std::string& title, const TArray& array);
  // Graphs from x and y arrays of equal width: x with as many rows as y, or one row shared.
  // Other row counts give "Unexpected situation in creation of graphwindow" and every graph
  // takes x row 0. Differing widths are refused.
  bool BuildFromXY(const TArray& x, const TArray& y, const char* xLabel, const char* yLabel);
  // The profile of a line trace: two rows (sample index, value), scaled by `scale` per sample.
  bool BuildFromProfile(const TArray& profile, float scale, const std::string& xUnit,
                        const std::string& name);
  // Takes a new profile: the same length keeps x and the view; true when the length changed.
  bool UpdateProfile(const TArray& profile, float scale, const std::string& xUnit);
  // Rebuilds the graphs from the graph image (after the image was processed). A changed image
  // size rebuilds the curve array to the new size. False without an image.
  bool UpdateData();
  // Adds the rows of another image as further graphs. Refused, with a message, when its pixel
  // form (real or complex) differs from the graph image's.
  bool AddGraph(const TImage& added);
  // Sets the graph image's x origin and scale and rebuilds (real images in real space only).
  bool SetOffsetAndCalibrationX(float offset, float calibration);
  // Replaces the y values of graph 0 by the first W values of the array (a pane's host feeds
  // it). Refused, with a message, when the array holds fewer than W values.
  bool UpdateGraphValues(const TArray& values);
  // Graph colours from an array of one row per graph with red, green and blue (0…1) in its
  // first three columns.
  void SetGraphColors(const TArray& colors);
  // Draws fitted Gaussians as new graphs (per peak, or summed over a cubic background).
  // Columns 2, 4, 5 and 6 of each row: centre [samples], amplitude, width σ (1/e half-width)
  // [samples], baseline. False, with a message, when the table is too narrow or the background
  // fit fails; rows of zero width are skipped.
  bool OverlayFittedGaussians(const TArray& peaks, bool sum);

  // ---- Views ----------------------------------------------------------------------------------
  // The data extents with a twentieth of margin on y, empty ranges widened by ±5 % (±0.05 at 0).
  void SetViewWithMargins();
  // The extended rule of image graphs: as above, but an empty x range at 0 spans −0.05 … s + 0.05.
  void SetViewExtended();
  // The bare data extents (empty ones still widened, so the view never has zero length).
  void SetViewToData();
  void ZoomAbout(float x, float y, float factor);

  // ---- Transforms -------------------------------------------------------------------------------
  void PixelToGraph(const TGraphFrame& frame, std::int32_t h, std::int32_t v, float& x, float& y) const;
  void GraphToPixel(const TGraphFrame& frame, float x, float y, std::int16_t& h, std::int16_t& v) const;
  // The selected graph's data point nearest to the pixel's x (within its own length); (x, 0)
  // outside its x range.
  void PixelToDataPoint(const TGraphFrame& frame, std::int32_t h, float& x, float& y) const;
  // The graph whose point lies nearest the pixel's graph point (each within its own length).
  int NumGraphChosen(const TGraphFrame& frame, platform::Point p) const;
  // The world window shown in the plot rectangle (view widened by the pan and magnification).
  void ShownWorld(const TGraphFrame& frame, float& left, float& right, float& bottom, float& top) const;

  // ---- Text files ---------------------------------------------------------------------------------
  // "Real\tImaginary\n" then "%f\t%f\n" per point, one block per graph (its own points).
  std::string SaveText() const;
  // "X\tY\t" per graph, then per column every graph's x and y by EncodeNumber, tab-separated;
  // a graph past its own length leaves its two cells empty.
  std::string SaveContentText() const;

  // ---- Access -------------------------------------------------------------------------------------
  bool HasGraphs() const { return mGraphData != nullptr && mNumGraphs > 0; }
  long Width() const;
  const float* XRow(int g) const;
  const float* YRow(int g) const;
  float* YRow(int g);

  std::vector<GraphWindowProperties> mGraphProperties;
  std::unique_ptr<TArray> mGraphData;
  std::unique_ptr<TImage> mGraphImage;
  std::vector<platform::RGBColor> mGraphColors;
  float mMaxX = 0, mMinX = 0, mMaxY = 0, mMinY = 0;
  float mMeanY = 0, mStdvY = 0;
  float mMinYPosition = 0, mMaxYPosition = 0;
  std::string mXLabel, mYLabel;  // at most 31 characters
  float mViewMinX = 0, mViewMaxX = 1, mViewMinY = 0, mViewMaxY = 1;
  int mSelectedGraph = 0;
  int mNumGraphs = 0;
  std::vector<std::int32_t> mGraphLengths;

private:
  // Row rules: fills mGraphData (already sized W × 2n) from the image and computes the
  // statistics; `setStyles` sets each graph's style by its rule (only graph 0 for real kind 6).
  void FillFromImage(bool setStylesOfAll);
  void DefaultProperties(int n);
  // One pass over the y values of the first `graphs` graphs (all for −1), each within its own
  // length; the mean and deviation of the first graph.
  void ComputeYStatistics(int graphs = -1);
  void SetLabelsFromImage();
  void WidenYExtremes(float y, long i);
  // Colours (spread from the first graph's hue over `total` graphs) and properties (copies of
  // `model` in those colours) for the graphs beyond those the two lists hold.
  void AppendGraphProperties(int total, const GraphWindowProperties& model, std::vector<platform::RGBColor>& colors,
                             std::vector<GraphWindowProperties>& properties) const;
};
