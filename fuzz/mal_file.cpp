// The MAL image-series file: any bytes give a description whose counts and sizes are in range,
// or nothing; a description stored into a record gives it one entry per image.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/FuzzSupport.h"
#include "reconstruction/MALParameterFile.h"
#include "reconstruction/TIERecord.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  SilenceMessages();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto mal = ParseMALParameterText(std::string_view(reinterpret_cast<const char*>(data), size));
  if (mal) {
    FUZZ_CHECK(mal->imageCount >= 1 && mal->imageCount <= 32767);
    FUZZ_CHECK(mal->imageSize >= 1 && mal->headerLength >= 0);
    FUZZ_CHECK(!mal->seriesName.empty());
    TIERecord record;
    StoreMALSeries(*mal, "/tmp/fuzz.mal", record);
    FUZZ_CHECK(record.perImage.size() == static_cast<std::size_t>(mal->imageCount));
  }
  return 0;
}
