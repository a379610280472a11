#pragma once
// The integrated diffraction pattern: for every incident direction inside the illumination cone
// the crystal is tilted, a plane wave runs through the specimen, and the intensity of every
// diffracted beam is added into one pattern at the beam's position shifted against the tilt, so
// that each reflection becomes a disc of its intensities over the cone.

#include <memory>

class TArray;

struct TDiffractionPatternRecord {
  float thickness = 0;         // Å; the depth of the passes
  float gMax = 0;              // 1/Å, half-width of the pattern
  float convergenceMrad = 0;  // mrad, semi-angle of the cone
  long width = 512, height = 512;
  int maxThreads = 0;          // 0: one per core
};

struct TIntegratedDiffractionPattern {
  // W × H real intensities |Ψ(h, k)|² (the waves' unscaled transforms), linear values.
  std::unique_ptr<TArray> pattern;
  bool logDisplay = true;  // shown on a logarithmic scale
  long tilts = 0;
  TIntegratedDiffractionPattern();
  ~TIntegratedDiffractionPattern();
  TIntegratedDiffractionPattern(TIntegratedDiffractionPattern&&) noexcept;
  TIntegratedDiffractionPattern& operator=(TIntegratedDiffractionPattern&&) noexcept;
};

// The radius in pixels of the tilt disc: nearest integer of (W/2)·α/(g·λ).
long DiffractionTiltRadius(long width, double alphaRadians, double gMax, double wavelength);
