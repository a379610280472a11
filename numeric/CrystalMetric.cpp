/*
 * Measures lattice vectors through one bilinear form, k·M·h, evaluated in double. metrim fills the
 * first half of the shared metric with G and has invert write the inverse into the second half;
 * the length and angle functions then read the half that the space selector picks, so metrim must
 * have succeeded first. Until then the array is zero: lengths come out 0 and cosines not-a-number.
 */
#include "numeric/CrystalMetric.h"

#include <cmath>

namespace numeric {

double metric[18] = {};

namespace {

const double* Tensor(long space) { return space == 0 ? metric : metric + 9; }

template <typename T>
double Product(const double* m, const T* h, const T* k) {
  double s = 0;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      s += static_cast<double>(k[i]) * m[3 * i + j] * static_cast<double>(h[j]);
  return s;
}

template <typename T>
double Cosine(long space, const T* h, const T* k) {
  const double* t = Tensor(space);
  return Product(t, h, k) / (std::sqrt(Product(t, h, h)) * std::sqrt(Product(t, k, k)));
}

}  // namespace

int metrim(const float* cell) {
  const float a = cell[0], b = cell[1], c = cell[2];
  const float cosAlpha = cell[3], cosBeta = cell[4], cosGamma = cell[5];
  double* g = metric;
  g[0] = a * a;
  g[4] = b * b;
  g[8] = c * c;
  g[1] = g[3] = a * b * cosGamma;
  g[2] = g[6] = a * c * cosBeta;
  g[5] = g[7] = b * c * cosAlpha;
  // invert writes the second half while it still reads the first, which works because the halves
  // do not overlap.
  return invert(metric, metric + 9);
}

int invert(const double* m, double* out) {
  // A right-angled cell of 2, 3, 4 has G = diag(4, 9, 16): the determinant is 576, the squared
  // cell volume, and out[0] = 144 / 576 = 1/4.
  const double det = m[0] * m[4] * m[8] + m[5] * m[1] * m[6] + m[2] * m[3] * m[7] -
                     m[2] * m[6] * m[4] - m[0] * m[5] * m[7] - m[1] * m[3] * m[8];
  if (std::fabs(det) < 1e-7) return -1;
  out[0] = (m[4] * m[8] - m[5] * m[7]) / det;
  out[1] = -(m[1] * m[8] - m[7] * m[2]) / det;
  out[2] = (m[1] * m[5] - m[4] * m[2]) / det;
  out[3] = -(m[3] * m[8] - m[6] * m[5]) / det;
  out[4] = (m[0] * m[8] - m[6] * m[2]) / det;
  out[5] = -(m[0] * m[5] - m[3] * m[2]) / det;
  out[6] = (m[3] * m[7] - m[6] * m[4]) / det;
  out[7] = -(m[0] * m[7] - m[6] * m[1]) / det;
  out[8] = (m[0] * m[4] - m[3] * m[1]) / det;
  return 0;
}

double sum(const double* m, const float* h, const float* k) { return Product(m, h, k); }
double sumi(const double* m, const long* h, const long* k) { return Product(m, h, k); }

void trans(const double* m, const float* h, float* out) {
  for (int j = 0; j < 3; ++j) {
    float s = 0;
    // Each term is added in double, but the running sum is rounded to float at every step.
    for (int i = 0; i < 3; ++i) s = static_cast<float>(s + h[i] * m[3 * i + j]);
    out[j] = s;
  }
}

double scale(long space, const float* h) { return std::sqrt(Product(Tensor(space), h, h)); }
double scalei(long space, const long* h) { return std::sqrt(Product(Tensor(space), h, h)); }
double angle(long space, const float* h, const float* k) { return Cosine(space, h, k); }
double anglei(long space, const long* h, const long* k) { return Cosine(space, h, k); }

double cross(long space, const float* h, const float* k) {
  const double c = Cosine(space, h, k);
  // The sine comes from the cosine: for a = 2, b = 3 at right angles, (1, 0, 0) and (0, 1, 0) give
  // c = 0 and an area of 2 · 3 · 1 = 6.
  return scale(space, h) * scale(space, k) * std::sqrt(1.0 - c * c);
}

}  // namespace numeric
