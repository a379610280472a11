/*
 * Formats into a fixed stack buffer and hands the text to Report; a negative formatter result is
 * returned without logging anything.
 */
#include "latticeimage/NuvarReport.h"

#include "app/UserMessages.h"
#include "platform/NumberText.h"

#include <cstdarg>
#include <cstdio>
#include <string_view>

int NuvarReport(const char* format, ...) {
  char text[256];
  va_list args;
  va_start(args, format);
  const int length = platform::FormatIntoV(text, sizeof text, format, args);
  va_end(args);
  if (length < 0) return length;
  Report(std::string_view(text));
  return length;
}
