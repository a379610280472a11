#pragma once
// The parameters of an image series that the reconstruction dialogs start from. The
// DigitalMicrograph readers leave in them what a file says of its sampling and focal series.

#include <cstdint>

struct TIERecord {
  float sampling = 0.2f;         // Å per pixel
  float startDefocus = -2400.0f; // Å
  float focusStep = 20.0f;       // Å
  std::int16_t numberOfImages = 10;
};

extern TIERecord gTIERecord;
