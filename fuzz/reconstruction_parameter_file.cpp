// The reconstruction parameter file, in both layouts: any bytes are read in full into the record
// or leave it as it was; a read record has counts in range and one entry per image.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/FuzzSupport.h"
#include "reconstruction/ReconstructionParameterFile.h"
#include "reconstruction/TIERecord.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  SilenceMessages();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  for (const bool older : {false, true}) {
    TIERecord record;
    if (older ? ReadOlderReconstructionParameterText(text, record) : ReadReconstructionParameterText(text, record)) {
      FUZZ_CHECK(record.numberOfImagesToUse >= 1 && record.numberOfImagesToUse <= record.numberOfImages);
      FUZZ_CHECK(record.perImage.size() == static_cast<std::size_t>(record.numberOfImages));
    } else {
      FUZZ_CHECK(record.numberOfImages == 10 && !record.arraysAllocated());
    }
  }
  return 0;
}
