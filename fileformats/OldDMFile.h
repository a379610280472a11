#pragma once
// Image files of older DigitalMicrograph versions: version 2 (".dm2") and the version-3 files
// read by their markers. The reader does not parse the file's structure: it finds the values it
// needs by byte markers and tag names, checks every position and pixel count against the file,
// and builds one calibrated image. A file whose markers or values are missing or damaged is
// refused (with "Unknown Image Format" for an unknown data type).

#include "image/TImage.h"
#include "platform/TReadOrRefusal.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

// version 2 or 3; `bigEndian` is true for files whose creator is the camera program's (version 3
// files are big-endian too when they hold "Mac%%%%"). A refused file gives no image and the
// refusal, untold.
TReadOrRefusal<std::unique_ptr<TImage>> LoadOldGatanImage(const std::uint8_t* bytes, std::size_t size, int version,
                                                       bool creatorFlag, const std::string& fileName);
// The same from a file; "Failed to open the file" when it cannot be read.
TReadOrRefusal<std::unique_ptr<TImage>> LoadOldGatanFile(const std::filesystem::path& path, int version, bool creatorFlag);
