#pragma once
// A fixed circle in a graph's world coordinates, drawn by the plotting kernel; no interaction.

#include "app/TObject.h"
#include "platform/Geometry.h"

class TWindow;

class TGraphicsCircle : public TObject {
public:
  // The window is not kept.
  TGraphicsCircle(float x, float y, float r, const platform::RGBColor& color, TWindow* window);
  // Drawn with the kernel's circle at the default graph pen width.
  void Draw(platform::TPort& port, bool redraw) override;

  float centerX, centerY, radius;
  platform::RGBColor color;
};
