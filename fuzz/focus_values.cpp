// The focus-values file of the reconstruction area: any bytes give at most the asked number of
// finite values, or a refusal, and never read past the text.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/FuzzSupport.h"
#include "reconstruction/ReconstructionArea.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (const auto values = ReadFocusValues(text, 16)) {
    FUZZ_CHECK(values->size() <= 16);
    for (const float v : *values) FUZZ_CHECK(std::isfinite(v));
  }
  const auto none = ReadFocusValues(text, 0);
  FUZZ_CHECK(none && none->empty());
  return 0;
}
