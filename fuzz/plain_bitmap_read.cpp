// The plain one-bit bitmaps of the bundle (the image calculator's glyphs): any bytes give either
// a bitmap whose pixel count matches its size, or a refusal with a reason.

#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/FuzzSupport.h"
#include "image/PlainBitmap.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  SilenceMessages();
  std::string error;
  const auto bitmap = ReadPlainBitmap(data, size, &error);
  if (bitmap) {
    FUZZ_CHECK(bitmap->width >= 1 && bitmap->height >= 1);
    FUZZ_CHECK(bitmap->ink.size() == static_cast<std::size_t>(bitmap->width) * static_cast<std::size_t>(bitmap->height));
    for (const std::uint8_t v : bitmap->ink) FUZZ_CHECK(v <= 1);
  } else {
    FUZZ_CHECK(!error.empty());
  }
  return 0;
}
