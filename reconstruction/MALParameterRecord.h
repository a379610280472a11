#pragma once
// The values a MAL image-series file carries for the restoration of a simulated or recorded focal
// series of square raw images (unsigned 16-bit, "<series>_<suffix><number>.dat").

#include <cstdint>

struct MALParameterRecord {
  std::uint8_t pcFormat = 0;  // 1: rows end in CR LF and the swap attribute is 1; 0: LF and 0
  std::int16_t imageSize = 512;      // width and height [pixels]
  float samplingRate = 0.0061f;      // [nm/pixel]
  float electronEnergy = 300.0f;     // [keV]
  float sphericalAberration = 0.6f;  // [mm]
  float semiConvergenceMrad = 0.2f;      // [mrad]
  float defocusSpread = 3.0f;        // [nm]
  float apertureRadius = 12.5f;      // [1/nm]
  float vibrationAmplitude = 0;      // [nm]
  std::int16_t imageCount = 20;
  float firstDefocus = -230.0f;   // defocus of the first image file [nm]
  float focalIncrement = -2.6f;   // [nm], underfocus negative
  // Number of the first image file used: "<series>_<suffix><number>.dat"; the first defocus is
  // that of number 1, so the first image used lies (number − 1) focal increments from it.
  std::int16_t firstImageNumber = 1;
};
