/*
 * Converts Finder information and a resource fork to the bytes of a companion file and back, and
 * works out that companion's path. Encode writes a 26-byte header, a table of 12-byte entries and
 * then the data the table points to. Decode checks the header, walks the table and takes the two
 * kinds of entry it knows. Numbers pass through Put and Get, which fix the byte order whatever the
 * machine.
 */
#include "platform/AppleDouble.h"

#include "platform/FileReplace.h"

namespace platform {

namespace {

constexpr std::uint32_t kMagic = 0x00051607, kVersion = 0x00020000;
constexpr std::uint32_t kResourceForkEntry = 2, kFinderInfoEntry = 9;
constexpr std::size_t kFinderInfoSize = 32;

// Highest byte first: the value 0x0102 in 2 bytes is appended as 01 02.
void Put(std::vector<std::uint8_t>& out, std::uint32_t v, int bytes) {
  for (int k = bytes - 1; k >= 0; --k) out.push_back(static_cast<std::uint8_t>(v >> (8 * k)));
}

// Does not check the range; the caller must know that all the bytes are there.
std::uint32_t Get(std::span<const std::uint8_t> b, std::size_t at, int bytes) {
  std::uint32_t v = 0;
  for (int k = 0; k < bytes; ++k) v = (v << 8) | b[at + static_cast<std::size_t>(k)];
  return v;
}

}  // namespace

std::vector<std::uint8_t> AppleDouble::Encode() const {
  const std::uint32_t entries = (hasFinderInfo ? 1u : 0u) + (hasResourceFork ? 1u : 0u);
  std::vector<std::uint8_t> out;
  Put(out, kMagic, 4);
  Put(out, kVersion, 4);
  // These 16 bytes put the entry count at offset 24, where Decode reads it.
  out.insert(out.end(), 16, 0);
  Put(out, entries, 2);
  // Data starts after the table: with both entries the Finder information lies at 50 and the fork
  // at 82; a fork alone lies at 38.
  std::uint32_t offset = 26 + 12 * entries;
  if (hasFinderInfo) {
    Put(out, kFinderInfoEntry, 4), Put(out, offset, 4), Put(out, kFinderInfoSize, 4);
    offset += kFinderInfoSize;
  }
  if (hasResourceFork)
    Put(out, kResourceForkEntry, 4), Put(out, offset, 4), Put(out, static_cast<std::uint32_t>(resourceFork.size()), 4);
  // The data must follow in the order in which the offsets were given out above.
  if (hasFinderInfo) {
    Put(out, fileType, 4);
    Put(out, creator, 4);
    out.insert(out.end(), kFinderInfoSize - 8, 0);
  }
  if (hasResourceFork) out.insert(out.end(), resourceFork.begin(), resourceFork.end());
  return out;
}

std::optional<AppleDouble> AppleDouble::Decode(std::span<const std::uint8_t> bytes, std::string* why) {
  auto refuse = [why](const char* text) -> std::optional<AppleDouble> {
    if (why) *why = text;
    return std::nullopt;
  };
  if (bytes.size() < 26 || Get(bytes, 0, 4) != kMagic) return refuse("the file is no AppleDouble companion");
  if (Get(bytes, 4, 4) != kVersion) return refuse("the AppleDouble companion is not of version 2");
  const std::size_t count = Get(bytes, 24, 2);
  if (bytes.size() - 26 < 12 * count) return refuse("the AppleDouble companion's entry list is cut short");
  AppleDouble result;
  for (std::size_t k = 0; k < count; ++k) {
    const std::size_t at = 26 + 12 * k;
    const std::uint32_t id = Get(bytes, at, 4);
    const std::size_t offset = Get(bytes, at + 4, 4), length = Get(bytes, at + 8, 4);
    // Testing the offset first keeps the subtraction from wrapping, and no sum is formed that
    // could overflow.
    if (offset > bytes.size() || length > bytes.size() - offset)
      return refuse("an entry of the AppleDouble companion lies outside it");
    // Entries with other ids are passed over; when an id is repeated, the last one wins.
    if (id == kFinderInfoEntry) {
      if (length < 8) return refuse("the AppleDouble companion's Finder information is cut short");
      result.hasFinderInfo = true;
      result.fileType = Get(bytes, offset, 4);
      result.creator = Get(bytes, offset + 4, 4);
    } else if (id == kResourceForkEntry) {
      result.hasResourceFork = true;
      result.resourceFork.assign(bytes.begin() + static_cast<std::ptrdiff_t>(offset),
                                 bytes.begin() + static_cast<std::ptrdiff_t>(offset + length));
    }
  }
  return result;
}

std::filesystem::path AppleDoubleCompanion(const std::filesystem::path& file) {
  // The companion describes the file a link leads to, and stays beside it.
  const std::filesystem::path target = FinalTarget(file);
  return target.parent_path() / ("._" + target.filename().string());
}

}  // namespace platform
