// Fuzz entry of the CIF reader and writer: any bytes, read as a CIF file from memory (no
// include is followed, no file is opened), then written as CIF text and read back.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "cif/CifFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  CifFile file;
  file.ReadBuffer(std::string_view(reinterpret_cast<const char*>(data), size), "fuzz.cif", nullptr, 1);
  // A second text read against the first block exercises the dictionary paths and the
  // repeated-name checks.
  if (file.CountDataBlocks() > 0)
    file.ReadBuffer(std::string_view(reinterpret_cast<const char*>(data), size), "again.cif",
                    file.GetDataBlockName(0)->Text(), 1);
  // Whatever was read is written again, and the writing read back.
  std::string written;
  for (CifDataBlock& block : file.dataBlocks) block.WriteDataBlock(written, nullptr, nullptr);
  CifFile again;
  again.ReadBuffer(written, "written.cif", nullptr, 0);
  return 0;
}
