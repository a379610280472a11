// The reader of the structure part of .at files on arbitrary bytes: a crystal or a refusal,
// never a crash.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "crystal/StructureFileReaders.h"
#include "crystal/TCrystal.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  ReadStructureText(text, TStructureFormat::kStructureFile, "fuzz");
  return 0;
}
