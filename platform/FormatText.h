#pragma once
// printf-style formatting into a std::string, with the format checked by the compiler against the
// arguments. The whole result is returned, however long. Numbers take a decimal point whatever
// the process locale (NumberText.h). Qt-free.

#include <string>

namespace platform {

std::string FormatText(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The text of a number as a field or label shows it, without the sign of a zero: "-0", "-0.00"
// and "-0.000e+00" (a value that rounds to zero, or a negative zero) read as zero; any other text
// is returned as it is.
std::string WithoutNegativeZero(std::string text);

}  // namespace platform
