#pragma once
// A point in object coordinates (pixels of an image, points of a plot), horizontal first, and
// FRect, the rectangle of four floats that windows use in object coordinates.

#include "numeric/FRect.h"

struct FPoint {
  float h = 0;
  float v = 0;
  bool operator==(const FPoint&) const = default;
};

