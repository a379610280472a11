/*
 * Turns a float into display text by testing for not-a-number, then for a whole value, and only
 * then choosing a format by size.
 */
#include "app/EncodeNumber.h"

#include "platform/NumberText.h"

#include <cmath>
#include <cstdio>

bool IsWholeNumber(float x) {
  // Kept in float on purpose: the rounding of |x| + 0.5 decides which large values count.
  const volatile float y = std::fabs(x) + 0.5f;
  // At 8388608 the added 0.5 is lost to rounding, so y equals n, d is 0.5 and the value is not
  // whole.
  const float n = std::trunc(y);
  const float d = std::fabs((y - n) - 0.5f);
  if (n == 0.0f) return d == 0.0f;
  return d < 1e-8f;
}

std::string EncodeNumber(float x) {
  if (std::isnan(x)) return "nan";
  char buffer[64];
  if (IsWholeNumber(x)) {
    // Whole values lie below 2^23 in size, so the cast to long cannot overflow.
    std::snprintf(buffer, sizeof buffer, "%ld", static_cast<long>(std::round(x)));
    return buffer;
  }
  const double value = x;
  const double magnitude = std::fabs(value);
  // The size is judged before rounding, so 99.99999 still takes "%.4f" and prints as "100.0000".
  const char* format = magnitude < 1e-4    ? "%e"
                       : magnitude < 1     ? "%f"
                       : magnitude < 100   ? "%.4f"
                       : magnitude < 1e4   ? "%.2f"
                       : magnitude < 1e5   ? "%.1f"
                       : magnitude < 1e6   ? "%.0f"
                                           : "%.4e";
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
  platform::FormatInto(buffer, sizeof buffer, format, value);
#pragma GCC diagnostic pop
  return buffer;
}

std::string EncodeNumber(float re, float im) { return EncodeNumber(re) + ", " + EncodeNumber(im); }
