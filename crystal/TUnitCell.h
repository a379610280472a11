#pragma once
// A unit cell: edges a, b, c [Å] and angles α (between b and c), β, γ [rad], and what both
// programs derive from them (International Tables for Crystallography Vol. B, 1.1.3):
//   the cell matrix T, whose rows are the Cartesian a, b, c (a along x, b in the x-y plane), so
//   that Cartesian = Tᵀ·fractional;
//   the metric S with S_ij = a_i · a_j [Å²], and the reciprocal metric G* = S⁻¹ [1/Å²];
//   the volume V = abc·V', V'² = 1 − cos²α − cos²β − cos²γ + 2 cosα cosβ cosγ [Å³];
//   the reciprocal cell (TReciprocalCell), in which g²(h k l) = 1/d² is measured.
// Matrices are 4×4 with fourth row and column (0, 0, 0, 1).
//
// The evaluation is single precision with the square roots of V'² taken in double, as the
// crystal model has always computed it: results that are compared bit for bit depend on it.

#include <string>

#include "crystal/TReciprocalCell.h"
#include "numeric/TMatrix.h"

class TUnitCell {
public:
  TUnitCell(float a, float b, float c, float alpha, float beta, float gamma)
      : a(a), b(b), c(c), alpha(alpha), beta(beta), gamma(gamma) {}

  // A cell has volume when its edges are positive and finite, sin γ is not 0 and V'² > 1e-6
  // (V' > 0.001: float rounding leaves residues of that size where the exact V'² is 0, as for
  // three angles of 120°), the cosines and sin γ snapped by CheckZeroOne. Every other cell is
  // refused by the operations that need a volume.
  bool HasVolume() const;
  // "The cell a = …, b = …, c = …, alpha = …, beta = …, gamma = … has no volume" (edges in Å,
  // angles in degrees), for the message of a refused cell.
  std::string NoVolumeText() const;

  // abc·V' [Å³].
  float Volume() const;
  // T, the cosines and sin γ snapped by CheckZeroOne so that right angles give exact zeros.
  TMatrix CellMatrix() const;
  // S, the cosines snapped likewise.
  TMatrix Metric() const;
  // G* = S⁻¹; false, out untouched, when S is singular.
  bool ReciprocalMetric(TMatrix& out) const;
  // The reciprocal cell. When every angle lies within 0.001° of 90°: a* = 1/a, b* = 1/b,
  // c* = 1/c, the reciprocal angles equal to the cell's, cosines 0, sines 1, V* = 1/Volume().
  // Otherwise a* = bc sinα / V and so on, cos α* = (cosβ cosγ − cosα) / (sinβ sinγ) and so on,
  // each sine √(1 − cos²), V* = a*b*c*·V'*; a cosine below 1e-5 in size then becomes 0 and its
  // sine 1.
  TReciprocalCell Reciprocal() const;
  // |u| [Å] of the direction [u v w]: √(u²a² + v²b² + w²c² + 2uv ab cosγ + 2uw ac cosβ
  // + 2vw bc cosα), summed in this order, the cosines unsnapped.
  float LengthOfRealVector(const TVector& u) const;
  // Whether Reciprocal takes its right-angled branch.
  bool RightAngled() const;
  // V'² = 1 − cos²α − cos²β − cos²γ + 2 cosα cosβ cosγ of three cosines, summed in double in
  // this order: the squared volume of the cell of unit edges with these angles.
  static double VolumeFactorSquared(double cosAlpha, double cosBeta, double cosGamma);

  float a, b, c;
  float alpha, beta, gamma;
};
