#pragma once
// What the program holds in the float blocks of its arrays (numeric/FloatBlock.h), and a ceiling
// on it: a script may use no more memory than it was given, whatever mix of images, stacks and
// volumes its values hold.

#include <cstdint>

// The bytes held in float blocks now, by the whole program.
std::uint64_t FloatBytesHeld();
// While a ceiling is set (not 0), an allocation that would bring FloatBytesHeld past it throws
// TOutOfMemory and allocates nothing. Returns the ceiling it replaces.
std::uint64_t SetFloatBytesCeiling(std::uint64_t ceiling);
