#pragma once
// A resource fork in the classic layout: a 16-byte header (offsets and lengths of the data and
// the map), the resource data (each a 4-byte length and the bytes), and the map with its type
// list, reference lists and name list. All numbers big-endian. Qt-free.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/Geometry.h"

namespace platform {

struct TResourceEntry {
  FourCharCode type = 0;
  std::int16_t id = 0;
  std::string name;  // at most 255 bytes; empty for none
  std::uint8_t attributes = 0;
  std::vector<std::uint8_t> data;
};

class ResourceMap {
public:
  // Adds the resource, replacing one of the same type and id.
  void Add(TResourceEntry entry);
  const TResourceEntry* Find(FourCharCode type, std::int16_t id) const;
  const std::vector<TResourceEntry>& Entries() const { return mEntries; }

  // The layout's fields hold a resource's data offset in 24 bits (the data before the last
  // resource's length take at most kMaxDataOffset bytes), and the offsets of the reference and
  // name lists and of each name in 16 bits (type list, references and names each within 64 KiB).
  static constexpr std::uint32_t kMaxDataOffset = 0xFFFFFF;
  static constexpr std::uint32_t kMaxMapOffset = 0xFFFF;

  // The fork's bytes: resources grouped by type in the order the types were first added, each
  // type's in the order added. Nothing, with *why set, when the resources do not fit the
  // layout's fields.
  std::optional<std::vector<std::uint8_t>> Encode(std::string* why = nullptr) const;
  // The resources of a fork; nothing, with *why set, when any offset, count or length points
  // outside the bytes, the fork is not in this layout, or it lists more than maxResources (or
  // more references than its map holds, as reference lists shared between types make).
  static std::optional<ResourceMap> Decode(std::span<const std::uint8_t> bytes, std::string* why = nullptr,
                                           std::size_t maxResources = SIZE_MAX);

private:
  std::vector<TResourceEntry> mEntries;
};

}  // namespace platform
