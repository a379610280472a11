#pragma once
// The records the geometric phase dialogs fill. The caller presets them before every run, so a
// dialog opens with these values, never with those of the last run.

#include <cstdint>

// The Fourier mask taken around a reflection.
enum class GpaMaskType : std::int16_t { kHardCircle = 0, kSoftCircle = 1, kGaussian = 2 };

struct TCalculateGeometricPhaseData {
  GpaMaskType maskType = GpaMaskType::kGaussian;
  float maskRadius = 0;  // [spectrum pixels]; the Gaussian's width s for kGaussian
  bool makePhaseImage = true;
  bool makeGImages = false;
  bool makeAmplitudeImage = false;
  bool makeBraggFilteredImage = false;
};

// g1 = (h1, k1) and g2 = (h2, k2) as the rows of the integer matrix (m11 m12 / m21 m22).
struct TGpaIndexMatrix {
  std::int16_t h1 = 1;
  std::int16_t k1 = 0;
  std::int16_t h2 = 0;
  std::int16_t k2 = 1;
  long Determinant() const { return long{h1} * k2 - long{k1} * h2; }
};

struct TCalculateGeometricPhaseDisplacementData {
  std::int16_t displacementMode = 0;  // 0 from the measured g-vectors, 1 from the indices
  TGpaIndexMatrix indices;
};

struct TCalculateGeometricPhaseLatticeData {
  TGpaIndexMatrix indices;
};

struct TCalculateGeometricPhaseStrainData {
  bool makeDistortionImages = false;
  bool makeStrainImages = true;
  bool makeRotationImage = false;
  bool makePrincipalStrainImages = true;
  bool makePrincipalAngleImage = false;
};
