// The SER series reader on bytes held in memory: an image, a stack of images of one size, or
// nothing and the refusal that says why.

#include <cstddef>
#include <cstdint>

#include "fileformats/SerFile.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  SilenceMessages();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  TMemoryByteSource source(data, size);
  const TReadOrRefusal<TImageFileContents> read = LoadSER(source, "fuzz.ser");
  const TImageFileContents& c = read.value;
  FUZZ_CHECK(c.Empty() != read.refusal.empty());
  if (c.image) FUZZ_CHECK(c.image->mData->mCount == c.image->mData->mWidth * c.image->mData->mHeight);
  if (c.stack) FUZZ_CHECK(c.stack->ImageCount() > 1);
  return 0;
}
