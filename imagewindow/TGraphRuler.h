#pragma once
// The measuring ruler of graphs: the ruler tool drags a horizontal span over a plotted curve and
// the ruler shows the distance between its ends along x, in the graph's calibrated unit and in
// pixels of the graph's image. On a graph of a line trace its ends are shown as markers on the
// trace while it is made, dragged or nudged.
//
// The ruler lives in graph coordinates and asks its graph for every conversion through
// TGraphRulerHost, which graph windows and graph panes implement.

#include "app/TObject.h"
#include "platform/Geometry.h"

#include <cstdint>
#include <functional>
#include <string>

class TImage;
class TWindow;

class TGraphRulerHost {
public:
  virtual ~TGraphRulerHost() = default;
  // Graph point to window pixel (rounded half away from zero) and back.
  virtual void RulerGraphToWindow(float x, float y, std::int16_t& h, std::int16_t& v) const = 0;
  virtual void RulerWindowToGraph(std::int32_t h, std::int32_t v, float& x, float& y) const = 0;
  // Window pixel to the x of the nearest sample of the current curve (within its x range) and
  // that sample's value.
  virtual void RulerWindowToGraphData(std::int32_t h, std::int32_t v, float& x, float& y) const = 0;
  // The first and last x of the data, and the plotted y range.
  virtual void RulerXDataRange(float& first, float& last) const = 0;
  virtual void RulerYRange(float& ymin, float& ymax) const = 0;
  // The number of columns of the graph's data.
  virtual long RulerDataColumns() const = 0;
  // The graph's image, which carries the calibration; null when there is none.
  virtual TImage* RulerImage() const = 0;
  virtual bool RulerHasLineTrace() const = 0;
  virtual void RulerShowMarkers(float x1, float x2) = 0;
  virtual void RulerRemoveMarkers() = 0;
  // The window that takes the mouse and is drawn into, and the part of it the graph occupies.
  virtual TWindow* RulerWindow() const = 0;
  virtual platform::Rect RulerBounds() const = 0;
  // Redraws the graph at once.
  virtual void RulerRedrawNow() = 0;
};

class TGraphRuler : public TObject {
public:
  static constexpr platform::FourCharCode kGraphRulerType = platform::FourChar("RulR");

  // Runs the creating drag from `start` (window pixels); the caller keeps the ruler when it is
  // valid and deletes it otherwise.
  TGraphRuler(const platform::Point& start, TGraphRulerHost* graph, const platform::RGBColor* color);
  // A ruler between two graph x values, without a drag (for program code and tests).
  TGraphRuler(float x1, float x2, TGraphRulerHost* graph, const platform::RGBColor* color);

  // In window pixels, red: the two ends over the plotted height, the span with outward heads,
  // the length above it, handles when selected.
  void Draw(platform::TPort& port, bool redraw) override;
  // Nudges both ends along x by dh window pixels; dv is ignored.
  void Shift(int dh, int dv) override;
  bool InObject(const platform::Point& p) const override;
  void DoMouseDown(const platform::Point& p) override;
  bool InHandles(const platform::Point& p) const override;
  // A single click drags the part under the mouse; a double click does nothing. Always true.
  bool DoMouseDown(const platform::Point& p, ToolType tool, bool doubleClick) override;
  std::string GetObjectInfoText() const override;

  // The distance between the ends, each snapped to the nearest sample, in the graph's x unit.
  float Length() const;
  // "20.000 nm (40.0 Px)" and the like; empty for an unknown unit.
  std::string LengthText() const;
  void WriteRulerLength(platform::TPort& port) const;
  void DrawHandles(platform::TPort& port) const;
  void Modify(const platform::Point& p);
  void Drag(const platform::Point& start);

  float x1 = 0, x2 = 0, y = 0;
  bool isValid = false;
  bool integerMode = false;
  platform::RGBColor color{0, 0, 0};
  std::int32_t unitCode = 0;
  float calibrationScale = 1.0f;
  TGraphRulerHost* graphWindow = nullptr;
  mutable std::int16_t hitPart = 0;
  TImage* graphImage = nullptr;

private:
  void TakeGraphSettings();
  void ComputeLineHeight();
  float ClampToData(float x) const;
  float GraphXOfWindow(std::int32_t h) const;
  platform::Point WindowOf(float x) const;
  // Runs `track` with the ruler drawn in exclusive-or over the plot area.
  void RubberBand(const std::function<void(platform::TPort*)>& track);
};
