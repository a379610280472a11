#pragma once
// The draggable read-out marker of a plot: a vertical line across the plot rectangle at an x
// position, a small square on the curve point there, the x value near the bottom and the curve
// value near the top. Drawn in XOR, so drawing it again erases it: every change is "draw (erase),
// change, draw".
//
// On a graph window it converts through the window and snaps to the chosen graph's data points
// (and reports its place to the line trace the graph follows). On any other host (a pane's host,
// a plot in a dialog) it converts with its own linear scales and looks the value up in the array
// it was given, which must outlive the marker: the owner deletes or refreshes the marker before
// it replaces that array.

#include "platform/Geometry.h"

#include <cstdint>
#include <string>

class TGraphWindow;
class TWindow;

class TGraphMarker {
public:
  TGraphMarker(TWindow* window, platform::Point click, const platform::Rect& plotRect, const float* data,
               std::int32_t count, float minX, float maxX, float minY, float maxY, float yDivisor,
               const char* xUnit, const char* yUnit);
  TGraphMarker(TGraphWindow* window, platform::Point click);
  // Erases the marker; a graph window's line trace forgets its marker position.
  ~TGraphMarker();
  TGraphMarker(const TGraphMarker&) = delete;
  TGraphMarker& operator=(const TGraphMarker&) = delete;

  void Draw();
  // Inside the hit box: shifts the marker with the mouse; elsewhere: drags it to the mouse column.
  void DoMouseDown(platform::Point click);
  void Drag(platform::Point click);
  void Shift(platform::Point click);
  // The graph window's data changed: re-reads its ranges and the value at the marker's column.
  void Update();
  void SetMax(float maxX);

  const platform::Rect& Box() const { return mBox; }
  float X() const { return mX; }
  float Y() const { return mY; }
  bool IntegerX() const { return mIntegerX; }
  // The two texts as drawn.
  std::string XText() const;
  std::string YText() const;

private:
  TGraphWindow* GraphWindow() const;
  void ScalesFromRanges();
  // The data ranges and column count of the graph window, then the scales.
  void RangesFromGraphWindow(const TGraphWindow& window);
  // The value at column c on a host that is not a graph window.
  void LookUpAtColumn(std::int32_t c);
  void MoveToColumn(std::int32_t c, std::int32_t row);
  std::int32_t ClampColumn(std::int32_t c) const;
  // The pixel row of a curve value on the marker's own vertical scale.
  std::int16_t RowOfValue(float y) const;

  platform::Rect mBox;
  platform::Rect mPlotRect;
  float mX = 0, mY = 0;
  std::int16_t mV = 0, mH = 0;
  float mMinX = 0, mMaxX = 1, mMinY = 0, mMaxY = 1;
  float mXPerPixel = 0, mPixelsPerY = 0;
  bool mIntegerX = false;
  float mYDivisor = 1;
  std::string mXUnit, mYUnit;
  const float* mData = nullptr;  // not owned
  std::int32_t mCount = 0;
  TWindow* mWindow = nullptr;  // not owned
};
