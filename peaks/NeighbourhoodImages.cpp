#include "peaks/NeighbourhoodImages.h"

#include "numeric/ParallelBlocks.h"

#include <algorithm>

namespace {

// The rows above and below an edge row are the row itself: taking a pixel twice changes no
// maximum or minimum, so this is the clipped neighbourhood. Rows are done in blocks on all cores;
// each destination row depends on the source only, so the result is the same on any machine.
template <typename Pick>
void Neighbourhood(const float* s, float* d, long w, long h, Pick pick) {
  numeric::ForEachBlock(h, 64, [&](long, long first, long last) {
    for (long y = first; y < last; ++y) {
      const float* up = s + (y > 0 ? y - 1 : y) * w;
      const float* mid = s + y * w;
      const float* down = s + (y < h - 1 ? y + 1 : y) * w;
      float* out = d + y * w;
      // Column extrema of the three rows, then across three columns.
      const auto column = [&](long x) { return pick(pick(up[x], mid[x]), down[x]); };
      float left = column(0), centre = left;
      for (long x = 0; x < w; ++x) {
        const float right = x + 1 < w ? column(x + 1) : centre;
        out[x] = pick(pick(left, centre), right);
        left = centre;
        centre = right;
      }
    }
  });
}

// As function objects, so that each neighbourhood loop is compiled with its comparison inside.
constexpr auto Larger = [](float a, float b) { return b > a ? b : a; };
constexpr auto Smaller = [](float a, float b) { return b < a ? b : a; };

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
