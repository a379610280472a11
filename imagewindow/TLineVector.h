#pragma once
// A vector whose tip (end 2) the user drags; its direction never flips. Used by dialogs that set
// a direction on an image.

#include "imagewindow/TLine.h"

class TLineVector : public TLine {
public:
  TLineVector(float x1, float y1, float x2, float y2, TWindow* window, const platform::Rect* bounds);

  // Shaft and head in the line's colour; a green square on the tip when selected.
  void Draw(platform::TPort& port, bool redraw) override;
  // Drags the tip when the press lies within 6 of it.
  void DoMouseDown(const platform::Point& p) override;
  using TLine::DoMouseDown;
  // The tip's square of ±4 only.
  bool InHandles(const platform::Point& p) const override;
};
