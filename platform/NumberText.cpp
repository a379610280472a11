#include "platform/NumberText.h"

#include <clocale>
#include <cstdlib>
#include <locale.h>

namespace platform {

namespace {

// Puts the C locale in force on this thread while it lives, then what was there before (the
// process's own locale, usually).
class TCLocaleScope {
public:
  TCLocaleScope() : mBefore(uselocale(CLocale())) {}
  ~TCLocaleScope() {
    if (mBefore != nullptr) uselocale(mBefore);
  }
  TCLocaleScope(const TCLocaleScope&) = delete;
  TCLocaleScope& operator=(const TCLocaleScope&) = delete;

private:
  static locale_t CLocale() {
    // Made once and kept for the life of the process. Should it fail (no memory), uselocale(0)
    // changes nothing and the call runs in the process locale.
    static const locale_t c = newlocale(LC_ALL_MASK, "C", nullptr);
    return c;
  }
  locale_t mBefore;
};

}  // namespace

float ReadFloat(const char* text, char** end) {
  const TCLocaleScope c;
  return std::strtof(text, end);
}

double ReadDouble(const char* text, char** end) {
  const TCLocaleScope c;
  return std::strtod(text, end);
}

int ScanText(const char* text, const char* format, ...) {
  const TCLocaleScope c;
  va_list args;
  va_start(args, format);
  const int n = std::vsscanf(text, format, args);
  va_end(args);
  return n;
}

int FormatInto(char* buffer, std::size_t size, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const int n = FormatIntoV(buffer, size, format, args);
  va_end(args);
  return n;
}

int FormatIntoV(char* buffer, std::size_t size, const char* format, va_list args) {
  const TCLocaleScope c;
  return std::vsnprintf(buffer, size, format, args);
}

int PrintToFile(std::FILE* file, const char* format, ...) {
  const TCLocaleScope c;
  va_list args;
  va_start(args, format);
  const int n = std::vfprintf(file, format, args);
  va_end(args);
  return n;
}

}  // namespace platform
