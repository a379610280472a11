#pragma once
// The settings of the matrix/precipitate view. Every new reciprocal lattice of the builder takes
// its drawing defaults from here.

namespace qrvs::builder {

// Relativistic electron wavelength [Å] at the accelerating voltage [kV]:
// 12.263652 / sqrt((V² · 0.0009785025 + V) · 1000), computed in double precision.
float ElectronWavelength(float kiloVolts);

struct MatrixPrecipitateStruct {
  float spotSize = 0.25f;
  float voltage = 200.0f;  // [kV]
  float wavelength = ElectronWavelength(200.0f);  // [Å]
  float thickness = 100.0f;            // [Å]
  float excitationTolerance = 0.025f;  // [1/Å]
  float minAmplitude = 0.1f;           // [V]
  float doubleDiffractionExponent = 5.0f;
};

}  // namespace qrvs::builder
