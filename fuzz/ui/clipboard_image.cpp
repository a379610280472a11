// Images another program put on the clipboard: the first byte says whether the rest is decoded
// directly within 64 × 64 pixels or offered on the clipboard as PNG and taken by both of the
// programs' paste readers. An image is refused, or comes within its limits, never larger.

#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/FuzzSupport.h"
#include "fuzz/ui/FuzzApplication.h"
#include "platform/ui/Clipboard.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  StartFuzzApplication();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  if (data[0] % 2 == 0) {
    const platform::TDecodedImage image = platform::DecodeImage(bytes, 64, 64);
    if (image.world) {
      const platform::Rect bounds = image.world->Bounds();
      FUZZ_CHECK(!image.tooLarge && bounds.Width() <= 64 && bounds.Height() <= 64);
      FUZZ_CHECK(image.alpha.size() == std::size_t(bounds.Width()) * std::size_t(bounds.Height()));
    }
    return 0;
  }
  platform::PutClipboardData("image/png", bytes);
  if (const auto world = platform::ClipboardImage()) {
    FUZZ_CHECK(world->Bounds().Width() <= platform::kMaxClipboardImageSide);
    FUZZ_CHECK(world->Bounds().Height() <= platform::kMaxClipboardImageSide);
  }
  const platform::TDecodedImage within = platform::ClipboardImageWithin(64, 64);
  if (within.world) FUZZ_CHECK(within.world->Bounds().Width() <= 64 && within.world->Bounds().Height() <= 64);
  return 0;
}
