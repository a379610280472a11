#pragma once
// The rubber-band rectangle of one area of the reconstruction-area window, in the area's colour:
// while a drag changes it, the window is told its rectangle (so the size fields follow the mouse).

#include <functional>

#include "app/ui/CSelection.h"

class TCSelection : public CSelection {
public:
  // An empty selection whose drags are clipped to `clip`.
  TCSelection(TWindow* window, const platform::Rect& clip, platform::RGBColor colour,
              std::function<void(const platform::Rect&)> onChange);
  // A selection with the rectangle.
  TCSelection(const platform::Rect& rect, TWindow* window, platform::RGBColor colour,
              std::function<void(const platform::Rect&)> onChange);
  void WriteInfo() override;

  platform::RGBColor colour;

private:
  std::function<void(const platform::Rect&)> mOnChange;
};
