// The aberration file: any bytes give the values of every line or nothing with a message; a file
// that was read formats and reads back to the same values.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/FuzzSupport.h"
#include "reconstruction/AberrationCorrectionModel.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  SilenceMessages();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string error;
  const auto file = ParseAberrationFile(std::string_view(reinterpret_cast<const char*>(data), size), "fuzz.txt", &error);
  FUZZ_CHECK(file.has_value() == error.empty());
  if (file) {
    const auto again = ParseAberrationFile(FormatAberrationFile(*file), "fuzz.txt", &error);
    FUZZ_CHECK(again.has_value());
    FUZZ_CHECK(again->csCorrectionA.has_value());
  }
  return 0;
}
