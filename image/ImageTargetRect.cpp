/*
 * Computes the bounding size of a sheared image and fits a given size into a rectangle.
 */
#include "image/ImageTargetRect.h"

#include "numeric/Rounding.h"

#include <algorithm>
#include <cmath>
#include <numbers>

void ShownImageSize(long width, long height, double gamma, long& w, long& h) {
  w = width, h = height;
  if (gamma == 90) return;
  const double g = (gamma > 90 ? 180 - gamma : gamma) * std::numbers::pi / 180;
  // For example 100 × 100 at 120° uses 60° and gives 150 × 87.
  w = numeric::near(static_cast<float>(double(width) + double(height) * std::cos(g)));
  h = numeric::near(static_cast<float>(double(height) * std::sin(g)));
}

platform::Rect ImageTargetRect(long w, long h, const platform::Rect& dest, bool keepAspect, float aspect,
                               bool singleRowFills) {
  if (keepAspect) h = static_cast<long>(double(h) * aspect);
  if (singleRowFills && h == 1) return dest;
  // Also catches a height that the aspect factor truncated to 0, which would be a divisor below.
  if (w <= 0 || h <= 0) return dest;
  // The smaller ratio keeps both sides inside: 200 × 100 in a 100 × 100 rectangle gives 100 × 50,
  // 25 from the top.
  const double s = std::min(double(dest.Width()) / double(w), double(dest.Height()) / double(h));
  const int width = static_cast<int>(double(w) * s), height = static_cast<int>(double(h) * s);
  const int left = (dest.left + dest.right - width) / 2, top = (dest.top + dest.bottom - height) / 2;
  return platform::MakeRect(left, top, left + width, top + height);
}
