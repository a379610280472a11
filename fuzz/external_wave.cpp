// External incident waves: any bytes, as a work file or bare data, fill a wave of a fixed size or
// are refused, never read past the input.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "multislice/WorkFileHeader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  TWorkFileHeader current;
  current.zone[0] = 1, current.zone[1] = 1, current.nx = 4, current.ny = 2, current.complex = true;
  std::vector<float> wave(16);
  for (bool ignoreZone : {false, true}) {
    std::string message;
    const bool ok = ReadExternalWave(std::span<const std::uint8_t>(data, size), current, ignoreZone, wave, message);
    if (ok && size < wave.size() * sizeof(float)) __builtin_trap();
  }
  return 0;
}
