#pragma once
// A point in object coordinates (pixels of an image, points of a plot), horizontal first.

struct FPoint {
  float h = 0;
  float v = 0;
  bool operator==(const FPoint&) const = default;
};

// A rectangle in object coordinates.
struct FRect {
  float top = 0;
  float left = 0;
  float bottom = 0;
  float right = 0;
  bool operator==(const FRect&) const = default;
};
