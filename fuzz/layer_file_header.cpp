// The header of a layer's potential file as a layered simulation reads it: a header it accepts
// has a grid it can allocate and, for the current kind, a usable cell.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "fuzz/FuzzSupport.h"
#include "multislice/TLayerList.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  TWorkFileHeader header;
  WorkFileHeaderKind kind = WorkFileHeaderKind::kNoHeader;
  std::string message;
  const bool usable = ReadLayerHeader(std::span<const std::uint8_t>(data, size), header, kind, message);
  if (usable) {
    FUZZ_CHECK(header.nx >= 2 && header.nx <= 16384 && header.ny >= 2 && header.ny <= 16384);
    FUZZ_CHECK(kind == WorkFileHeaderKind::kCurrentHeader || kind == WorkFileHeaderKind::kOldHeader);
    if (kind == WorkFileHeaderKind::kCurrentHeader)
      FUZZ_CHECK(header.a > 0 && header.b > 0 && std::isfinite(header.a) && header.gMax > 0);
  } else {
    FUZZ_CHECK(!message.empty());
  }
  IsLayerPotentialFileName(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
