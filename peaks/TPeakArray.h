#pragma once
// Peak positions for the lattice fits: x and y [image pixels] and each peak's value, its weight
// in the weighted fits.

#include <vector>

struct TPeakArray {
  std::vector<float> x, y, value;
  long Count() const { return static_cast<long>(x.size()); }
  void Add(float px, float py, float v = 1) {
    x.push_back(px);
    y.push_back(py);
    value.push_back(v);
  }
};
