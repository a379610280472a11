// Fuzz entry of the CIF reader: any bytes, read as a CIF file from memory (no include is
// followed, no file is opened).

#include <cstddef>
#include <cstdint>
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
  return 0;
}
