#pragma once
// The line profile: a line drawn on an image with the plot tool that samples the image along its
// length, averages across an integration width, and shows the profile in a graph window that
// follows every change of the line. The graph window may set up to two markers on it.
//
// The ends' master copy is a pair of fractions of the image's display rectangle, so the trace
// follows that rectangle; the stored ends are recomputed from them whenever the trace is drawn.
// Sampling happens in the image's own pixel grid (an oblique cell's shear undone).
//
// Links: the trace points to its image and its graph; the graph points back and clears the
// trace's link when it closes; the trace's destructor clears the graph's. Neither deletes the
// other: the graph stays open with the last profile.

#include "imagewindow/TLine.h"

#include <memory>
#include <vector>

class TArray;
class TImage;
class TLineTraceGraph;

class TLineTrace : public TLine {
public:
  // Drawn by the user on the image's window from `start` (object coordinates), red. With
  // `compute`, a line longer than 4 image units is linked to the image, calibrated by it and
  // sampled; anything shorter is left invalid for its creator to discard.
  TLineTrace(const platform::Point& start, TImage* image, const platform::Rect* bounds, bool compute);
  // A copy (ends, width, colour, fractions, profile, calibration) on no image and no graph.
  explicit TLineTrace(const TLineTrace* source);
  ~TLineTrace() override;

  // Ends from the fractions, then the line (or the outline of the integration band for a width
  // of 2 or more), green end squares when selected and red squares on the shown markers. In
  // object coordinates, or converted to window coordinates when `inObjectCoordinates` is false.
  void Draw(platform::TPort& port, bool inObjectCoordinates) override;
  // Moves when both ends stay on the image; resamples.
  void Shift(int dh, int dv) override;
  // Drags the end under the point, confined to the image.
  void DoMouseDown(const platform::Point& p) override;
  // While selected: a double click edits the width, a handle drags that end (clamped to the
  // image), elsewhere the whole trace moves. False when not selected.
  bool DoMouseDown(const platform::Point& p, ToolType tool, bool doubleClick) override;
  bool DoMouseRightClick(const platform::Point& p, ToolType tool) override;
  bool IsEditable() const override { return true; }
  // Asks for the integration width (1 to the larger image side) and resamples.
  void Edit() override;
  // "LineTrace=<length> \nAngle=<angle>\nx1,y1 = …\nx2,y2 = …" with the ends in the image's grid.
  std::string GetObjectInfoText() const override;

  // The hit region (a band of at least 8 each side) and the object rectangle; end 1 becomes the
  // left end.
  virtual void SetObjectRegion();
  // Samples the profile and hands it to the graph (opening one when there is none).
  virtual void SetTraceData();

  // Markers at positions along the trace [profile samples]; −1 leaves the second as it was.
  void ShowMarkerPosition(float position, float secondPosition);
  void RemoveMarkerPosition();
  // Statistics of the profile values: mean, population standard deviation, extremes (with the
  // first column holding them).
  float Mean() const;
  float Stdv() const;
  float Min(float& index) const;
  float Max(float& index) const;
  // The image the trace samples (its window replaced it); the fractions stay.
  void SetImage(TImage* newImage) { image = newImage; }
  // The fractions from the present ends and the image's display rectangle.
  void SetFractionsFromEnds();
  int SampleCount() const;

  std::unique_ptr<TArray> profile;  // 2 rows: distance [pixels], value
  TImage* image = nullptr;          // not owned
  bool markerShown = false;
  bool secondMarkerShown = false;
  float markerPosition = 0;
  float secondMarkerPosition = 0;
  float fx1 = 0, fy1 = 0, fx2 = 0, fy2 = 0;
  float profileMin = 1e9f;
  float profileMax = -1e9f;
  TLineTraceGraph* graphWindow = nullptr;  // not owned

protected:
  // A trace between two ends (object coordinates) on the window, red, width 1, not sampled: for
  // traces that sample images of their own kind.
  TLineTrace(float x1, float y1, float x2, float y2, TWindow* window);
  // Keeps the sampled values as the profile (index and value rows) with its extremes and hands
  // it to the graph, opening one when there is none.
  void ShowProfile(const std::vector<float>& values);

private:
  platform::Rect DisplayRect() const;
  // The display rectangle in window coordinates: the limit of mouse edits.
  platform::Rect WindowLimit() const;
  void EndsFromFractions();
  // The offset of the band's long sides from the line, h each side.
  void BandOffset(float h, float& ox, float& oy) const;
  void RedrawImageWindow();
};
