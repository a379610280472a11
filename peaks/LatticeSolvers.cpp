/*
 * Solves the small linear systems of the lattice fits. The two 3 × 3 entry points share one
 * computation and differ only in the message, while SolveLinearEquations first runs LUDecompose
 * and then replays its row swaps on the right-hand side. A system counts as singular by a
 * threshold, so a nearly dependent one is refused as well.
 */
#include "peaks/LatticeSolvers.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "app/UserMessages.h"
#include "numeric/TMatrix.h"
#include "numeric/TVector.h"

namespace {

float Determinant3(const float (&c)[3][3]) {
  return c[0][0] * (c[1][1] * c[2][2] - c[1][2] * c[2][1]) - c[0][1] * (c[1][0] * c[2][2] - c[1][2] * c[2][0]) +
         c[0][2] * (c[1][0] * c[2][1] - c[1][1] * c[2][0]);
}

float VectorComponent(const TVector& v, int i) { return i == 0 ? v.x : i == 1 ? v.y : v.z; }

}  // namespace

bool Solve3LinearEquation(const TMatrix& m, const TVector& b, TVector& x) {
  if (Solve3LinearEquationQuietly(m, b, x)) return true;
  PutMessage("\nDeterminant = 0 in Solve3LinearEquation");
  return false;
}

bool Solve3LinearEquationQuietly(const TMatrix& m, const TVector& b, TVector& x) {
  float block[3][3];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) block[i][j] = m.m[i][j];
  const float det = Determinant3(block);
  // Negated so that a NaN determinant is refused too. The limit is absolute, so it depends on the
  // scale of the matrix: a diagonal of three 1e-4 has determinant 1e-12 and fails.
  if (!(std::fabs(det) >= 1e-10f)) return false;
  float result[3];
  for (int column = 0; column < 3; ++column) {
    float replaced[3][3];
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) replaced[i][j] = j == column ? VectorComponent(b, i) : block[i][j];
    result[column] = Determinant3(replaced) / det;
  }
  x.x = result[0], x.y = result[1], x.z = result[2];
  return true;
}

namespace {
// The smallest pivot, relative to the largest element of its row, that counts as non-zero.
constexpr float kSingularPivot = 1e-6f;
}  // namespace

int LUDecompose(std::vector<std::vector<float>>& a, std::vector<int>& index, float& d) {
  const int n = static_cast<int>(a.size());
  std::vector<float> scale(static_cast<std::size_t>(n));
  index.assign(static_cast<std::size_t>(n), 0);
  d = 1;
  for (int i = 0; i < n; ++i) {
    float big = 0;
    for (int j = 0; j < n; ++j) big = std::max(big, std::fabs(a[i][j]));
    if (big == 0) return 0;
    // Pivots are compared relative to their row's largest element, so multiplying an equation by a
    // constant does not make it a better pivot.
    scale[i] = 1 / big;
  }
  for (int j = 0; j < n; ++j) {
    for (int i = 0; i < j; ++i) {
      float sum = a[i][j];
      for (int m = 0; m < i; ++m) sum -= a[i][m] * a[m][j];
      a[i][j] = sum;
    }
    float big = 0;
    int pivot = j;
    for (int i = j; i < n; ++i) {
      float sum = a[i][j];
      for (int m = 0; m < j; ++m) sum -= a[i][m] * a[m][j];
      a[i][j] = sum;
      // A later row wins a tie.
      if (const float merit = scale[i] * std::fabs(sum); merit >= big) {
        big = merit;
        pivot = i;
      }
    }
    if (pivot != j) {
      std::swap(a[pivot], a[j]);
      d = -d;
      // Row j is finished, so only the scale of the row moved down to pivot is still needed.
      scale[pivot] = scale[j];
    }
    // Records the swap made at step j, not a final order: the swaps have to be replayed from j = 0
    // upwards.
    index[j] = pivot;
    // A pivot that vanishes against its row's scale leaves the system without a solution.
    if (!(big >= kSingularPivot)) return 0;
    for (int i = j + 1; i < n; ++i) a[i][j] /= a[j][j];
  }
  return 1;
}

// For rows (0, 2), (4, 1) and b = (2, 9) the rows are swapped, b becomes (9, 2), and back
// substitution gives x₁ = 2/2 = 1, x₀ = (9 − 1)/4 = 2. A singular result leaves b as it was, but a
// may be partly decomposed.
int SolveLinearEquations(std::vector<std::vector<float>>& a, std::vector<float>& b) {
  std::vector<int> index;
  float d = 1;
  if (const int result = LUDecompose(a, index, d); result != 1) return result;
  const int n = static_cast<int>(a.size());
  int first = -1;
  for (int i = 0; i < n; ++i) {
    const int p = index[i];
    float sum = b[p];
    b[p] = b[i];
    // Until the first non-zero right-hand side the products would all be zero, so first skips
    // them.
    if (first >= 0)
      for (int j = first; j < i; ++j) sum -= a[i][j] * b[j];
    else if (sum != 0)
      first = i;
    b[i] = sum;
  }
  for (int i = n - 1; i >= 0; --i) {
    float sum = b[i];
    for (int j = i + 1; j < n; ++j) sum -= a[i][j] * b[j];
    b[i] = sum / a[i][i];
  }
  return 1;
}
