#pragma once
// Colour palettes of images: a block of up to 256 colours with its count (the indexed palette a
// TIFF file brings), and the ready-made display palettes of 128 colours.

#include "platform/Geometry.h"

#include <array>
#include <cstdint>

class TImage;

struct TPalette {
  TPalette() = default;
  // Copies the count and, when it is 1 to 256, that many colours.
  explicit TPalette(const TPalette* other);
  // Count n; copies n colours when n is 1 to 256.
  TPalette(const platform::RGBColor* colors, short n);

  std::array<platform::RGBColor, 256> mColors{};
  std::int16_t mCount = 0;
};

// HSV to RGB with hue, saturation and value as fractions of 65535 (hexcone model, Smith,
// "Color gamut transform pairs", SIGGRAPH 1978).
platform::RGBColor HSV2RGB(std::uint16_t hue, std::uint16_t saturation, std::uint16_t value);

// The colour table an image makes for itself on its first palette: 194 entries, white at 0, a
// grey ramp from white (1) to black (128), 64 fully saturated hues (129 to 192), black at 193.
platform::ColorTable MakeImageColorTable();

// The ready-made palettes: 128 colours, colour 0 shown at the white limit, 127 at the black.
void SetGrayScalePalette(TImage* image);
void SetBlackBodyPalette(TImage* image);
void SetRainbowPalette(TImage* image);
// The first 128 colours of the application's colour table.
void SetRGBColor(TImage* image);
void SetIndexedPalette(TImage* image);
void InvertPalette(TImage* image);
