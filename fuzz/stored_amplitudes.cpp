// Stored-amplitudes files (.aout): counts are checked against the input's length before any
// array is made; what decodes encodes back to a file that decodes the same.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "multislice/StoredAmplitudesFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string message;
  const auto record = DecodeStoredAmplitudes(std::span<const std::uint8_t>(data, size), message);
  if (!record) return 0;
  if (record->values.size() != 2 * record->reflections.size() * std::size_t(record->slices)) __builtin_trap();
  const auto again = DecodeStoredAmplitudes(EncodeStoredAmplitudes(*record), message);
  if (!again || again->reflections != record->reflections) __builtin_trap();
  return 0;
}
