// The atom data file reader ("CovalentRadii.txt": a symbol, a radius and three colour fractions a
// line). Every entry it keeps has a terminated symbol of at most 7 characters, a finite radius,
// and comes from a line of its own; the element lookups then work on whatever was loaded.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "crystal/ElementData.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  SilenceMessages();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  ClearAtomDataList();
  LoadAtomData(text);

  const long lines = static_cast<long>(std::count(text.begin(), text.end(), '\n') +
                                       std::count(text.begin(), text.end(), '\r')) + 1;
  FUZZ_CHECK(gAtomDataList.GetCount() <= lines);
  for (long k = 0; k < gAtomDataList.GetCount(); ++k) {
    const AtomDataRec* rec = gAtomDataList.GetEntry(k);
    FUZZ_CHECK(rec != nullptr);
    FUZZ_CHECK(std::memchr(rec->symbol, 0, sizeof rec->symbol) != nullptr);
    FUZZ_CHECK(rec->symbol[0] != '\0');
    FUZZ_CHECK(std::isfinite(rec->radius));
    // Every entry is found by its own symbol (the first one of that symbol answers).
    FUZZ_CHECK(std::isfinite(atomicRadius(rec->symbol)));
  }
  for (int z = 0; z <= kNumElements + 1; ++z) FUZZ_CHECK(std::isfinite(atomicRadius(z)));
  FUZZ_CHECK(atomicRadius(static_cast<const char*>(nullptr)) == 1.0f);
  ClearAtomDataList();
  return 0;
}
