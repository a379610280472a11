// The raw reader on bytes held in memory: the first 16 bytes give width, height (16 bits each),
// header offset (32 bits), type (8 bits) and swap flag (8 bits); the rest is the file. An image
// it returns has the asked size; a layout the bytes cannot hold is refused with a reason.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "fileformats/RawData.h"
#include "fuzz/FuzzSupport.h"
#include "image/TImage.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  SilenceMessages();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 16) return 0;
  std::uint16_t width, height;
  std::uint32_t offset;
  std::memcpy(&width, data, 2);
  std::memcpy(&height, data + 2, 2);
  std::memcpy(&offset, data + 4, 4);
  const auto type = static_cast<ImageDataType>(data[8] % 13);
  const bool swap = (data[9] & 1) != 0;
  const auto read = LoadRawImage(data + 16, size - 16, width, height, type, offset, swap);
  FUZZ_CHECK((read.value == nullptr) != read.refusal.empty());
  if (const auto& image = read.value) {
    FUZZ_CHECK(image->mData->mWidth == width && image->mData->mHeight == height);
    FUZZ_CHECK(static_cast<std::uint64_t>(offset) +
                   static_cast<std::uint64_t>(width) * height * BytesPerPixel(type) <=
               size - 16);
  }
  return 0;
}
