#pragma once
// A rectangle of four floats. The array statistics take it as fractions of an array: top and
// bottom of its height, left and right of its width, normally between 0 and 1; windows take it in
// object coordinates.

struct FRect {
  float top = 0;
  float left = 0;
  float bottom = 0;
  float right = 0;
  bool operator==(const FRect&) const = default;
};
