#pragma once
// The reflection bars of the one-dimensional CTF plot: for each distinct length of the
// reflections normal to the specimen's zone, up to the plot's range, the modulus of the structure
// factor relative to that of the unscattered beam, F(g)/F(000), computed over the specimen's
// cell with the reflection's indices taken into that cell.

#include <vector>

class TSpecimen;

struct TReflectionBar {
  float g = 0;       // [1/Å]
  float height = 0;  // F(g)/F(000)
  int h = 0, k = 0, l = 0;  // the first reflection of that length, in the crystal's indices
};

// The bars of the reflections shorter than gMax, one per length, without the (000) beam. Empty
// when the specimen has no crystal to list reflections from or F(000) is 0 (no atoms): there is
// nothing to scale the bars by.
std::vector<TReflectionBar> ComputeReflectionBars(const TSpecimen& specimen, float gMax);
