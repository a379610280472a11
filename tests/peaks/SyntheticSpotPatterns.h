#pragma once
// Synthetic diffraction patterns for the spot-search tests: Gaussian spots (σ 1.5 pixels) of p4mm
// heights (functions of h² + k²) at the points of a square reciprocal cell of 22 pixels turned by
// 10°, on the background 10 + 0.02·x with uniform noise of ±0.5 from a fixed generator.

#include <cmath>
#include <cstdint>

#include "numeric/TArray.h"

namespace spotfixture {

constexpr long kMotifImageSide = 256;
constexpr float kMotifOrigin[2] = {128.4f, 127.7f};
constexpr float kMotifU[2] = {21.665770f, 3.8202880f}, kMotifV[2] = {-3.8202880f, 21.665770f};
constexpr float kSpotSigma = 1.5f;

inline float MotifSpotHeight(int h, int k) { return 150 * std::exp(-0.04f * float(h * h + k * k)) + 30; }

inline void AddGaussianSpot(TArray& image, float cx, float cy, float height) {
  for (long y = long(cy) - 8; y <= long(cy) + 8; ++y)
    for (long x = long(cx) - 8; x <= long(cx) + 8; ++x)
      if (x >= 0 && y >= 0 && x < image.mWidth && y < image.mHeight)
        image.mData[y * image.mWidth + x] +=
            height * std::exp(-((x - cx) * (x - cx) + (y - cy) * (y - cy)) / (2 * kSpotSigma * kSpotSigma));
}

inline TArray MotifSpotImage() {
  TArray image(kMotifImageSide, kMotifImageSide);
  std::uint32_t state = 2024;
  for (long i = 0; i < image.mCount; ++i) {
    state = state * 1664525u + 1013904223u;
    image.mData[i] = 10 + 0.02f * float(i % kMotifImageSide) + (float(state >> 8) / float(1 << 24) - 0.5f);
  }
  for (int h = -9; h <= 9; ++h)
    for (int k = -9; k <= 9; ++k)
      AddGaussianSpot(image, kMotifOrigin[0] + h * kMotifU[0] + k * kMotifV[0],
                      kMotifOrigin[1] + h * kMotifU[1] + k * kMotifV[1], MotifSpotHeight(h, k));
  return image;
}

}  // namespace spotfixture
