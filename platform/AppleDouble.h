#pragma once
// The companion file "._name" that keeps a file's Finder information and resource fork beside
// it on file systems without forks: an AppleDouble header (magic 0x00051607, version 2), then the
// entries. Written with entry 9 (Finder information, 32 bytes) and entry 2 (the resource fork).
// Qt-free.

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/Geometry.h"

namespace platform {

struct AppleDouble {
  FourCharCode fileType = 0, creator = 0;  // from the Finder information; 0 without it
  bool hasFinderInfo = false;
  bool hasResourceFork = false;
  std::vector<std::uint8_t> resourceFork;

  std::vector<std::uint8_t> Encode() const;
  // Nothing, with *why set, when the bytes are no AppleDouble file of version 2 or an entry lies
  // outside them.
  static std::optional<AppleDouble> Decode(std::span<const std::uint8_t> bytes, std::string* why = nullptr);
};

// "._name" in the folder of the file (of the file a link leads to).
std::filesystem::path AppleDoubleCompanion(const std::filesystem::path& file);

}  // namespace platform
