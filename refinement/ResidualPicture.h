#pragma once
// The colour-coded picture of a residual image (indices of the application colour table, see
// ResidualColourIndex): row by row at a right angle; for an oblique cell (display angle γ) every
// row shifted right by its distance along the second axis, near(j cos γ'), and placed at height
// near(j sin γ'), on white (index 0), with j counted from the bottom when the image's own angle
// is 90° or more.

#include <cstdint>
#include <vector>

class TImage;

struct TResidualPicture {
  long width = 0, height = 0;
  std::vector<std::uint8_t> pixels;  // width × height indices, row by row
};

TResidualPicture MakeResidualPicture(const TImage& residual, double displayGamma);
