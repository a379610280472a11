// The elastic and absorptive atomic scattering factors of the Bloch-wave calculation,
// interpolated in the tables of resources/tables/BlochScatteringTables.inc.

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "crystal/ElementData.h"
#include "specimen/BlochScatteringFactors.h"

namespace bloch {

namespace {
#include "resources/tables/BlochScatteringTables.inc"

// s = sin(θ)/λ [1/Å] of the elastic table.
constexpr double kBlochS[27] = {0,   0.05, 0.1, 0.15, 0.2, 0.25, 0.3, 0.35, 0.4,
                                0.45, 0.5, 0.6, 0.7,  0.8, 0.9, 1.0, 1.2,  1.4,
                                1.6, 1.8,  2.0, 2.5,  3.0, 3.5, 4.0, 5.0,  6.0};
// B [Å²] and M = B s² of the absorption table.
constexpr double kBlochB[6] = {0.05, 0.15, 0.3, 0.7, 1.3, 2.0};
constexpr double kBlochM[10] = {0, 0.005, 0.025, 0.07, 0.2, 0.5, 1.2, 2.0, 3.5, 6.0};

// Absorption ratio R = fi·β/fr of element row z at M index j, B index i.
float DecodedAbsorptionRatio(int z, int j, int i) {
  const float code = kBlochAbsorptionCode[z][j][i];
  return (code * (10.0f / static_cast<float>(kBlochMultFactor[z])) -
          static_cast<float>(kBlochAddFactor[z]) * 1e-6f) *
         std::exp(static_cast<float>(kBlochM[j]));
}
}  // namespace

namespace {
// Lagrange interpolation through the first `points` pairs (x[k], y[k]) at xv.
double LagrangeThrough(int points, const double* x, double xv, const float* y) {
  double sum = 0;
  for (int k = 0; k < points; ++k) {
    double term = y[k];
    for (int m = 0; m < points; ++m)
      if (m != k) term *= (xv - x[m]) / (x[k] - x[m]);
    sum += term;
  }
  return sum;
}
}  // namespace

double cint(const double* x, double xv, const float* y) { return LagrangeThrough(4, x, xv, y); }

double qqint(const double* x, double xv, const float* y) { return LagrangeThrough(3, x, xv, y); }

double biqint(double x, double y, const double* xs, const double* ys, const float* t) {
  float rows[3];
  for (int r = 0; r < 3; ++r) rows[r] = static_cast<float>(qqint(xs, x, t + 4 * r));
  return qqint(ys, y, rows);
}

short atom(const char* symbol, double B, double s, double kV, double& fr, double& fi) {
  fr = fi = 0;
  const double M = B * s * s;
  const double debyeWaller = std::exp(-M);
  const int Z = symbol ? atomno(symbol) : -1;
  short status = Z < 1 ? 1 : 0;
  if (B < 0 || B > kBlochB[5]) status = 2;
  if (s < 0) status = 3;
  if (kV < 0 || kV > 10000) return 4;
  if (status != 0) return status;
  if (M > kBlochM[9] || s > kBlochS[26]) return 0;

  const double beta = kV > 0 ? std::sqrt(1.0 - 261127.0 / (kV * (kV + 1022.0) + 261127.0)) : 1.0;
  const int z = Z - 1;

  int j = 2;
  while (j < 25 && s > kBlochS[j]) ++j;
  float elastic[4];
  for (int k = 0; k < 4; ++k) elastic[k] = static_cast<float>(kBlochElastic[z][j - 2 + k]);
  fr = debyeWaller * cint(&kBlochS[j - 2], s, elastic) / 1000.0;

  if (B < kBlochB[0]) return 0;
  int i = 1;
  while (i < 5 && B >= kBlochB[i]) ++i;

  if (M >= kBlochM[7]) {
    const int p = std::min(std::max(i - 2, 0), 2);
    float rows[4];
    for (int r = 0; r < 4; ++r) {
      float ratios[4];
      for (int q = 0; q < 4; ++q) ratios[q] = DecodedAbsorptionRatio(z, 6 + r, p + q);
      rows[r] = static_cast<float>(cint(&kBlochB[p], B, ratios));
    }
    fi = fr * cint(&kBlochM[6], M, rows) / beta;
    return 0;
  }

  int m = 1;
  while (m < 7 && M >= kBlochM[m]) ++m;
  // 4 × 4 grid: rows M indices m-2 .. m+1, columns B indices i-2 .. i+1, rows 4 floats apart.
  float grid[16] = {};
  for (int r = 0; r < 4; ++r) {
    const int row = m - 2 + r;
    if (row < 0) continue;
    for (int c = 0; c < 4; ++c) {
      const int column = i - 2 + c;
      if (column < 0 || column > 5) continue;
      grid[4 * r + c] = DecodedAbsorptionRatio(z, row, column);
    }
  }
  double sum = 0;
  int count = 0;
  for (int r0 = 0; r0 < 2; ++r0) {
    if (m - 2 + r0 < 0) continue;
    for (int c0 = 0; c0 < 2; ++c0) {
      const int firstColumn = i - 2 + c0;
      if (firstColumn < 0 || firstColumn + 2 > 5) continue;
      sum += biqint(B, M, &kBlochB[firstColumn], &kBlochM[m - 2 + r0], &grid[4 * r0 + c0]);
      ++count;
    }
  }
  if (count > 0) fi = sum * fr / (count * beta);
  return 0;
}

}  // namespace bloch
