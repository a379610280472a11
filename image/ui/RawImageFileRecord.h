#pragma once
// How a file of raw pixel values is to be read: what the raw importer knows of the file and what
// the import dialog asks.

#include "image/ImageTypes.h"

#include <cstdint>
#include <string>

struct RawImageFileRecord {
  std::string name;            // the file's name without folder and extension
  std::int32_t fileSize = 0;   // [bytes]
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::int32_t headerOffset = 0;  // bytes before the pixels
  float angle = 90.0f;            // cell angle of the image to make [degrees]
  std::int16_t bytesPerElement = 4;
  ImageDataType dataType = ImageDataType::kFloat32;
  bool swapBytes = false;
  std::uint32_t fileType = 0;  // kind of import, passed through
};

// The last confirmed import of the run; a file of the same size opens with its size and angle.
extern std::int32_t gImportFileWidth;
extern std::int32_t gImportFileHeight;
extern std::int32_t gImportFileSize;
extern float gImportFileAngle;
