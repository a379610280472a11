#pragma once
// A line profile on a derived image: end points in the image's pixels (stored left to right) and
// the width across which it averages. Its samples are LineTraceProfile's.

#include <vector>

struct TGLineTrace {
  float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  int width = 1;
  bool selected = false;
  std::vector<float> profile;
};
