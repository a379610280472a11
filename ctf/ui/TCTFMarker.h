#pragma once
// The reading cursor of the CTF plots: a grey vertical line at a scattering vector g across the
// plot area, a small square where it meets the curve, g and 1/g near the bottom of the line and
// the curve's value beside the square. It is drawn in exclusive-or mode straight into its
// window, so drawing it twice at one place removes it; the destructor erases it. A click in the
// 2-pixel strip around the line shifts it keeping the offset to the mouse, any other click in the
// plot area moves it under the mouse; it follows the mouse while the button is down and never
// leaves the plot area.

#include <functional>
#include <span>
#include <string>

#include "platform/Geometry.h"

class TWindow;

class TCTFMarker {
public:
  // The owner's curve: samples evenly spaced from g = 0 to the plot's right end.
  using CurveReader = std::function<std::span<const float>()>;

  TCTFMarker(TWindow& owner, CurveReader curve, platform::Point click, const platform::Rect& plotRect, float gMin,
             float gMax);
  ~TCTFMarker();
  TCTFMarker(const TCTFMarker&) = delete;
  TCTFMarker& operator=(const TCTFMarker&) = delete;

  void DoMouseDown(platform::Point click);
  // The marker erased, moved to x (kept within the plot area), read and drawn again.
  void MoveTo(int x);
  // The plot's range changed: g and the value of the same pixel position, nothing drawn.
  void SetMax(float gMax);
  // Draws the marker, or erases it when it is drawn.
  void Draw();

  float G() const { return mG; }
  float Value() const { return mValue; }
  int X() const { return mX; }
  bool InHitStrip(platform::Point p) const { return mHitRect.Contains(p); }
  // "0.250Å-1 (4.00Å)", or without the reciprocal at g ≤ 0.001 Å⁻¹; and "%.2f" of the value.
  std::string GLabel() const;
  std::string ValueLabel() const;

private:
  void Place(int x);
  void Read();

  TWindow& mOwner;
  CurveReader mCurve;
  platform::Rect mHitRect{}, mPlotRect{};
  float mG = 0, mValue = 0, mGMin = 0, mGMax = 0, mGPerPixel = 0;
  int mX = 0;
};
