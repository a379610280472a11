/*
 * Turns a float into short text, as a whole number where it is one and otherwise with fewer
 * decimals as it grows; NaN gives an empty string.
 */
#include "app/ui/EncodeNumber.h"

#include <cmath>
#include <cstdio>

std::string EncodeNumber(float x) {
  if (std::isnan(x)) return {};
  const double value = x;
  const double magnitude = std::fabs(value);
  const double nearest = std::round(value);
  char buffer[64];
  // The 0.5 test keeps 1e-9 from becoming 0, and the upper bound keeps the cast within a 64-bit
  // long.
  if (std::fabs(value - nearest) < 1e-8 && (magnitude >= 0.5 || value == 0.0) &&
      magnitude < 9.2e18) {
    std::snprintf(buffer, sizeof buffer, "%ld", static_cast<long>(nearest));
    return buffer;
  }
  // For example 12.5 gives 12.5000 and 1234.5 gives 1234.50.
  const char* format = magnitude < 1e-4    ? "%e"
                       : magnitude < 1     ? "%f"
                       : magnitude < 100   ? "%.4f"
                       : magnitude < 1e4   ? "%.2f"
                       : magnitude < 1e5   ? "%.1f"
                       : magnitude < 1e6   ? "%.0f"
                                           : "%.4e";
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
  std::snprintf(buffer, sizeof buffer, format, value);
#pragma GCC diagnostic pop
  return buffer;
}
