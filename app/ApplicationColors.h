#pragma once
// The application colour table that 8-bit images, element colours and layer colours index:
// 194 entries, white at 0, a grey ramp from white (1) to near black (127), 65 fully saturated
// hues (128 to 192) once round the colour circle starting just below red, and black at 193.

#include <array>
#include <cstdint>
#include <vector>

struct TRGBColor {
  std::uint16_t mRed = 0;
  std::uint16_t mGreen = 0;
  std::uint16_t mBlue = 0;
  bool operator==(const TRGBColor&) const = default;
};

inline constexpr int kAppColorTableEntries = 194;
inline constexpr int kElementCount = 92;
inline constexpr int kLayerColorCount = 5000;

struct TColorSpec {
  std::int16_t mValue = 0;
  TRGBColor mColor;
};

struct TColorTable {
  std::uint32_t mSeed = 0;
  // Kept as stored in a big-endian colour-table resource: the bytes of 0xC000 swapped.
  std::uint16_t mFlags = 0;
  std::vector<TColorSpec> mEntries;
};

// A fully saturated, full-value colour of the hue (a fraction of the circle in 1/65536 steps).
TRGBColor HueToRGB(std::uint16_t hue);

TColorTable MakeApplicationColorTable(std::uint32_t seed);

// Layer j takes entry 192 - (8 j mod 64): eight hues from 192 down to 136, repeating.
std::vector<TRGBColor> MakeLayerColors(const TColorTable& table);

// The colour of each element from its index into the table; an index outside the table gives
// black rather than reading past it.
std::array<TRGBColor, kElementCount> ElementColors(
    const TColorTable& table, const std::array<std::int16_t, kElementCount>& indices);
