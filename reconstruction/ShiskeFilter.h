#pragma once
// The projected potential of a thin specimen from a focal series by the Schiske (Wiener-type)
// filter of linear imaging: each image's contrast C_m = I_m / mean(I_m) − 1 is transformed,
// weighted by its phase-contrast transfer T_m = −Im H_m (H_m the coherent transfer function of
// its focus with the focus-spread and convergence envelopes), divided by Σ_j T_j² + ε and summed;
// the inverse transform is about 2σ V, band-limited, and the run shows it divided by 38σ and
// lowered to a minimum of 0.
//
// Work is spread over all cores: transforms per image, sums over images per pixel block in
// image order, so results do not depend on the thread count.

#include "numeric/TArray.h"
#include "specimen/Aberrations.h"
#include "reconstruction/ImageAlignment.h"

#include <vector>

class TPhasePlate;
struct TIERecord;

// Imaging conditions in the units of the computation.
struct TShiskeImaging {
  float wavelength = 0.019687f;  // [Å]
  TAberrations aberrations;      // Cs and C5 are read; the focus is each image's
  float focusSpread = 0;         // Δ [Å], as it stands in exp(−½ π² λ² Δ² q⁴)
  float convergenceRad = 0;      // semi-angle
  float innerAperture = 0;       // [1/Å]
  float aperture = 1.5f;         // [1/Å]
  float sampling = 1;            // pixel size [Å]
  float epsilon = 0.01f;         // regularisation constant
  const TPhasePlate* phasePlate = nullptr;  // multiplies the aperture when active
};

// The check of the contributions against each other: each contribution's potential (the whole of
// it, which is periodic) is measured against the one before (already moved), and moved by
// what was found, as a phase ramp on its transform. The shifts found (the first (0, 0)) go to
// `shifts` and the log ("Shifted Potential from Image # %d by( %.4f , %.4f) pixels").
struct TShiskeAlignmentCheck {
  bool check = false;
  AlignmentMethod method = AlignmentMethod::kCrossCorrelation;
  float gmax = 2.0f / 3.0f;  // band limit of the phase correlation [1/Å]
};

// The filtered sum IFFT[Σ_m T_m FFT(C_m) / (Σ_j T_j² + ε)] of the contrasts (real, one size) at
// their foci [Å]: a real array in real-space layout. Empty, said, for no images, unequal or
// complex images or too few foci.
TArray ShiskeFilterSum(const std::vector<TArray>& contrasts, const std::vector<float>& focus,
                       const TShiskeImaging& imaging, const TShiskeAlignmentCheck& alignment,
                       std::vector<TImageShift>* shifts = nullptr);

// Reconstruction ▸ Schiske Filter…: the images firstNumber … lastNumber of the record's series
// (its stack's images from firstNumber on), cleaned, pre-filtered, normalised, aligned and cut to
// the reconstruction area as the record says, filtered at their found foci and shown as
// "Reconstructed Potential". A missing image ends the run with its log line.
void ApplyShiskeFilters(TIERecord& record);
