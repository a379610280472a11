#pragma once
// Helpers the fuzz targets share: a check that stops the run where a property of a reader fails
// (only ever used in the targets, never in library code), and message sinks that keep whatever
// a reader says from reaching a window.

#include <string_view>

#include "app/UserMessages.h"

// Stops the fuzzer (or the replay) at once when a property of the reader does not hold.
#define FUZZ_CHECK(condition)      \
  do {                             \
    if (!(condition)) __builtin_trap(); \
  } while (false)

// Messages, the status line and the log go nowhere; event polling does nothing.
inline void SilenceMessages() {
  InstallMessageSinks({[](std::string_view) {}, [](std::string_view) {}, [](std::string_view) {},
                       [] {}});
}
