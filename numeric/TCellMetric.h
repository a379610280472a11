#pragma once
// Lengths, angles and products of lattice vectors through the metric tensors of one cell
// (International Tables for Crystallography, Vol. B, 1.1.3): G with G_ij = a_i · a_j [Å²], and the
// reciprocal tensor G* = G⁻¹ [1/Å²]. Vectors are three components on the cell axes: direct
// indices [u v w] for G, Miller indices (h k l) for G*. The cell makes the pair (TUnitCell's
// Metric and ReciprocalMetric); each calculation holds its own.

#include "numeric/TMatrix.h"

namespace numeric {

enum class LatticeSpace { kDirect, kReciprocal };

class TCellMetric {
public:
  TCellMetric() = default;  // both tensors zero
  // From the upper-left 3×3 blocks of G and G*.
  TCellMetric(const TMatrix& direct, const TMatrix& reciprocal);

  // G or G*, 3×3 by rows (element (i, j) at 3i + j).
  const double* Tensor(LatticeSpace space) const { return space == LatticeSpace::kDirect ? mDirect : mReciprocal; }
  // Σ_ij k_i T_ij h_j, T = G or G*.
  double Product(LatticeSpace space, const float* h, const float* k) const;
  // |h| = √(h·T·h).
  double Length(LatticeSpace space, const float* h) const;
  // cos of the angle between h and k; a zero vector gives not-a-number.
  double Cosine(LatticeSpace space, const float* h, const float* k) const;
  // out_j = Σ_i h_i G_ij, accumulated in float: the direct vector h on the reciprocal axes.
  void Lower(const float* h, float* out) const;

private:
  double mDirect[9] = {};
  double mReciprocal[9] = {};
};

}  // namespace numeric
