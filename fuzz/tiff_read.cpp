// The TIFF reader on bytes held in memory: whatever the bytes, it returns pages whose pixel
// arrays hold width × height values (pairs for complex pages) with a save format and a layout
// each, or no page and the refusal that says why.

#include <cstddef>
#include <cstdint>

#include "fileformats/TiffReader.h"
#include "fuzz/FuzzSupport.h"
#include "image/TImage.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  SilenceMessages();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const TReadOrRefusal<TTiffPages> file = LoadTiff(data, size);
  const TTiffPages& read = file.value;
  FUZZ_CHECK(read.pages.empty() != file.refusal.empty());
  FUZZ_CHECK(read.rewritable.size() == read.pages.size() && read.layouts.size() == read.pages.size());
  for (const auto& page : read.pages) {
    FUZZ_CHECK(page->mData->mWidth > 0 && page->mData->mHeight > 0);
    FUZZ_CHECK(page->mData->mCount == page->mData->mWidth * page->mData->mHeight);
    FUZZ_CHECK(page->mIndexedPalette.size() <= 256);
  }
  return 0;
}
