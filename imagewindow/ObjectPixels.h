#pragma once
// What the image window's objects share: rounding of object coordinates to pixels, the hit test
// of a point against a rectangle (edges included), and the messages the window sends its
// followers.

#include "numeric/Rounding.h"
#include "platform/Geometry.h"

#include <cstdint>

inline std::int32_t NearPixel(float x) { return static_cast<std::int32_t>(numeric::near(x)); }
inline std::int32_t TruncPixel(float x) { return static_cast<std::int32_t>(x); }

inline bool PointWithin(float x, float y, const platform::Rect& r) {
  return x >= static_cast<float>(r.left) && x <= static_cast<float>(r.right) &&
         y >= static_cast<float>(r.top) && y <= static_cast<float>(r.bottom);
}

// A selection on the image changed; a live power spectrum follows the image.
inline constexpr long kSelectionChanged = static_cast<long>(platform::FourChar("chsl"));
inline constexpr long kLiveSpectrum = static_cast<long>(platform::FourChar("Lfft"));
