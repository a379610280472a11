#pragma once
// Texts that cross to controls, titles, menu items and alerts keep the original limit of 255
// bytes. Text is UTF-8, so the cut falls on a character boundary. Qt-free.

#include <string>
#include <string_view>

namespace platform {

inline constexpr std::size_t kStr255Length = 255;

// The longest prefix of at most `limit` bytes that ends on a UTF-8 character boundary.
std::string CutUtf8(std::string_view text, std::size_t limit);

inline std::string CutToStr255(std::string_view text) { return CutUtf8(text, kStr255Length); }

}  // namespace platform
