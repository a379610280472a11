#pragma once
// The position line of the canvas's status bar: the mouse in pixels, and in a cross-section its
// place in Å; with the unit-cell tool the offset from the cell's origin, its length and angle.

#include <optional>

#include "builder/CanvasTool.h"
#include <string>

namespace qrvs::builder {

struct TPositionInputs {
  int h = 0, v = 0;  // the mouse [window pixels, v downwards]
  // A cross-section is shown with the real lattice drawn: positions in Å follow.
  bool crossSection = false;
  float scale = 1;               // [Å per pixel]
  int originH = 0, originV = 0;  // the section's origin [pixels]
  int yRes = 0;                  // height of the drawing area [pixels]
  TCanvasTool tool = TCanvasTool::kArrow;
  // The unit-cell tool: 0 nothing defined, 1 the origin, 2 origin and a axis.
  int whatDefined = 0;
  float originX = 0, originY = 0;  // [Å]
  float axisX = 0, axisY = 0;      // end of the a axis [Å]
  int originPixelH = 0, originPixelV = 0;
};

// The line (UTF-8), or nothing when the shown line stays as it is (the unit-cell tool in a
// state it does not describe). An angle is left out where the length it is measured along is
// zero.
std::optional<std::string> PositionLine(const TPositionInputs& in);

}  // namespace qrvs::builder
