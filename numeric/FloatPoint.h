#pragma once
// A point (or a displacement) of two 32-bit floats, x to the right and y downwards in image
// pixels, or graph coordinates on a graph.

struct FloatPoint {
  float x = 0;
  float y = 0;
  bool operator==(const FloatPoint&) const = default;
};
