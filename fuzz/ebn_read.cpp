// The EBN reader on bytes held in memory: an image it returns holds exactly the pixels that the
// header's sizes name, read from within the bytes; anything else is refused with a reason.

#include <cstddef>
#include <cstdint>

#include "fileformats/RawData.h"
#include "fuzz/FuzzSupport.h"
#include "image/TImage.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  SilenceMessages();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto read = LoadEBNImage(data, size);
  FUZZ_CHECK((read.value == nullptr) != read.refusal.empty());
  if (const auto& image = read.value) {
    FUZZ_CHECK(size >= 14);
    const long w = image->mData->mWidth, h = image->mData->mHeight;
    FUZZ_CHECK(w >= 1 && w <= 0xFFFF && h >= 1 && h <= 0xFFFF);
    const std::uint64_t offset = data[10] | (data[11] << 8) | (data[12] << 16) |
                                 (static_cast<std::uint64_t>(data[13]) << 24);
    FUZZ_CHECK(offset + static_cast<std::uint64_t>(w) * static_cast<std::uint64_t>(h) * 2 <= size);
  }
  return 0;
}
