// The DigitalMicrograph 4 reader on bytes held in memory: whatever the bytes, it gives an image or
// a stack (and the file's further single images) whose pixel arrays hold width × height values, or
// nothing and the refusal that says why.

#include <cstddef>
#include <cstdint>

#include "fileformats/DMFile.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  SilenceMessages();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  TMemoryByteSource source(data, size);
  const TReadOrRefusal<TDMReadResult> read = LoadDM(source, 4, "fuzz.dm4");
  const TDMReadResult& r = read.value;
  FUZZ_CHECK(r.contents.Empty() != read.refusal.empty());
  if (r.contents.image) {
    FUZZ_CHECK(r.contents.image->mData->mCount ==
               r.contents.image->mData->mWidth * r.contents.image->mData->mHeight);
  }
  // The file's further images come only beside an image or a stack, each whole.
  FUZZ_CHECK(r.contents.others.empty() || r.contents.image || r.contents.stack);
  for (const auto& other : r.contents.others) {
    FUZZ_CHECK(other != nullptr);
    FUZZ_CHECK(other->mData->mCount == other->mData->mWidth * other->mData->mHeight);
  }
  if (r.contents.stack) {
    FUZZ_CHECK(r.contents.stack->ImageCount() > 0);
    FUZZ_CHECK(r.contents.stack->GetImage(0) != nullptr);
  }
  FUZZ_CHECK(source.BytesRead() <= 4 * size + 64);
  return 0;
}
