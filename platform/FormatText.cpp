#include "platform/FormatText.h"

#include "platform/NumberText.h"

#include <cstdarg>
#include <cstdio>

namespace platform {

std::string FormatText(const char* format, ...) {
  char small[256];
  va_list args;
  va_start(args, format);
  va_list again;
  va_copy(again, args);
  const int length = FormatIntoV(small, sizeof small, format, args);
  va_end(args);
  std::string text;
  if (length < 0) {
    // an encoding error in a %ls argument: nothing sensible can be shown
  } else if (static_cast<std::size_t>(length) < sizeof small) {
    text.assign(small, static_cast<std::size_t>(length));
  } else {
    text.resize(static_cast<std::size_t>(length));
    FormatIntoV(text.data(), text.size() + 1, format, again);
  }
  va_end(again);
  return text;
}

std::string WithoutNegativeZero(std::string text) {
  // A minus, then only zeros, one decimal point and an exponent; at least one zero.
  if (text.size() < 2 || text[0] != '-') return text;
  bool digit = false, point = false;
  std::size_t i = 1;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '0') {
      digit = true;
    } else if (c == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  if (!digit) return text;
  if (i < text.size()) {
    // Only an exponent may follow: e or E, an optional sign, digits.
    if (text[i] != 'e' && text[i] != 'E') return text;
    std::size_t j = i + 1;
    if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
    if (j == text.size()) return text;
    for (; j < text.size(); ++j)
      if (text[j] < '0' || text[j] > '9') return text;
  }
  text.erase(0, 1);
  return text;
}

}  // namespace platform
