#pragma once
// Parsing of hexadecimal and octal text, and the codec between atom-label suffixes ("12", "2+")
// and the 16-bit tags stored with atoms: one character c is c, two are c1 × 256 + c2 (unsigned
// bytes).

#include <cstdint>

// Value of hexadecimal text up to the first space or the end; lower-case letters in text are
// changed to upper case in place, characters other than 0-9 and A-F are skipped. Wraps in 32 bits.
int32_t atox(char* text);
// Value of the leading octal digits; no sign, no prefix.
int32_t atoo(const char* text);

unsigned short TagToNum(const char* text);
// Writes the tag's one or two characters and a NUL (3 bytes at most).
void NumToTag(char* text, unsigned short tag);
// Splits a label into its element part (the leading run of characters 'A' to 'z') and the tag of
// the one or two characters after it (0 when nothing follows). element must hold 256 bytes.
void DecodeAtomName(const char* label, char* element, unsigned short* tag);
// element followed by the tag's characters when tag is not 0.
void EncodeAtomName(char* name, const char* element, unsigned short tag);
