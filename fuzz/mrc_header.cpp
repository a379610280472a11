// MRC header decoding: any bytes, taken as the start of a file of the input's length (and of a
// longer one), must be refused or decode to a header whose data lie inside that file; decoded
// data are then converted as a reader would.

#include "image/TMRCFileHeader.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  for (const std::uint64_t length : {static_cast<std::uint64_t>(size), static_cast<std::uint64_t>(size) * 3 + 7}) {
    TMRCFileHeader header;
    std::string error;
    if (!header.Decode(bytes, length, "fuzz.mrc", &error)) continue;
    if (header.DataOffset() + header.DataBytes() > length) __builtin_trap();
    (void)header.Label(0);
    (void)header.STEMWavelength();
    (void)header.XScale();
    (void)header.Encode();
    if (length != size) continue;
    // Convert the first section that the input holds.
    const std::size_t elements = static_cast<std::size_t>(header.nx) * static_cast<std::size_t>(header.ny);
    if (elements > (std::size_t{1} << 22)) continue;
    std::vector<float> out(elements * (header.IsComplex() ? 2 : 1));
    ConvertMRCValues(data + header.DataOffset(), header.mode, elements, header.needsSwap, out.data());
  }
  return 0;
}
