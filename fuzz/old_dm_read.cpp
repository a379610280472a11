// The old DigitalMicrograph reader (versions 2 and 3, chosen by the first byte) on bytes held in
// memory: one image whose pixels lie inside the bytes, or none and the refusal that says why.

#include <cstddef>
#include <cstdint>

#include "fileformats/OldDMFile.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  SilenceMessages();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const int version = (data[0] & 1) != 0 ? 2 : 3;
  const bool creator = (data[0] & 2) != 0;
  const auto read = LoadOldGatanImage(data, size, version, creator, "fuzz.dm");
  FUZZ_CHECK((read.value == nullptr) != read.refusal.empty());
  if (const auto& image = read.value) {
    FUZZ_CHECK(image->mData->mWidth > 0 && image->mData->mHeight > 0);
    FUZZ_CHECK(static_cast<std::size_t>(image->mData->mCount) <= size);
  }
  return 0;
}
