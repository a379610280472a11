/*
 * Turns one normal and one uniform draw into a displacement in polar form; a null x or y is
 * skipped.
 */
#include "simulation/RandomDisplacement.h"

#include <cmath>
#include <numbers>

#include "numeric/RandomNumbers.h"

void Create2DGaussianDisplacement(float width, float* x, float* y) {
  const double length = double(width) * GuassianRandomNumber();
  const double angle = 2.0 * std::numbers::pi * ran1();
  if (x) *x = static_cast<float>(length * std::cos(angle));
  if (y) *y = static_cast<float>(length * std::sin(angle));
}
