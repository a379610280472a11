/*
 * Converts short texts to numbers and atom labels to an element plus a 16-bit tag, and back.
 * DecodeAtomName cuts the label and packs its suffix with TagToNum; EncodeAtomName appends it
 * again through NumToTag.
 */
#include "numeric/TextCodes.h"

#include <algorithm>
#include <cstring>

int32_t atox(char* text) {
  // Unsigned arithmetic makes overflow wrap; "FFFFFFFF" comes back as -1.
  uint32_t value = 0;
  for (char* p = text; *p != '\0' && *p != ' '; ++p) {
    if (*p >= 'a' && *p <= 'z') *p = static_cast<char>(*p - 'a' + 'A');
    if (*p >= '0' && *p <= '9')
      value = value * 16 + static_cast<uint32_t>(*p - '0');
    else if (*p >= 'A' && *p <= 'F')
      value = value * 16 + static_cast<uint32_t>(*p - 'A' + 10);
  }
  return static_cast<int32_t>(value);
}

int32_t atoo(const char* text) {
  uint32_t value = 0;
  for (const char* p = text; *p >= '0' && *p <= '7'; ++p)
    value = value * 8 + static_cast<uint32_t>(*p - '0');
  return static_cast<int32_t>(value);
}

unsigned short TagToNum(const char* text) {
  // Unsigned bytes keep characters above 127 from turning negative in the sum.
  const auto* t = reinterpret_cast<const unsigned char*>(text);
  if (t[0] == 0) return 0;
  if (t[1] == 0) return t[0];
  return static_cast<unsigned short>(t[0] * 256 + t[1]);
}

void NumToTag(char* text, unsigned short tag) {
  if (tag < 256) {
    text[0] = static_cast<char>(tag);
    text[1] = '\0';
  } else {
    // The high byte is the first character: 12594 = 49 × 256 + 50 gives "12".
    text[0] = static_cast<char>(tag >> 8);
    text[1] = static_cast<char>(tag & 0xff);
    text[2] = '\0';
  }
}

void DecodeAtomName(const char* label, char* element, unsigned short* tag) {
  // The cap of 255 leaves room for the NUL in a 256-byte element.
  const std::size_t length = strnlen(label, 255);
  std::size_t n = 0;
  while (n < length && static_cast<unsigned char>(label[n]) >= 65 &&
         static_cast<unsigned char>(label[n]) <= 122)
    ++n;
  std::memcpy(element, label, n);
  element[n] = '\0';
  // Zero filling terminates the suffix: "Fe2+" leaves "2+", tag 50 × 256 + 43 = 12843.
  char rest[3] = {};
  std::memcpy(rest, label + n, std::min<std::size_t>(length - n, 2));
  *tag = TagToNum(rest);
}

void EncodeAtomName(char* name, const char* element, unsigned short tag) {
  // name needs room for element plus three bytes and must not overlap it.
  std::strcpy(name, element);
  if (tag != 0) NumToTag(name + std::strlen(name), tag);
}
