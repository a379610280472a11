#pragma once
// How a simulation wants its output images shown: the lookup-table parameters and, unless the
// image chooses its own, the black and white limits. The simulation owns it; images only point
// to it and write back the limits they chose.

#include <cstdint>

struct TDisplaySettings {
  float mContrast = 1.0f;
  float mBrightness = 0.5f;
  std::uint8_t mAutomaticLimits = 1;  // 1: the image surveys its own limits
  float mBlackLimit = 0.5f;
  float mWhiteLimit = 0.5f;
};
