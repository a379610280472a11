#pragma once
// How much memory the system can still give the program, for computations that decide between
// keeping large intermediate results in memory and reading them again as they go.

#include <cstdint>

// Bytes available to new allocations now (the kernel's estimate of memory available without
// swapping); 0 when it cannot be read.
std::uint64_t AvailableMemoryBytes();
