#pragma once
// Text in the original program's 8-bit character set (Mac OS Roman), which its files may hold,
// as UTF-8. Bytes below 0x80 are ASCII. Qt-free.

#include <string>
#include <string_view>

namespace platform {

// Appends the UTF-8 form of one byte of that character set.
void AppendMacRomanByte(std::string& out, unsigned char byte);
// Every byte read that way.
std::string MacRomanToUtf8(std::string_view bytes);

}  // namespace platform
