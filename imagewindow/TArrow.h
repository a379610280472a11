#pragma once
// A line with an arrow head at end 2, for displacement and strain vector maps. It has no handles:
// a selected arrow draws in green.

#include "imagewindow/TLine.h"

class TArrow : public TLine {
public:
  TArrow(float x1, float y1, float x2, float y2, TWindow* window, const platform::Rect* bounds);

  // The shaft, and for a length of 5 or more a head 8 long and 4 to each side (object units).
  void Draw(platform::TPort& port, bool redraw) override;
};

// The head of an arrow from (x1, y1) to (x2, y2): the two points beside the shaft, 8 back from
// the tip and 4 to each side.
void ArrowHead(float x1, float y1, float x2, float y2, platform::Point& q1, platform::Point& q2);
