// The focus-values file of the reconstruction area: any bytes give at most the asked number of
// finite-or-not values and never read past the text.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/FuzzSupport.h"
#include "reconstruction/ReconstructionArea.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  FUZZ_CHECK(ReadFocusValues(text, 16).size() <= 16);
  FUZZ_CHECK(ReadFocusValues(text, 0).empty());
  return 0;
}
