#pragma once
// Small value types shared by the multislice engine: work-file modes and header kinds, what a
// loader turns a record into, and the bits of a simulation's calculation-state word.

#include <cstdint>

#include "specimen/Absorption.h"

enum class FileCode { kRead = 0, kWrite = 1 };

// What the first bytes of a work file said: no header (data from byte 0), the 32-byte header of
// older files, the current 80-byte header, or a header that does not fit this simulation.
enum class WorkFileHeaderKind { kNoHeader = 0, kOldHeader = 1, kCurrentHeader = 2, kHeaderMismatch = 3 };

enum class DisplayObjectType {
  kDisplayPotential = 1,
  kDisplayExitWaveComplex = 2,
  kDisplayExitWaveIntensity = 3,
  kDisplayExitWaveAmplitude = 4,
  kDisplayExitWavePhase = 5,
  kDisplayImage = 6,
  kDisplayImageWaveComplex = 7,
  kDisplayImageWaveIntensity = 8,
  kDisplayImageWaveAmplitude = 9,
  kDisplayImageWavePhase = 10
};

enum class DataSpace { kRealSpace = 0, kFourierSpace = 1 };

// Bits of the calculation-state word. A result depends on the results below it: exit waves on
// the potential, images and image-plane waves on the exit waves.
namespace calcstate {
inline constexpr std::int16_t kSetUp = 1;
inline constexpr std::int16_t kPotential = 2;
inline constexpr std::int16_t kExitWaves = 4;
inline constexpr std::int16_t kImages = 8;
inline constexpr std::int16_t kImagePlaneWaves = 16;

// The word with `bit` cleared together with every bit whose result was made from it.
std::int16_t Cleared(std::int16_t word, std::int16_t bit);
}  // namespace calcstate

// The specimen's absorption model as the phase grating reads it: none, a percentage of the real
// potential (or, with useImaginaryPart, the potential's own imaginary part), the absorptive
// potential in the imaginary part. A stored number that names no kind leaves the potential as it is.
struct TAbsorptionSettings {
  TAbsorptionKind mode = TAbsorptionKind::kNone;
  float percentage = 0;
  bool useImaginaryPart = false;
  bool operator==(const TAbsorptionSettings&) const = default;
};
