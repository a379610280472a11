#pragma once
// printf-style formatting into a std::string, with the format checked by the compiler against the
// arguments. The whole result is returned, however long. Qt-free.

#include <string>

namespace platform {

std::string FormatText(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace platform
