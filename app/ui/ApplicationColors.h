#pragma once
// The application colour table that 8-bit images, element colours and layer colours index:
// 194 entries, white at 0, a grey ramp from white (1) to near black (127), 65 fully saturated
// hues (128 to 192) once round the colour circle starting just below red, and black at 193.

#include <array>
#include <cstdint>
#include <vector>

#include "app/ui/Preference.h"
#include "platform/Geometry.h"

inline constexpr int kAppColorTableEntries = 194;
inline constexpr int kLayerColorCount = 5000;

// Colour of structure layer j.
extern std::vector<platform::RGBColor> gLayerColors;

// A fully saturated, full-value colour of the hue (a fraction of the circle in 1/65536 steps).
platform::RGBColor HueToRGB(std::uint16_t hue);

platform::ColorTable MakeApplicationColorTable();

// Layer j takes entry 192 - (8 j mod 64): eight hues from 192 down to 136, repeating.
std::vector<platform::RGBColor> MakeLayerColors(const platform::ColorTable& table);

// The colour of the table entry that an element's colour index names; an index outside the
// table gives black rather than reading past it.
platform::RGBColor ElementColor(const platform::ColorTable& table, int index);
