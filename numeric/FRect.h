#pragma once
// A rectangle of an image given as fractions: top and bottom of its height, left and right of its
// width, normally between 0 and 1.

struct FRect {
  float top = 0;
  float left = 0;
  float bottom = 0;
  float right = 0;
  bool operator==(const FRect&) const = default;
};
