#pragma once
// Numbers in text with a decimal point, whatever the process locale. Files, the clipboard's text,
// scripts and fields all write and read "1.20"; a desktop language that writes "1,20" must not
// change a byte of them, and a library caller need not set the locale first. Each function is its
// C library namesake run in the C locale (for this thread, for the call only), so it takes and
// gives exactly what that did: leading blanks, a sign, "inf", "nan" and hexadecimal included.
// Qt-free.

#include <cstdarg>
#include <cstddef>
#include <cstdio>

namespace platform {

// strtof and strtod.
float ReadFloat(const char* text, char** end);
double ReadDouble(const char* text, char** end);
// sscanf.
int ScanText(const char* text, const char* format, ...) __attribute__((format(scanf, 2, 3)));
// snprintf, vsnprintf and fprintf.
int FormatInto(char* buffer, std::size_t size, const char* format, ...) __attribute__((format(printf, 3, 4)));
int FormatIntoV(char* buffer, std::size_t size, const char* format, va_list args) __attribute__((format(printf, 3, 0)));
int PrintToFile(std::FILE* file, const char* format, ...) __attribute__((format(printf, 2, 3)));

}  // namespace platform
