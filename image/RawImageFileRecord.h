#pragma once
// How a file of raw pixel values is to be read: what the raw importer knows of the file and what
// the import dialog asks, and the check that the asked image fits in the file.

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

// Bytes of one value of a type the raw import offers (1 to 10); 0 for any other type.
std::int16_t RawImportElementBytes(ImageDataType type);

// What keeps an import of raw pixels from reading the file.
enum class RawImportFault {
  kNone,
  kWidth,         // below 1
  kHeight,        // below 1
  kHeaderOffset,  // negative
  kDataType,      // not one of the types the import offers
  kFileSize,      // the header and the pixels need more bytes than the file holds
};

struct TRawImportCheck {
  RawImportFault fault = RawImportFault::kNone;
  std::string message;  // what to tell the user; empty when there is no fault
};

// Checks an image of width × height values of the type after headerOffset bytes against a file of
// fileSize bytes, in exact integer arithmetic for any values: when there is no fault, width and
// height are at least 1 and width × height × bytes + headerOffset ≤ fileSize.
TRawImportCheck CheckRawImportSize(std::int64_t width, std::int64_t height, std::int64_t headerOffset,
                                   ImageDataType type, std::int64_t fileSize);
