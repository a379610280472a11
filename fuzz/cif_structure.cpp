// The CIF structure reader on arbitrary bytes, against the bundled dictionaries read once: a
// crystal or a refusal, never a crash.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "crystal/CifStructureReader.h"
#include "crystal/TCrystal.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  (void)argc;
  (void)argv;
  TCifDictionaries::Bundled();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  TCifDictionaries* dictionaries = TCifDictionaries::Bundled();
  if (dictionaries == nullptr) return 0;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  ReadCifText(text, "fuzz.cif", *dictionaries);
  return 0;
}
