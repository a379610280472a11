#pragma once
// Fourier-space kernels of the series reconstructions. Inputs are real images of one size in
// centred layout (zero frequency at (w/2, h/2), integer halves); each result is a complex array
// of that size in FFT order (zero frequency at element 0, storage mode reciprocal), ready to
// multiply the Fourier transform of a wave.

class TArray;

// The transfer coefficients of one set of imaging conditions, per frequency, in centred layout.
struct TTransferCoefficients {
  const TArray* defocusPhase;       // π λ q²: the phase per unit focus
  const TArray* constantPhase;      // the round phase of χ without defocus (Cs and C5 terms)
  const TArray* temporalEnvelope;   // exp(−½ π² λ² Δ² q⁴)
  const TArray* focusSquaredExponent;  // −π² α² q²
  const TArray* focusExponent;         // −2 π² α² Cs λ² q⁴
  const TArray* constantExponent;      // −π² α² Cs² λ⁴ q⁶
  const TArray* aperture;              // real or complex weight
};

// The free-space propagator over a focus difference dz [Å] (target minus source focus) at the
// wavelength lambda [Å]: P(q) = A(q)·exp(−iπ dz λ q²). result is replaced.
void PropagateImageWave(float dz, float lambda, const TArray& qSquared, const TArray& aperture, TArray& result);

// The coherent transfer function at focus z [Å]:
// H = A·E·exp(B0 + B1 z + B2 z²)·exp(−i(P1 z + P0)). result is replaced.
void ComputeTIECTF(const TTransferCoefficients& coefficients, float z, TArray& result);
// The same computation; kept as the entry of the non-linear reconstruction.
inline void ComputeNonLinearTIECTF(const TTransferCoefficients& coefficients, float z, TArray& result) {
  ComputeTIECTF(coefficients, z, result);
}

// Fills the coefficient images of a microscope (λ, Cs, C5 [Å], Δ [Å], α [rad]) from a q² image
// in centred layout, each resized to it (a real array of its size is written where it lies). The
// factors of q are formed in double precision and kept in single precision.
void FillTransferCoefficients(const TArray& qSquared, float lambda, float csA, float c5A, float delta, float alpha,
                              TArray& defocusPhase, TArray& constantPhase, TArray& temporalEnvelope,
                              TArray& focusSquaredExponent, TArray& focusExponent, TArray& constantExponent);

// The q² image of a w × h grid of pixel size d [Å]: pixel (i, j) holds
// ((i − w/2)/(w d))² + ((j − h/2)/(h d))².
TArray QSquaredImage(long w, long h, float d);
// The same values written into q, a real array of the grid's size.
void WriteQSquaredImage(float d, TArray& q);
