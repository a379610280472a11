// Comparing a picture read back from a vector file with the pixels it was drawn from. A reader
// draws each line and outline as wide as its pen and smooths its edges: a one-pixel line that
// runs between two rows of pixels tints both in part, where the window sets the nearer one whole.
// Smoothing mixes only colours the window shows within a pixel (and the paper's, where two edges
// meet), and spreads a line's ink over at most three pixels across it (a one-pixel line is at
// most √2 pixels high in a column, or wide in a row), so the fullest of them keeps at least a
// third of it. What departs from that is drawn out of place, in another colour, or not at all.
// (A shape's smoothed edge also lets through what lies beneath it, which the window may no longer
// show: compare drawings whose shapes cover others only in colours that stay within a pixel.)
#pragma once

#include <algorithm>
#include <array>
#include <cstdlib>

#include "platform/ui/Port.h"

namespace qrvs::test_support {

struct TSmoothingDepartures {
  // Pixels read back with a channel outside the range the window shows within one pixel of them,
  // the paper included.
  long outOfPlace = 0;
  // The window's pixels with no pixel read back within one pixel of them that keeps a third of
  // their ink (their departure from the paper, channel by channel).
  long missing = 0;
};

// Compares the width × height area of `window` from windowOrigin with that of `read` from
// readOrigin; both were drawn on `paper`.
inline TSmoothingDepartures DeparturesBeyondSmoothing(const platform::TPort& window, platform::Point windowOrigin,
                                                      const platform::TPort& read, platform::Point readOrigin,
                                                      int width, int height, platform::RGBColor paper) {
  const auto channels = [](platform::RGBColor c) { return std::array<int, 3>{c.red, c.green, c.blue}; };
  const std::array<int, 3> base = channels(paper);
  TSmoothingDepartures found;
  for (int v = 0; v < height; ++v)
    for (int h = 0; h < width; ++h) {
      const std::array<int, 3> w = channels(window.GetPixel({windowOrigin.h + h, windowOrigin.v + v}));
      const std::array<int, 3> r = channels(read.GetPixel({readOrigin.h + h, readOrigin.v + v}));
      std::array<int, 3> low = base, high = base, kept{0, 0, 0};
      for (int dv = -1; dv <= 1; ++dv)
        for (int dh = -1; dh <= 1; ++dh) {
          if (h + dh < 0 || v + dv < 0 || h + dh >= width || v + dv >= height) continue;
          const std::array<int, 3> wn = channels(window.GetPixel({windowOrigin.h + h + dh, windowOrigin.v + v + dv}));
          const std::array<int, 3> rn = channels(read.GetPixel({readOrigin.h + h + dh, readOrigin.v + v + dv}));
          for (int c = 0; c < 3; ++c) {
            low[c] = std::min(low[c], wn[c]);
            high[c] = std::max(high[c], wn[c]);
            // The share of this pixel's ink that the neighbour keeps, in thirds.
            const int ink = w[c] - base[c], keeps = rn[c] - base[c];
            if (ink != 0 && (keeps > 0) == (ink > 0)) kept[c] = std::max(kept[c], 3 * std::abs(keeps));
          }
        }
      bool outside = false, lost = false;
      for (int c = 0; c < 3; ++c) {
        outside = outside || r[c] < low[c] || r[c] > high[c];
        lost = lost || kept[c] < std::abs(w[c] - base[c]);
      }
      found.outOfPlace += outside ? 1 : 0;
      found.missing += lost ? 1 : 0;
    }
  return found;
}

}  // namespace qrvs::test_support
