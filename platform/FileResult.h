#pragma once
// Result codes of the file operations, with the values that stored records and the callers'
// tests of them expect (0 success, negative codes for the failures). Qt-free.

#include <cstdint>
#include <system_error>

namespace platform {

enum class FileResult : std::int16_t {
  kNoError = 0,
  kBadName = -37,       // missing, empty or over-long name or path
  kFileNotFound = -43,  // the item does not exist (or lies outside the places a path may name)
  kFileBusy = -47,      // the file is open elsewhere or cannot be replaced now
  kParamError = -50,    // a required argument was missing
  kOutOfMemory = -108,
};

constexpr std::int16_t ToCode(FileResult result) { return static_cast<std::int16_t>(result); }

// The result for an operating-system error: not found, busy, bad name, out of memory; any other
// failure (a refused permission among them) counts as a parameter error.
FileResult FileResultFromError(const std::error_code& error);

}  // namespace platform
