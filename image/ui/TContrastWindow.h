#pragma once
// A small floating window titled "Contrast" that draws the neutral contrast curve and a 32-bin
// histogram of shown grey levels. It draws what it is given and takes no commands.

#include "app/ui/TWindow.h"

#include <array>
#include <cstdint>

class TContrastWindow : public TWindow {
public:
  TContrastWindow();
  // Erases, frames the port inset by 4 and draws the curve.
  void Draw() override;
  // The straight line of the neutral table across the curve rectangle, in the current port.
  void DrawMonoLut();
  // The same line; the arguments are not used.
  void DrawContrastCurve(float contrast, float brightness);
  // 32 counts as blue bars; the tallest reaches 80 % of the height. All-zero counts draw no bars.
  void DrawHistogram(const std::int32_t* counts);
  // Clicks are not handled; the window cannot be resized.
  bool DoMouseDownInContent(const platform::TMouseEvent& event) override;

private:
  void DrawLine(platform::TPort& port);
  platform::Rect mCurveRect;
};
