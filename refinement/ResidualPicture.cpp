/*
 * Paints a residual image as colour indices, passing its values through ResidualColourIndex:
 * straight across at 90°, otherwise as a sheared parallelogram. An empty, dataless or complex
 * image gives an empty picture.
 */
#include "refinement/ResidualPicture.h"

#include "image/ImageTargetRect.h"
#include "image/TImage.h"
#include "numeric/Rounding.h"
#include "numeric/TArray.h"
#include "refinement/ResidualColourIndex.h"

#include <cmath>
#include <numbers>

TResidualPicture MakeResidualPicture(const TImage& residual, double displayGamma) {
  TResidualPicture picture;
  const long W = residual.mWidth, H = residual.mHeight;
  if (W <= 0 || H <= 0 || residual.mData == nullptr || residual.mData->mIsComplex) return picture;
  ShownImageSize(W, H, displayGamma, picture.width, picture.height);
  picture.pixels.assign(std::size_t(picture.width * picture.height), 0);
  const float* values = residual.Pixels();
  if (displayGamma == 90) {
    for (long y = 0; y < H; ++y)
      for (long x = 0; x < W; ++x) picture.pixels[std::size_t(y * W + x)] = ResidualColourIndex(values[y * W + x]);
    return picture;
  }
  // An angle of 120° is folded to 60°, which keeps the cosine, and with it the column offset, from
  // going negative.
  const double g = (displayGamma > 90 ? 180 - displayGamma : displayGamma) * std::numbers::pi / 180;
  for (long i = 0; i < H; ++i) {
    // With H = 100 and an image angle of 90° or more, source row 0 gets j = 99.
    const long j = residual.mGamma >= 90 ? H - 1 - i : i;
    const long row = numeric::near(float(double(j) * std::sin(g)));
    const long column = numeric::near(float(double(j) * std::cos(g)));
    if (row < 0 || row >= picture.height) continue;
    for (long x = 0; x < W && column + x < picture.width; ++x)
      picture.pixels[std::size_t(row * picture.width + column + x)] = ResidualColourIndex(values[i * W + x]);
  }
  return picture;
}
