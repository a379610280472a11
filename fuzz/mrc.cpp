// MRC files through both readers: the bytes become a file that the volume reader and the stack
// reader (in memory and image by image from disk) must read or refuse, with a reason, without
// reading or allocating past what the file holds.

#include "app/UserMessages.h"
#include "fuzz/FuzzSupport.h"
#include "image/TImage.h"
#include "image/TImage3D.h"
#include "image/TImageStack.h"

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::filesystem::path path =
      std::filesystem::temp_directory_path() / ("qrvs_fuzz_mrc_" + std::to_string(::getpid()) + ".mrc");
  static const bool quiet = [] {
    InstallMessageSinks({[](std::string_view) {}, [](std::string_view) {}, {}, {}});
    return true;
  }();
  (void)quiet;
  if (size > (std::size_t{1} << 20)) return 0;
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return 0;
  // An empty input leaves an empty file (fwrite must not see a null pointer).
  const bool written = size == 0 || std::fwrite(data, 1, size, file) == size;
  std::fclose(file);
  if (!written) return 0;
  const auto volume = TImage3D::LoadMRC(path);
  FUZZ_CHECK((volume.value == nullptr) != volume.refusal.empty());
  const auto inMemory = TImageStack::LoadMRC(path);
  FUZZ_CHECK((inMemory.value == nullptr) != inMemory.refusal.empty());
  const auto onDisk = TImageStack::LoadMRC(path, 0);
  FUZZ_CHECK((onDisk.value == nullptr) != onDisk.refusal.empty());
  if (onDisk.value) {
    const std::int32_t count = onDisk.value->ImageCount();
    for (std::int32_t k = count - 1; k >= 0 && k >= count - 3; --k) (void)onDisk.value->GetImage(k);
  }
  std::filesystem::remove(path);
  return 0;
}
