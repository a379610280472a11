#pragma once
// The header at the start of every simulation work file (.pout potentials, .mout exit waves,
// .iout images, .hout image-plane waves) and its checks against the simulation reading it.
//
// Current header, 80 bytes, little-endian: "QUORVALIS-1\0"; int16 zone u, v, w (truncated toward
// zero), nx, ny, version 1; uint8 complex flag; 7 zero bytes; float32 a, b [Å], gamma [degrees],
// g-max [1/Å]; 32 zero bytes. Older files have the first 32 bytes only, with the magic
// "QUORVALIS" (9 bytes); still older ones have no header. Records follow the header back to back,
// nx × ny float32 (real) or pairs of float32 (complex), x fastest.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "multislice/SimulationTypes.h"

inline constexpr std::size_t kWorkFileHeaderBytes = 80;
inline constexpr std::size_t kOldWorkFileHeaderBytes = 32;

struct TWorkFileHeader {
  std::int16_t zone[3] = {0, 0, 0};
  std::int16_t nx = 0, ny = 0;
  std::int16_t version = 1;
  bool complex = false;
  float a = 0, b = 0;  // Å
  float gamma = 0;     // degrees
  float gMax = 0;      // 1/Å
};

std::array<std::uint8_t, kWorkFileHeaderBytes> EncodeWorkFileHeader(const TWorkFileHeader& header);

// Classifies the leading bytes: kCurrentHeader or kOldHeader (header filled, the old kind without
// cell and g-max) when the magic and the whole header are present, otherwise kNoHeader. A file
// too short to hold the header its magic announces has no header.
WorkFileHeaderKind ParseWorkFileHeader(std::span<const std::uint8_t> bytes, TWorkFileHeader& header);

// Length of the header of a kind: 0, 32 or 80 bytes.
std::size_t WorkFileHeaderLength(WorkFileHeaderKind kind);

// Checks a parsed header against the simulation (zone, size and version for both kinds; cell
// edges, gamma and g-max within 0.1 for the current one). On the first mismatch `message` gets
// the user's text and the result is kHeaderMismatch; otherwise the kind is returned unchanged.
WorkFileHeaderKind CheckWorkFileHeader(WorkFileHeaderKind kind, const TWorkFileHeader& file,
                                       const TWorkFileHeader& current, std::string& message);

// An incident wave taken from a file of the user's choice: a work file whose current or old header
// must name this zone (unless `ignoreZone`) and size, or bare data from byte 0. Copies
// `out.size()` floats of data into out. False when the header does not fit (`message` says why)
// or the bytes are too few (`message` empty).
bool ReadExternalWave(std::span<const std::uint8_t> bytes, const TWorkFileHeader& current, bool ignoreZone,
                      std::span<float> out, std::string& message);
