#pragma once
// The options of the Display palette's focal-series output: square images of imageSize pixels at
// `sampling` nm per pixel, raw 16-bit files in PC (little-endian) or Mac (big-endian) byte order,
// and the MAL parameter file written after them. seriesName is the base name of the series
// (without ".mal" or ".dat"); firstImageNumber the number in the name of a single image file;
// severalImages says that more than one image is written.

#include <cstdint>
#include <string>

struct MalOptionsRecord {
  bool pcByteOrder = true;
  std::int16_t imageSize = 1024;  // 256, 512 or 1024
  float sampling = 0.02f;         // [nm/pixel]
  bool writeParameterFile = true;
  std::int16_t firstImageNumber = 1;
  std::string seriesName;
  bool severalImages = false;
};

// The options the palette's focal-series output last used.
extern MalOptionsRecord gMalOptionsRecord;
