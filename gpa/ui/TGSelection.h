#pragma once
// The reference area drawn on a phase image, in the image's pixels (right and bottom exclusive).

#include "numeric/Rect.h"

struct TGSelection {
  numeric::Rect rect;
  bool selected = true;
};
