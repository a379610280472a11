// The XYZ reader on arbitrary bytes: a crystal or a refusal, never a crash.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "crystal/StructureFileReaders.h"
#include "crystal/TCrystal.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  ReadStructureText(text, TStructureFormat::kXYZ, "fuzz");
  return 0;
}
