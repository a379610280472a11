#pragma once
// Decoding helpers for the tests of the bundled tables: the binary tables are big-endian, as the
// original's resources were.

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/Resources.h"

namespace tables_test {

inline std::int16_t ReadInt16(const std::vector<std::uint8_t>& b, std::size_t at) {
  return static_cast<std::int16_t>((b.at(at) << 8) | b.at(at + 1));
}

inline std::int32_t ReadInt32(const std::vector<std::uint8_t>& b, std::size_t at) {
  return static_cast<std::int32_t>((std::uint32_t{b.at(at)} << 24) | (std::uint32_t{b.at(at + 1)} << 16) |
                                   (std::uint32_t{b.at(at + 2)} << 8) | std::uint32_t{b.at(at + 3)});
}

inline float ReadFloat(const std::vector<std::uint8_t>& b, std::size_t at) {
  return std::bit_cast<float>(static_cast<std::uint32_t>(ReadInt32(b, at)));
}

// A NUL-terminated text inside a fixed field.
inline std::string ReadCString(const std::vector<std::uint8_t>& b, std::size_t at, std::size_t size) {
  std::string s;
  for (std::size_t i = at; i < at + size && b.at(i) != 0; ++i) s += static_cast<char>(b[i]);
  return s;
}

inline std::vector<std::uint8_t> LoadResource(const std::string& type, int id) {
  auto bytes = platform::GetResource(type, id);
  EXPECT_TRUE(bytes) << "missing resource " << type << " " << id;
  return bytes ? *bytes : std::vector<std::uint8_t>();
}

}  // namespace tables_test
