#pragma once
// The two passes of the back-propagation around each section's inverse transform: the start
// spectrum times the section's focus kernel, written into the transform's block, and, after the
// transform, the modulus and phase of ψ − 1 with the section's extrema, in one pass. Both give
// the same floats on every processor and in any thread (no fused multiply-add; the wide loops do
// the very operations of the one-element ones).

#include "numeric/FastMath.h"  // PolynomialAtan2, the phase of ModulusAndPhaseOfWaveMinusOne

// out = spectrum × (rows[r] × columns[c]) for element (c, r) of a complex block of nx × ny
// (interleaved pairs): the focus kernel exp(iπλf q²) = exp(iπλf qx²) · exp(iπλf qy²) is separable, so
// one section's kernel is nx + ny factors.
void MultiplySeparableKernel(const float* spectrum, const float* columns, const float* rows, long nx, long ny,
                             float* out);

// modulus[i] = |ψ_i − 1| and phase[i] = arg(ψ_i − 1) (phase may be null) of the complex ψ, with
// ψ − 1 taken as 0 where maskNegativeImaginary and its imaginary part is below −0.00001; low and
// high are lowered and raised to the moduli. The phase is a polynomial arctangent within 3e-7
// rad of the exact one (atan2's conventions: (−π, π], the sign of a zero imaginary part kept).
void ModulusAndPhaseOfWaveMinusOne(const float* psi, long count, bool maskNegativeImaginary, float* modulus,
                                   float* phase, float& low, float& high);
