// The raw-import size check: width × height values of a pixel type after a header, against the
// file's size. The input gives the numbers (width, height and header length as 64-bit values,
// the type as a 32-bit one, the file size as a 64-bit one; missing bytes read as zero). Whatever
// they are, an accepted import reads only bytes that the file holds, and a refusal says why.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "fuzz/FuzzSupport.h"
#include "image/RawImageFileRecord.h"

namespace {

__extension__ typedef unsigned __int128 Wide;

template <typename T>
T Take(const std::uint8_t*& data, std::size_t& size) {
  T value{};
  const std::size_t n = size < sizeof(T) ? size : sizeof(T);
  if (n > 0) std::memcpy(&value, data, n);
  data += n;
  size -= n;
  return value;
}

// An accepted import fits: computed without any chance of overflow.
void CheckAccepted(std::int64_t width, std::int64_t height, std::int64_t offset,
                   ImageDataType type, std::int64_t fileSize) {
  FUZZ_CHECK(width >= 1 && height >= 1 && offset >= 0);
  const auto bytes = static_cast<Wide>(RawImportElementBytes(type));
  FUZZ_CHECK(bytes > 0);
  const Wide pixels =
      static_cast<Wide>(width) * static_cast<Wide>(height);
  FUZZ_CHECK(pixels <= static_cast<Wide>(INT64_MAX));  // fits, so no wrap below
  FUZZ_CHECK(fileSize >= 0);
  FUZZ_CHECK(pixels * bytes + static_cast<Wide>(offset) <=
             static_cast<Wide>(fileSize));
}

void Check(std::int64_t width, std::int64_t height, std::int64_t offset, ImageDataType type,
           std::int64_t fileSize) {
  const TRawImportCheck check = CheckRawImportSize(width, height, offset, type, fileSize);
  if (check.fault == RawImportFault::kNone) {
    FUZZ_CHECK(check.message.empty());
    CheckAccepted(width, height, offset, type, fileSize);
  } else {
    FUZZ_CHECK(!check.message.empty());
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  SilenceMessages();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto width = Take<std::int64_t>(data, size);
  const auto height = Take<std::int64_t>(data, size);
  const auto offset = Take<std::int64_t>(data, size);
  const auto type = static_cast<ImageDataType>(Take<std::int32_t>(data, size));
  const auto fileSize = Take<std::int64_t>(data, size);
  Check(width, height, offset, type, fileSize);
  return 0;
}
