#pragma once
// A 4x4 single-precision matrix stored by rows: m[r][c] is row r, column c. Orientation,
// rotation and symmetry-operator matrices use the upper-left 3x3 block, with column 3 holding a
// translation where the vector's w is 1. Products run over all four rows and columns.

#include "numeric/TVector.h"

struct TMatrix {
  float m[4][4] = {};

  TMatrix() = default;
  // value on the four diagonal elements ([3][3] included), 0 elsewhere: TMatrix(1) is the identity.
  explicit TMatrix(float diagonal);

  TMatrix& operator=(float diagonal);

  // Each of these changes all sixteen elements (a scalar added is added off the diagonal too).
  TMatrix& operator*=(float s);
  TMatrix& operator+=(float s);
  TMatrix& operator-=(float s);
  TMatrix& operator+=(const TMatrix& other);
  TMatrix& operator-=(const TMatrix& other);

  // Exact comparison of all sixteen elements.
  bool operator==(const TMatrix& other) const;
  bool operator!=(const TMatrix& other) const { return !(*this == other); }
};

TVector operator*(const TMatrix& a, const TVector& v);
TMatrix operator*(const TMatrix& a, const TMatrix& b);
TMatrix operator+(const TMatrix& a, const TMatrix& b);
TMatrix operator-(const TMatrix& a, const TMatrix& b);

// Writes the inverse of source's upper-left 3x3 block (adjugate over determinant) into inverse,
// and 0, 0, 0, 1 into its row and column 3: a translation in source is dropped. source and
// inverse may be the same matrix. False, inverse untouched, when the block is singular: its
// determinant is not finite or vanishes beside the product of its row lengths (float rounding
// leaves about 1e-7 of that product in the determinant of exactly dependent rows).
bool InvertMatrix(const TMatrix& source, TMatrix& inverse);
// transposed[r][c] = source[c][r]; source and transposed may be the same matrix.
void TransposeMatrix(const TMatrix& source, TMatrix& transposed);
