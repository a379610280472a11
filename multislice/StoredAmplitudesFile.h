#pragma once
// The stored-amplitudes file (.aout): the amplitude and phase of chosen beams after every slice
// of an exit-wave run. Little-endian, no work-file header, fields back to back: title (40 bytes,
// zero padded), float32 a, b, c [Å], int16 nx, ny, float32 voltage [kV], int16 R reflections,
// int16 S slices, float32 slice thickness [Å], float32 g-max [1/Å], int16 h × R, k × R, l × R,
// S × R pairs of float32 (amplitude, phase / π) slice by slice, float32 × S slice thicknesses.

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

struct TStoredAmplitudes {
  std::string title;
  float a = 0, b = 0, c = 0;
  std::int16_t nx = 0, ny = 0;
  float voltage = 0;
  float sliceThickness = 0;
  float gMax = 0;
  std::vector<std::array<short, 3>> reflections;
  int slices = 0;
  std::vector<float> values;       // 2 × S × R floats: amplitude, phase / π
  std::vector<float> thicknesses;  // S slice thicknesses
};

std::vector<std::uint8_t> EncodeStoredAmplitudes(const TStoredAmplitudes& record);
// Nothing when R or S is negative or the file is shorter than the fields its R and S announce;
// a file without the slice thicknesses takes the slice thickness S times.
std::optional<TStoredAmplitudes> DecodeStoredAmplitudes(std::span<const std::uint8_t> bytes, std::string& message);

// Writes the record as a whole file; false, after a message with the system's reason, when it
// could not be written (any old file untouched).
bool WriteStoredAmplitudesFile(const std::filesystem::path& path, const TStoredAmplitudes& record);
