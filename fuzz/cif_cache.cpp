// Fuzz entry of the parsed-file cache reader: any bytes read as the block records of a cache
// file. Records that read are written again; the text written must read back and, written once
// more, come out the same.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "cif/CifFile.h"

namespace {

std::string CacheFuzzRecordsOf(const std::vector<CifDataBlock>& blocks) {
  char* data = nullptr;
  std::size_t size = 0;
  FILE* f = open_memstream(&data, &size);
  if (!f) return {};
  std::fprintf(f, "%zu\n", blocks.size());
  for (const CifDataBlock& block : blocks) block.PermanentWrite(f);
  std::fclose(f);
  std::string text(data ? data : "", data ? size : 0);
  std::free(data);
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<CifDataBlock> blocks;
  if (!CifFile::ParseCacheRecords(std::string_view(reinterpret_cast<const char*>(data), size),
                                  blocks))
    return 0;
  std::string first = CacheFuzzRecordsOf(blocks);
  std::vector<CifDataBlock> again;
  if (!CifFile::ParseCacheRecords(first, again)) __builtin_trap();
  std::string second = CacheFuzzRecordsOf(again);
  std::vector<CifDataBlock> third;
  if (!CifFile::ParseCacheRecords(second, third) || CacheFuzzRecordsOf(third) != second)
    __builtin_trap();
  return 0;
}
