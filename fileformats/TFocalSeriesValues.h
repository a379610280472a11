#pragma once
// What an image file says of its sampling and focal series.

#include <cstdint>
#include <optional>

struct TFocalSeriesValues {
  std::optional<float> sampling;      // Å per pixel
  std::optional<float> focusStep;     // Å
  std::optional<float> startDefocus;  // Å
  std::optional<std::int16_t> numberOfImages;
};
