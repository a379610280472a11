// The document's XYZ reader on arbitrary bytes: a P1 record in a box around the atoms, or one
// message and a refusal; never a crash.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "FuzzSupport.h"
#include "specimen/TQuorvalisDataRec.h"
#include "document/TQuorvalisDataObject.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  SilenceMessages();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  TQuorvalisDataRec record;
  if (ReadFromXYZText(text, record)) {
    FUZZ_CHECK(!CheckStructureRecord(record.mStructure));
    for (const TAtom& a : record.mStructure.atoms)
      FUZZ_CHECK(a.x > 0 && a.x < 1 && a.y > 0 && a.y < 1 && a.z > 0 && a.z < 1);
  }
  return 0;
}
