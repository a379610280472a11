#pragma once
// A line drawn with the ruler tool: the same line, reported as "Ruler=…" in the Info window.

#include "imagewindow/TLine.h"

class TRuler : public TLine {
public:
  // Drawn by the user from `start` (object coordinates), as TLine's drag constructor.
  TRuler(const platform::Point& start, TWindow* window, platform::RGBColor color,
         const platform::Rect* bounds);

  std::string GetObjectInfoText() const override;
};
