#pragma once
// Length-prefixed strings (a length byte and at most 255 bytes of UTF-8 text, no terminator),
// the form texts take when they cross to titles, menu items and controls, and formatted
// printing into them. Every conversion cuts on a character boundary.

#include <cstdarg>
#include <cstdint>
#include <string>

#include "platform/ui/PlatformWindow.h"

namespace platform {
class TMenu;
}

using Str255 = unsigned char[256];

// The first 255 bytes at most of the text become the string.
void CStringToStr255(const char* text, unsigned char* out);
// The string's bytes and a terminator into a buffer of at least 256 bytes.
void Str255ToCString(const unsigned char* text, char* out);
// The 'STR ' table of that id into the buffer; null (buffer untouched) when there is none.
unsigned char* LoadStr255FromResource(unsigned char* out, short id);

// Formats as snprintf does with room for 254 bytes and keeps what fits; returns the full
// formatted length, which exceeds the kept length when the text was cut.
int psprintf(unsigned char* out, const char* format, ...) __attribute__((format(printf, 2, 3)));
int vpsprintf(unsigned char* out, const char* format, va_list arguments)
    __attribute__((format(printf, 2, 0)));
// The same with a length-prefixed format.
int ppsprintf(unsigned char* out, const unsigned char* format, ...);
int vppsprintf(unsigned char* out, const unsigned char* format, va_list arguments);
// A format from a string list is never read: the result is the empty string and 0.
int psrprintf(unsigned char* out, short id, short index, ...);
int vpsrprintf(unsigned char* out, short id, short index, va_list arguments);

// Texts of windows, menu items and controls, cut to 255 bytes. The get forms write a
// terminated text into a buffer of at least 256 bytes.
void getwtitle(const platform::TPlatformWindow& window, char* out);
void setwtitle(platform::TPlatformWindow& window, const char* text);
void getmenuitemtext(const platform::TMenu& menu, short item, char* out);
void setmenuitemtext(platform::TMenu& menu, short item, const char* text);
void getcontroltitle(const platform::TPlatformWindow& window, platform::ControlId id, char* out);
void setcontroltitle(platform::TPlatformWindow& window, platform::ControlId id, const char* text);
// Adds items to a menu. ';' (or a carriage return) separates items; an item "-" or "(-" is a
// separator line; a leading '(' makes the item disabled.
void appendmenu(platform::TMenu& menu, const char* text);
// The same, inserted after item `after` (0: at the top).
void insertmenuitem(platform::TMenu& menu, const char* text, short after);
