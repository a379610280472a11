// PICT pictures read and played into recorded pictures: whatever the bytes, a picture the reader
// takes plays into a world of its frame, and the recording replays onto a port, without touching
// anything outside them. Pictures of more than 2^20 pixels are only read, to keep runs fast.

#include <cstddef>
#include <cstdint>
#include <string>

#include "fileformats/PictFile.h"
#include "picturefiles/ui/PictPicture.h"
#include "fuzz/FuzzSupport.h"
#include "fuzz/ui/FuzzApplication.h"
#include "platform/ui/OffscreenWorld.h"
#include "platform/ui/RecordedPicture.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  StartFuzzApplication();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  TPictPicture picture;
  std::string why;
  if (!ReadPict(data, size, picture, why)) return 0;
  const platform::Rect frame = picture.frame;
  if (std::uint64_t(frame.Width()) * std::uint64_t(frame.Height()) > (std::uint64_t{1} << 20)) return 0;
  const auto recorded = RecordPict(picture);
  FUZZ_CHECK(recorded != nullptr);
  FUZZ_CHECK(recorded->Frame() == frame);
  platform::TOffscreenWorld world(platform::MakeRect(0, 0, 64, 64), 32);
  recorded->Draw(world.Port(), platform::MakeRect(8, 8, 56, 40));
  return 0;
}
