#pragma once
// The cross-transmission function of two diffracted beams g1 and g2: how strongly their
// interference contributes to the image component g1 − g2, as a function of defocus. It is the
// non-linear damping envelope of the pair times the cosine of the difference of their aberration
// phases,
//   T(f) = E(f) · cos(χ1(f) − χ2(f)),
//   E(f) = exp(T (q1² − q2²)² − (q1² u1² + q2² u2² − 2 u1 u2 g1·g2)),  ui = π α (f + Cs λ² qi²),
//   T = −½ π² λ² Δ²,
// with Δ = spread / √(2 ln 2) and α = convergence / √(ln 2) (half widths at half maximum). The
// spatial part holds defocus and Cs only; the astigmatisms and coma enter the phases alone.
//
// The azimuth of each beam, which the astigmatisms and coma see, is its direction in the plane of
// the specimen's two-dimensional reciprocal cell: gx = h' a* + k' b* cos γ*, gy = k' b* sin γ*,
// a* along +x. It holds for any cell and any zone, not only for a* ⟂ b*.
//
// Units: lengths and defocus [Å], Cs [Å], frequencies [1/Å], angles [degrees], convergence [rad].

#include <vector>

#include "ctf/TransferFunction.h"

class TCrystal;
struct TMatrix;
struct TVector;

// The in-plane reciprocal cell of the specimen.
struct TPlaneReciprocalCell {
  float aStar = 1, bStar = 1;  // [1/Å]
  float cosGammaStar = 0;
};

// One beam: its length and its indices (h', k') in the specimen's cell.
struct TPairBeam {
  float length = 0;  // |g| [1/Å]
  float h = 0, k = 0;
};

struct TCrossTransmissionCurve {
  std::vector<float> focus, values;  // [Å], dimensionless
};

// The beam of crystal indices g: its length through the crystal and its indices in the specimen's
// cell, toSpecimen · g (toSpecimen the inverse of the specimen's index transformation) rounded.
TPairBeam BeamOfCrystalIndices(const TCrystal& crystal, const TMatrix& toSpecimen, const TVector& g);
// The angle between two reciprocal vectors of the crystal [degrees]; 0 when either is 0.
float AngleBetweenReflections(const TCrystal& crystal, const TVector& g1, const TVector& g2);

// Azimuth [rad] of the reciprocal vector h' a* + k' b*, counter-clockwise from the real-space
// a (the image's x axis) towards b, as the simulation's lens reads the aberrations' azimuths.
float PlaneAzimuth(const TPlaneReciprocalCell& cell, float h, float k);

// The curve at numPoints defocus values from the smaller of the two ends upwards in steps of
// (larger − smaller) / numPoints. False, with the curve left empty, when the ends are equal or
// numPoints is not positive: there is no range to plot.
bool ComputeCrossTransmission(const TLensValues& lens, const TPlaneReciprocalCell& cell, const TPairBeam& beam1,
                              const TPairBeam& beam2, float focusStart, float focusEnd, long numPoints,
                              TCrossTransmissionCurve& curve);

// The half height L of the plot's symmetric y axis: 10ⁿ with n = round(log10(1.2 m) + 0.5), m the
// largest magnitude of the values. 1 when every value is 0 (or there are none).
float CrossTransmissionAxisLimit(const std::vector<float>& values);
