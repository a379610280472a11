#pragma once
// How the absorptive (imaginary) potential of a specimen is made. The numbers are those the
// structure file, the parameter record and the specimen's absorption type store.

#include <cstdint>

enum class TAbsorptionKind : std::int32_t {
  kNone = 1,          // elastic potential only
  kProportional = 2,  // i p E with p = percent / 100
  kComputed = 3,      // i A from the absorptive scattering factors of thermal diffuse scattering
};

// The kind of a stored absorption type; a number that names none is no absorption.
inline TAbsorptionKind AbsorptionKindOf(std::int32_t type) {
  return type == static_cast<std::int32_t>(TAbsorptionKind::kProportional) ? TAbsorptionKind::kProportional
         : type == static_cast<std::int32_t>(TAbsorptionKind::kComputed)   ? TAbsorptionKind::kComputed
                                                                            : TAbsorptionKind::kNone;
}
