#pragma once
// A graph window that plots a list of circles instead of curves: each row of a float image holds
// one circle's centre x, centre y and radius in its first three values. The axes fit around all
// circles and each circle is drawn in its own hue, stepping round the colour circle from the
// first graph record's colour. Mouse tools leave the window unchanged; everything else is the
// graph window's.

#include "app/TObject.h"
#include "graph/TGraphWindow.h"

class TGraphCircleWindow : public TGraphWindow {
public:
  // Copies the circles image (three columns or more, one row per circle); an image of fewer
  // than three columns is refused with a message and shows no circles.
  explicit TGraphCircleWindow(const TImage* circles);

  void Draw() override;
  void DoPointerTool(platform::Point, const platform::TModifiers&) override {}
  void DoMagnifyingGlass(platform::Point, const platform::TModifiers&) override {}
  void DoHandTool(platform::Point) override {}

  // Circle k: centre and radius (the real parts of a complex image's values).
  long CircleCount() const;
  void Circle(long k, float& x, float& y, float& r) const;
};

// One circle of its own colour, drawn with the plotting kernel's current mapping.
class TGraphCircle : public TObject {
public:
  TGraphCircle(float x, float y, float radius, platform::RGBColor color);
  void Draw(platform::TPort& port, bool redraw) override;

  float mX = 0, mY = 0;  // world centre
  float mRadius = 0;     // world radius
  platform::RGBColor mColor{};
};
