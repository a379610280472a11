/*
 * Element-wise arithmetic, products, inversion and transposition of 4x4 matrices. The binary sum
 * and difference copy the left operand and run the compound operators on that copy. Products,
 * inverse and transpose finish reading their operands, or copy them, before a result is stored, so
 * a result may replace an operand.
 */
#include "numeric/TMatrix.h"

#include <cmath>

TMatrix::TMatrix(float diagonal) { *this = diagonal; }

TMatrix& TMatrix::operator=(float diagonal) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) m[r][c] = r == c ? diagonal : 0.0f;
  return *this;
}

TMatrix& TMatrix::operator*=(float s) {
  for (auto& row : m)
    for (float& e : row) e *= s;
  return *this;
}

TMatrix& TMatrix::operator+=(float s) {
  for (auto& row : m)
    for (float& e : row) e += s;
  return *this;
}

TMatrix& TMatrix::operator-=(float s) {
  for (auto& row : m)
    for (float& e : row) e -= s;
  return *this;
}

TMatrix& TMatrix::operator+=(const TMatrix& other) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) m[r][c] += other.m[r][c];
  return *this;
}

TMatrix& TMatrix::operator-=(const TMatrix& other) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) m[r][c] -= other.m[r][c];
  return *this;
}

// A NaN element makes a matrix unequal even to itself, while 0 and -0 compare equal.
bool TMatrix::operator==(const TMatrix& other) const {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c)
      if (m[r][c] != other.m[r][c]) return false;
  return true;
}

TVector operator*(const TMatrix& a, const TVector& v) {
  float out[4];
  for (int r = 0; r < 4; ++r)
    out[r] = a.m[r][0] * v.x + a.m[r][1] * v.y + a.m[r][2] * v.z + a.m[r][3] * v.w;
  return {out[0], out[1], out[2], out[3]};
}

TMatrix operator*(const TMatrix& a, const TMatrix& b) {
  TMatrix p;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) {
      float s = 0;
      for (int k = 0; k < 4; ++k) s += a.m[r][k] * b.m[k][c];
      p.m[r][c] = s;
    }
  return p;
}

TMatrix operator+(const TMatrix& a, const TMatrix& b) {
  TMatrix s = a;
  return s += b;
}

TMatrix operator-(const TMatrix& a, const TMatrix& b) {
  TMatrix s = a;
  return s -= b;
}

bool InvertMatrix(const TMatrix& source, TMatrix& inverse) {
  // Relative size below which the determinant counts as zero.
  constexpr double kSingularDeterminant = 1e-6;
  const auto& m = source.m;
  // The cofactors, already transposed, so t[r][c] belongs to inverse[r][c]. They are complete
  // before inverse is written, since m refers to source.
  float t[3][3] = {
      {m[1][1] * m[2][2] - m[1][2] * m[2][1], m[0][2] * m[2][1] - m[0][1] * m[2][2],
       m[0][1] * m[1][2] - m[0][2] * m[1][1]},
      {m[1][2] * m[2][0] - m[1][0] * m[2][2], m[0][0] * m[2][2] - m[0][2] * m[2][0],
       m[0][2] * m[1][0] - m[0][0] * m[1][2]},
      {m[1][0] * m[2][1] - m[1][1] * m[2][0], m[0][1] * m[2][0] - m[0][0] * m[2][1],
       m[0][0] * m[1][1] - m[0][1] * m[1][0]}};
  const float det = m[0][0] * t[0][0] + m[0][1] * t[1][0] + m[0][2] * t[2][0];
  double rows = 1;
  for (int r = 0; r < 3; ++r)
    rows *= std::sqrt(double(m[r][0]) * m[r][0] + double(m[r][1]) * m[r][1] + double(m[r][2]) * m[r][2]);
  // The product of row lengths bounds |det|, so the test is independent of scale: a diagonal of
  // 0.001 gives about 1e-9 for both, ratio 1, and is inverted. With a zero row both sides are 0,
  // which <= still rejects. NaN would fail the comparison, hence the isfinite tests.
  if (!std::isfinite(det) || !std::isfinite(rows) || std::fabs(double(det)) <= kSingularDeterminant * rows)
    return false;
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) inverse.m[r][c] = t[r][c] / det;
    inverse.m[r][3] = 0;
    inverse.m[3][r] = 0;
  }
  inverse.m[3][3] = 1;
  return true;
}

void TransposeMatrix(const TMatrix& source, TMatrix& transposed) {
  // In place, [0][1] is overwritten before [1][0] needs its old value; the copy keeps it.
  const TMatrix copy = source;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) transposed.m[r][c] = copy.m[c][r];
}
