// Comparing a picture read back from a vector file with the pixels it was drawn from: lines and
// ovals written as vector elements come back with smoothed edges, which move a pixel's colour
// towards its neighbours' but never outside them.
#pragma once

#include <algorithm>
#include <array>

#include "platform/ui/Port.h"

namespace qrvs::test_support {

// Whether colour c lies, channel by channel, within the range of the colours of the 3 × 3 pixels
// of `around` at (h, v) (inside width × height from origin), give or take `slack` of 255.
inline bool WithinNeighbourColours(const platform::TPort& around, platform::Point origin, int width, int height,
                                   platform::RGBColor c, int h, int v, int slack) {
  std::array<int, 3> low{65535, 65535, 65535}, high{0, 0, 0};
  for (int dv = -1; dv <= 1; ++dv)
    for (int dh = -1; dh <= 1; ++dh) {
      if (h + dh < 0 || v + dv < 0 || h + dh >= width || v + dv >= height) continue;
      const platform::RGBColor n = around.GetPixel({origin.h + h + dh, origin.v + v + dv});
      const std::array<int, 3> channels{n.red, n.green, n.blue};
      for (int k = 0; k < 3; ++k) {
        low[k] = std::min(low[k], channels[k]);
        high[k] = std::max(high[k], channels[k]);
      }
    }
  const std::array<int, 3> channels{c.red, c.green, c.blue};
  for (int k = 0; k < 3; ++k)
    if (channels[k] < low[k] - slack * 257 || channels[k] > high[k] + slack * 257) return false;
  return true;
}

// The pixels of a width × height area, from aOrigin in a and from bOrigin in b, where either
// picture's colour lies outside the colours the other has around it: what differs beyond the
// smoothing of vector edges.
inline long PixelsUnlikeBeyondSmoothedEdges(const platform::TPort& a, platform::Point aOrigin, const platform::TPort& b,
                                            platform::Point bOrigin, int width, int height, int slack = 48) {
  long differing = 0;
  for (int v = 0; v < height; ++v)
    for (int h = 0; h < width; ++h) {
      const platform::RGBColor pa = a.GetPixel({aOrigin.h + h, aOrigin.v + v});
      const platform::RGBColor pb = b.GetPixel({bOrigin.h + h, bOrigin.v + v});
      differing += !WithinNeighbourColours(b, bOrigin, width, height, pa, h, v, slack) ||
                           !WithinNeighbourColours(a, aOrigin, width, height, pb, h, v, slack)
                       ? 1
                       : 0;
    }
  return differing;
}

}  // namespace qrvs::test_support
