#pragma once
// The angular distribution of an image's intensity: a polar resampling about the middle of the
// image with each radius's background taken off, one histogram of values per radius, and the sum
// of the pixels in each whole-degree direction from the array's first pixel.

#include <memory>
#include <vector>

class TImage;

struct TAngularProjection {
  // Width W/2 (radii) × H (angles −90° … +90° in H steps); flagged as a transform.
  std::unique_ptr<TImage> polar;
  // Width H/8 (bins) × W/2 (one row per radius).
  std::unique_ptr<TImage> histograms;
  // 181 sums, element a + 90 for the direction of a degrees (−90 … +90).
  std::vector<float> sum;
};

// Nothing (empty images, no sums) for an image narrower than 2 or lower than 8 pixels.
TAngularProjection TestAngularProjection(const TImage& image);
