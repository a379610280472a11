#pragma once
// One slice of a column of the maxima model: a short cylinder at (x, y) in voxels of the
// volume, at section z (−1: stacked by its index in the column), standing for a volume value.

#include "platform/Geometry.h"

struct TBigBangSlice {
  float x = 0, y = 0;
  float z = -1;
  float imaginary = 0;
  float value = 0;
  float radius = 0;  // in the volume's length unit; 0 or less is not drawn
  platform::RGBColor color{0, 0, 0};
};
