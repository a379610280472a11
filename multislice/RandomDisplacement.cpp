/*
 * Draws random displacements in two or three dimensions and bins the planar ones into a 512 × 512
 * histogram of their distribution.
 */
#include "multislice/RandomDisplacement.h"

#include <cmath>
#include <numbers>

#include "numeric/RandomNumbers.h"
#include "numeric/TArray.h"

void Create2DGaussianDisplacement(float width, float* x, float* y) {
  // A negative length simply points the opposite way along the angle.
  const double length = double(width) * GuassianRandomNumber();
  const double angle = 2.0 * std::numbers::pi * ran1();
  if (x) *x = static_cast<float>(length * std::cos(angle));
  if (y) *y = static_cast<float>(length * std::sin(angle));
}

std::unique_ptr<TArray> DisplacementDistribution(long draws, std::int32_t seed) {
  auto image = std::make_unique<TArray>(512, 512, kRealArray);
  *image = 0.0f;
  if (seed != 0) SeedRandomNumberGenerator(seed);
  else InitializeRandomNumberGenerator();
  for (long n = 0; n < draws; ++n) {
    float x = 0, y = 0;
    Create2DGaussianDisplacement(1.0f, &x, &y);
    // One unit of displacement is 64 pixels, so x = 1, y = −0.5 counts at column 320, row 224;
    // draws that fall outside the image are dropped.
    const long ix = std::lround(128.0 * x * 0.5), iy = std::lround(128.0 * y * 0.5);
    if (ix >= -256 && ix <= 255 && iy >= -256 && iy <= 255) image->mData[(256 + iy) * 512 + 256 + ix] += 1.0f;
  }
  image->ResetStatistics();
  return image;
}

float CreateRandomValue(float x) { return ran1() * x; }

void Create3DGaussianDisplacement(float sigma, float* x, float* y, float* z) {
  // All three numbers are drawn before the null tests, so a skipped component does not shift the
  // random sequence.
  const float dx = sigma * GuassianRandomNumber();
  const float dy = sigma * GuassianRandomNumber();
  const float dz = sigma * GuassianRandomNumber();
  if (x) *x = dx;
  if (y) *y = dy;
  if (z) *z = dz;
}
