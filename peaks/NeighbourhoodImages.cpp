#include "peaks/NeighbourhoodImages.h"

#include <algorithm>
#include <functional>

namespace {

template <typename Pick>
void Neighbourhood(const float* s, float* d, long w, long h, Pick pick) {
  for (long y = 0; y < h; ++y) {
    const long y0 = std::max(0L, y - 1), y1 = std::min(h - 1, y + 1);
    for (long x = 0; x < w; ++x) {
      const long x0 = std::max(0L, x - 1), x1 = std::min(w - 1, x + 1);
      float v = s[y * w + x];
      for (long yy = y0; yy <= y1; ++yy)
        for (long xx = x0; xx <= x1; ++xx) v = pick(v, s[yy * w + xx]);
      d[y * w + x] = v;
    }
  }
}

float Larger(float a, float b) { return b > a ? b : a; }
float Smaller(float a, float b) { return b < a ? b : a; }

}  // namespace

void CreateMaxOfImage(const float* source, float* destination, long width, long height) {
  Neighbourhood(source, destination, width, height, Larger);
}

void CreateMinOfImage(const float* source, float* destination, long width, long height) {
  Neighbourhood(source, destination, width, height, Smaller);
}

void CreateMaxOf1DImage(const float* source, float* destination, long count) {
  Neighbourhood(source, destination, count, 1, Larger);
}

void CreateMinOf1DImage(const float* source, float* destination, long count) {
  Neighbourhood(source, destination, count, 1, Smaller);
}

void CreateCrossImage(const float* source, const float* candidates, float* destination, long width, long height,
                      float maxMarker, float minMarker, bool maxima) {
  std::copy(source, source + width * height, destination);
  const float marker = maxima ? maxMarker : minMarker;
  for (long y = 0; y < height; ++y)
    for (long x = 0; x < width; ++x) {
      if (candidates[y * width + x] == 0) continue;
      if (height == 1) {
        destination[x] = marker;
        continue;
      }
      for (long d = 1; d <= 2; ++d) {
        if (x - d >= 0) destination[y * width + x - d] = marker;
        if (x + d < width) destination[y * width + x + d] = marker;
        if (y - d >= 0) destination[(y - d) * width + x] = marker;
        if (y + d < height) destination[(y + d) * width + x] = marker;
      }
    }
}
