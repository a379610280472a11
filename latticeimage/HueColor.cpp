/*
 * Turns a value's place in a range into a colour by sixths of the hue circle.
 */
#include "latticeimage/HueColor.h"

#include <cmath>

std::array<double, 3> HueOfFraction(double x) {
  const double a = x * 360.0;
  if (!std::isfinite(a)) return {0, 0, 0};
  const double s = a == 360.0 ? 0.0 : a / 60.0;
  if (s < 0) return {0, 0, 0};
  // k is the sixth and f the way through it: x = 0.25 gives 90°, s = 1.5 and the colour {0.5, 1,
  // 0}.
  const int k = static_cast<int>(s);
  const double f = s - k;
  switch (k) {
    case 0: return {1, f, 0};
    case 1: return {1 - f, 1, 0};
    case 2: return {0, 1, f};
    case 3: return {0, 1 - f, 1};
    case 4: return {f, 0, 1};
    case 5: return {1, 0, 1 - f};
    default: return {0, 0, 0};
  }
}

std::array<double, 3> HueColor(double min, double max, double value) {
  // Negated so that a NaN limit is refused too.
  if (!(max > min)) return {0, 0, 0};
  return HueOfFraction((value - min) / (max - min));
}
