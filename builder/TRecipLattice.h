#pragma once
// The reciprocal lattice of one crystal: for now its drawing settings, which a new lattice takes
// from the matrix/precipitate defaults and a replacement lattice copies from the one it replaces.
// The reflection table is built by the diffraction code.

#include <cstdint>

#include "builder/MatrixPrecipitateStruct.h"

namespace qrvs::builder {

class TRecipLattice {
public:
  explicit TRecipLattice(const MatrixPrecipitateStruct& defaults)
      : spotSize(defaults.spotSize),
        wavelength(defaults.wavelength),
        voltage(defaults.voltage),
        thickness(defaults.thickness),
        excitationTolerance(defaults.excitationTolerance) {}
  virtual ~TRecipLattice() = default;
  TRecipLattice(const TRecipLattice&) = default;
  TRecipLattice& operator=(const TRecipLattice&) = default;

  float scale = 150.0f;  // [pixels per 1/Å]
  float spotSize;
  float wavelength;  // [Å]
  float voltage;     // [kV]
  float thickness;   // [Å]
  float excitationTolerance;  // [1/Å]
  float minAmplitude = 0.1f;  // intensity threshold
  float gmax = 2.0f;          // resolution limit [1/Å]
  std::int16_t spotColor = 255;
  std::int16_t kikuchiColor = 255;
  bool hollowSpots = false;
};

}  // namespace qrvs::builder
