// The document's reader of whole .at files (structure and every simulation parameter) on
// arbitrary bytes: a record that can make a crystal, or one message and a refusal; never a crash.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "FuzzSupport.h"
#include "specimen/TQuorvalisDataRec.h"
#include "document/StructureFile.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  SilenceMessages();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  TQuorvalisDataRec record;
  if (ReadStructureFileText(text, record)) {
    FUZZ_CHECK(!CheckStructureRecord(record.mStructure));
    FUZZ_CHECK(record.mLensIntensity >= kMinLensIntensity && record.mLensIntensity <= kMaxLensIntensity);
    FUZZ_CHECK(record.mSlicesPerCell >= 1);
    FUZZ_CHECK(record.mStoredH.size() == record.mStoredK.size() && record.mStoredK.size() == record.mStoredL.size());
  }
  return 0;
}
