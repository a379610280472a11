#pragma once
// The focused STEM probe, the Fresnel propagator that carries it through one slice, and the
// frequency metric of the probe grid.
//
// The probe is built in Fourier space, a plane wave cut by the aperture kmax = tan(α)/λ with the
// lens phase e^(−iχ), and returned in real space (unscaled inverse transform) with its centre at
// pixel (N/2, N/2). Its coefficients are divided by their sum of squares S, so Σ|ψ|² = N²/S and,
// without aberrations, ψ(centre) = (n + m/2)/(n + m/4) for n frequencies inside the aperture and
// m in its edge band.
//
// Grids: the probe grid holds N × N pixels over a square field of L = probeExtent [Å]. On an
// orthogonal grid frequency (u, v) is g = (u, v)/L. On a grid sampled along the oblique cell axes
// a and b (angle γ, equal pixel sizes along both), g = u a*' + v b*' with |a*'| = |b*'| =
// 1/(L sin γ) at 180° − γ, so g² = (u² + v² − 2uv cos γ)/(L² sin² γ).

#include <memory>

class TArray;
struct STEMRecord;
struct TAberrations;
struct TProbeLens;

// One-byte flag of the running scan: set while its grids follow the oblique cell axes.
extern bool usingSkewedCoordinateSystem;

// The frequency metric of an nx × ny grid of extent (nx·pixel, ny·pixel) with axes at gamma
// degrees (90 for an orthogonal grid).
struct TProbeGridMetric {
  long nx = 0, ny = 0;
  double extentX = 0, extentY = 0;  // [Å]
  double cosGamma = 0, sinGamma = 1;

  TProbeGridMetric(long width, long height, double pixelSize, double gammaDegrees);
  // Signed frequency index of column or row i of n.
  static long Frequency(long i, long n) { return i <= n / 2 ? i : i - n; }
  // Cartesian components [1/Å] of frequency (u, v); x along a.
  void Components(long u, long v, double& gx, double& gy) const;
  double G2(long u, long v) const;
};

// Any of two-fold, three-fold astigmatism, coma or the further coefficient is not zero.
bool ProbeIsNonRound(const TProbeLens& lens);

// The probe of the record (N = probePixels, L = probeExtent, aperture, lens) for a cell angle
// [degrees] (taken as 90 when within 0.01 of it, and when not skewed). `besselVariant` builds it
// from its radial profile by a Bessel transform instead. A round probe is made exactly symmetric
// under the symmetry of its grid. Null when the record's sizes cannot be used (said).
std::unique_ptr<TArray> CalculateFocussedSTEMProbe(const STEMRecord& record, float cellAngle, bool skewed,
                                                   bool besselVariant = false);

// Fills the complex propagator (its size) for one slice of `sliceThickness` on the probe grid of
// extent `extent` (the pixel size is extent / its width): D e^(−iπλΔz g²) inside the limit, 0
// outside, D = 1/(nx ny). The limit is the largest circle of sampled frequencies, narrowed to gMax
// on an oblique grid.
void FillSTEMProbePropagator(TArray& propagator, double extent, double wavelength, double sliceThickness, double gMax,
                             double gammaDegrees, bool skewed);
