#include "latticeimage/NuvarReport.h"

#include "app/UserMessages.h"

#include <cstdarg>
#include <cstdio>
#include <string_view>

int NuvarReport(const char* format, ...) {
  char text[256];
  va_list args;
  va_start(args, format);
  const int length = std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  if (length < 0) return length;
  Report(std::string_view(text));
  return length;
}
