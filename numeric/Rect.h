#pragma once
// An integer rectangle of array elements: rows top to bottom − 1, columns left to right − 1.

#include <cstdint>

namespace numeric {

struct Rect {
  int32_t top = 0;
  int32_t left = 0;
  int32_t bottom = 0;
  int32_t right = 0;
};

}  // namespace numeric
