/*
 * Copies a cell's two 3×3 tensors into flat row-major arrays and evaluates products on them;
 * Length and Cosine both reduce to Product, so they share its double-precision sum.
 */
#include "numeric/TCellMetric.h"

#include <cmath>

namespace numeric {

TCellMetric::TCellMetric(const TMatrix& direct, const TMatrix& reciprocal) {
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      mDirect[3 * i + j] = direct.m[i][j];
      mReciprocal[3 * i + j] = reciprocal.m[i][j];
    }
}

double TCellMetric::Product(LatticeSpace space, const float* h, const float* k) const {
  const double* m = Tensor(space);
  double s = 0;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) s += static_cast<double>(k[i]) * m[3 * i + j] * static_cast<double>(h[j]);
  return s;
}

double TCellMetric::Length(LatticeSpace space, const float* h) const { return std::sqrt(Product(space, h, h)); }

double TCellMetric::Cosine(LatticeSpace space, const float* h, const float* k) const {
  return Product(space, h, k) / (Length(space, h) * Length(space, k));
}

void TCellMetric::Lower(const float* h, float* out) const {
  for (int j = 0; j < 3; ++j) {
    float s = 0;
    // Each term is added in double and the sum rounded to float at every step, so reordering the
    // loop or widening s can change the last bits.
    for (int i = 0; i < 3; ++i) s = static_cast<float>(s + h[i] * mDirect[3 * i + j]);
    out[j] = s;
  }
}

}  // namespace numeric
