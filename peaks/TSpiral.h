#pragma once
// The order in which a peak's pixels are gathered for a fit: outwards from the centre cell of a
// square of side `size`, so that the first pixels of a peak are its brightest. Entry k is the
// cell (xOffsets[k], yOffsets[k]); the drivers add it to the peak's pixel minus size/2.

#include <cstdint>
#include <vector>

class TSpiral {
public:
  // mode 1: the one-dimensional order (centre, then one more to the left and one more to the
  // right in turn), no row offsets. Any other mode: an Archimedean spiral over the cells of
  // rows and columns 1 … size − 1, each cell taken once, until count cells are found or the
  // walk of 10·count steps ends. The walk can find fewer cells than asked (sizes 4 to 6 and from
  // 59 up); Count() says how many entries there are.
  TSpiral(int size, int count, int mode);

  long Count() const { return static_cast<long>(xOffsets.size()); }
  bool IsOneDimensional() const { return yOffsets.empty(); }

  std::vector<std::int32_t> xOffsets;
  std::vector<std::int32_t> yOffsets;  // empty for the one-dimensional order
};
