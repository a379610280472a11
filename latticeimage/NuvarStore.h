#pragma once
// The raw stores of the analysis objects (extremum map, grid, peaks): values written to a stream
// and read back as they stand, little-endian, with no header. Reading stops where the stream
// ends and never allocates for more values than the caller checked.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

// A position read from a store [work-image pixels]: finite and within ±1e6, so that the analysis
// can take it to whole pixels.
bool IsStoredPosition(double value);

// The values little-endian; false when the stream took fewer bytes.
bool WriteLittleEndian(std::FILE* file, const std::int32_t* values, std::size_t count);
bool WriteLittleEndian(std::FILE* file, const double* values, std::size_t count);
// `count` values into `values`; false when the stream ends first.
bool ReadLittleEndian(std::FILE* file, std::size_t count, std::vector<std::int32_t>& values);
bool ReadLittleEndian(std::FILE* file, std::size_t count, std::vector<double>& values);
