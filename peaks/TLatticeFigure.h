#pragma once
// What a lattice draws, in the window's drawing coordinates: its grid lines and handle vectors
// as coloured strokes, and the centres of its green handles.

#include "platform/Geometry.h"

#include <vector>

struct TLatticeFigure {
  struct TStroke {
    platform::Point from, to;
    platform::RGBColor colour;
  };
  std::vector<TStroke> strokes;         // grid lines, then the handle vectors with their barbs
  std::vector<platform::Point> handles;  // centres of the 6 × 6 green squares
};
