// Picture files and pictures from other programs: SVG documents read into recorded pictures. A
// document is refused (with a reason) or gives a picture of a size within the drawing
// coordinates, which replays into a port without touching anything outside it.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/FuzzSupport.h"
#include "fuzz/ui/FuzzApplication.h"
#include "platform/ui/OffscreenWorld.h"
#include "platform/ui/PictureFile.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  StartFuzzApplication();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::string error;
  const auto picture = platform::PictureFromSvg(bytes, &error);
  if (!picture) {
    FUZZ_CHECK(!error.empty());
    return 0;
  }
  const platform::Rect frame = picture->Frame();
  FUZZ_CHECK(frame.left == 0 && frame.top == 0);
  FUZZ_CHECK(frame.right >= 1 && frame.right <= platform::kMaxPictureSide);
  FUZZ_CHECK(frame.bottom >= 1 && frame.bottom <= platform::kMaxPictureSide);
  platform::TOffscreenWorld world(platform::MakeRect(0, 0, 32, 32), 32);
  picture->Draw(world.Port(), platform::MakeRect(4, 4, 28, 28));
  return 0;
}
