#pragma once
// Commands, window kinds and object types are four-character codes: 'calc' is the 32-bit number
// whose bytes, most significant first, are the characters c, a, l, c.

#include <cstdint>
#include <string>

constexpr std::uint32_t FourCharCode(const char (&text)[5]) {
  return (static_cast<std::uint32_t>(static_cast<unsigned char>(text[0])) << 24) |
         (static_cast<std::uint32_t>(static_cast<unsigned char>(text[1])) << 16) |
         (static_cast<std::uint32_t>(static_cast<unsigned char>(text[2])) << 8) |
         static_cast<std::uint32_t>(static_cast<unsigned char>(text[3]));
}

// The four characters of a code, for messages and logs.
inline std::string FourCharCodeText(std::uint32_t code) {
  return {static_cast<char>(code >> 24), static_cast<char>(code >> 16),
          static_cast<char>(code >> 8), static_cast<char>(code)};
}
