#pragma once
// An atom of the crystal model: element, fractional position, thermal and occupancy parameters,
// drawing radius and colour, and the marks structure refinement puts on it. A plain value.

#include <cstdint>

#include "platform/Geometry.h"

struct TAtom {
  // Points into chemsymb (the entry of atomicNumber); never a copy of the text, because atoms are
  // judged to be of the same element by comparing these pointers.
  const char* symbol;
  // One or two characters appended to the symbol when the atom is named (high byte first); 0 none.
  std::int16_t labelSuffix = 0;
  std::int16_t atomicNumber = 29;
  // Type number 1..n given by TCrystal::SetAtomTypes.
  std::int16_t type = 1;
  float x = 0, y = 0, z = 0;  // fractional coordinates
  float debyeWaller = 0.5f;   // isotropic B [Å²]
  float occupancy = 1.0f;
  float radius;  // drawing radius [Å]
  platform::RGBColor color{65535, 65535, 65535};
  std::int32_t refineState = 0;   // 1: selected for structure refinement
  std::int32_t refineGroup = -1;  // refinement group, -1 for none
  std::uint8_t refineFlags = 0;   // parameters to refine: 1 x, 2 y, 4 z, 8 debyeWaller, 16 occupancy

  // A copper atom at the origin with copper's current drawing radius.
  TAtom();
  // Points symbol to the chemsymb entry of Z; false (atom unchanged) when Z is not 1..98.
  bool SetElement(int Z);
};

// An atom as placed on the screen by the crystal views.
struct SAtom : TAtom {
  std::int32_t atomIndex = 0;  // index of the generated atom shown
  // Pixel position from the lower-left corner of the view rectangle, screenV upwards.
  std::int16_t screenH = 0, screenV = 0;
  // Depth along the viewing direction; screen atoms are drawn in ascending order, farthest first.
  std::int16_t screenDepth = 0;
  float viewX = 0, viewY = 0, viewZ = 0;
  std::int16_t pixelRadius = 0;
  std::int32_t screenRefineState = 0;
  std::int32_t screenRefineGroup = -1;
};
