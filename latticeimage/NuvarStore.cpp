/*
 * Writes and reads runs of 32-bit integers and doubles as little-endian bytes, whatever the byte
 * order of the machine. The public overloads share two templates, which convert through a block on
 * the stack. A count of zero succeeds without touching the stream.
 */
#include "latticeimage/NuvarStore.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <type_traits>

namespace {

constexpr double kLargestStoredPosition = 1e6;  // [pixels]

// Shifting an unsigned copy of the bit pattern fixes the byte order: the integer 1 becomes 01 00
// 00 00.
template <typename Value>
void ToLittleEndian(Value value, unsigned char* bytes) {
  using Bits = std::conditional_t<sizeof(Value) == 8, std::uint64_t, std::uint32_t>;
  const Bits bits = std::bit_cast<Bits>(value);
  for (std::size_t k = 0; k < sizeof(Value); ++k) bytes[k] = static_cast<unsigned char>(bits >> (8 * k));
}

template <typename Value>
Value FromLittleEndian(const unsigned char* bytes) {
  using Bits = std::conditional_t<sizeof(Value) == 8, std::uint64_t, std::uint32_t>;
  Bits bits = 0;
  // The cast comes before the shift because a double's top byte moves up by 56 bits, more than an
  // int holds.
  for (std::size_t k = 0; k < sizeof(Value); ++k) bits |= static_cast<Bits>(bytes[k]) << (8 * k);
  return std::bit_cast<Value>(bits);
}

// In blocks, so that a long run of values needs no second copy of itself.
template <typename Value>
bool WriteValues(std::FILE* file, const Value* values, std::size_t count) {
  unsigned char block[4096];
  // A block takes 512 doubles or 1024 integers, so 1000 doubles go out as 512 and then 488.
  constexpr std::size_t kPerBlock = sizeof block / sizeof(Value);
  for (std::size_t done = 0; done < count;) {
    const std::size_t n = std::min(kPerBlock, count - done);
    for (std::size_t k = 0; k < n; ++k) ToLittleEndian(values[done + k], block + k * sizeof(Value));
    if (std::fwrite(block, sizeof(Value), n, file) != n) return false;
    done += n;
  }
  return true;
}

// The vector grows only as blocks arrive. On failure it keeps the blocks read before, and values
// from the short block are dropped.
template <typename Value>
bool ReadValues(std::FILE* file, std::size_t count, std::vector<Value>& values) {
  values.clear();
  unsigned char block[4096];
  constexpr std::size_t kPerBlock = sizeof block / sizeof(Value);
  for (std::size_t done = 0; done < count;) {
    const std::size_t n = std::min(kPerBlock, count - done);
    if (std::fread(block, sizeof(Value), n, file) != n) return false;
    for (std::size_t k = 0; k < n; ++k) values.push_back(FromLittleEndian<Value>(block + k * sizeof(Value)));
    done += n;
  }
  return true;
}

}  // namespace

bool IsStoredPosition(double value) { return std::isfinite(value) && std::fabs(value) <= kLargestStoredPosition; }

bool WriteLittleEndian(std::FILE* file, const std::int32_t* values, std::size_t count) {
  return WriteValues(file, values, count);
}

bool WriteLittleEndian(std::FILE* file, const double* values, std::size_t count) {
  return WriteValues(file, values, count);
}

bool ReadLittleEndian(std::FILE* file, std::size_t count, std::vector<std::int32_t>& values) {
  return ReadValues(file, count, values);
}

bool ReadLittleEndian(std::FILE* file, std::size_t count, std::vector<double>& values) {
  return ReadValues(file, count, values);
}
