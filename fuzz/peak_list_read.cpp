// The text peak-list reader: three columns and one row per whole triple, or nothing.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fileformats/PeakListFile.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  SilenceMessages();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto peaks = ReadPeakList(std::string_view(reinterpret_cast<const char*>(data), size), "fuzz.txt");
  if (peaks) {
    FUZZ_CHECK(peaks->mData->mWidth == 3);
    FUZZ_CHECK(static_cast<std::size_t>(peaks->mData->mHeight) <= size / 6 + 1);
  }
  return 0;
}
