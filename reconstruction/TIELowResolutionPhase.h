#pragma once
// The low-resolution phase of the exit wave from three images of a focal series by the
// transport-of-intensity equation ∇·(I ∇φ) = −k ∂I/∂z (k = 2π/λ), solved with Fourier-space
// inverse Laplacians: Φ₁ = ∇⁻²(−S) with S = k (I₊ − I₋)/(2 dz), then
// φ = IFFT[FFT(R S − ∇R·∇Φ₁)/(4π² q²)] with R = 1/(I₀ + ε), the zero frequency set to 0 (the
// phase has mean 0). Derivatives are i2πq in Fourier space, the Nyquist row and column dropped.

#include "numeric/TArray.h"

struct TIERecord;

// The phase [rad] from the intensities under focus (−dz), in focus and over focus (+dz) of one
// size, at the wavelength lambda [Å] and pixel size d [Å]; epsilon is added to the in-focus
// intensity before it is inverted. An empty array (said in a message) for images of unequal
// size, complex images, dz = 0 or d ≤ 0.
TArray TIEPhaseFromIntensities(const TArray& under, const TArray& inFocus, const TArray& over, float dz, float lambda,
                               float d, float epsilon);

// Reconstruction ▸ Transport of Intensity…: reads images 0, 1, 2 of the record's series (foci
// −focus step, 0, +focus step; further images are read, cleaned and aligned with them but not
// used), removes detector defects unless simulated, aligns them when asked, cuts them to the
// reconstruction area and shows the phase as "Phase Image" (and the aligned images when asked).
// A series of fewer than three images is refused; a missing image ends the run with its message.
// ε is the record's intensityEpsilon relative to the mean in-focus intensity.
void TIEReconstructLowResolutionExitWave(TIERecord& record);
