#pragma once
// The builder's geometry kit: 4x4 float matrices stored by rows (m[i][j] is row i, column j) and
// four-component vectors (w is 0 for directions and plane normals). Points are row vectors
// multiplied from the left in the views; here a matrix times a vector is M·v over all four
// components. A crystal's cell matrix T has the Cartesian cell vectors a, b, c [Å] as its rows
// (a along x, b in the x-y plane), so Cartesian = Tᵀ·fractional; its metric is
// S[i][j] = a_i · a_j [Å²]. A plane normal (h k l) is a reciprocal vector: the real direction
// parallel to it is S⁻¹·(h k l), its Cartesian form T⁻¹·(h k l), of length 1/d.
//
// Operations that could divide by zero (a zero vector, a singular matrix, a cell whose angles
// leave no volume) answer false and leave their output as it was, so no NaN spreads into the
// matrices that are built from theirs.

#include "crystal/TReciprocalCell.h"
#include "numeric/TMatrix.h"
#include "numeric/TVector.h"

namespace qrvs::builder {

struct Xtal;

// c = a·b.
void MultiplyMatrix(const TMatrix& a, const TMatrix& b, TMatrix& c);
// out = m·v over all four components.
void MultiplyMatrixVector(const TMatrix& m, const TVector& v, TVector& out);
// c = a × b on the first three components; c.w = 0.
void VectorCrossProduct(const TVector& a, const TVector& b, TVector& c);
float VectorDotProduct(const TVector& a, const TVector& b);

// The cell matrix of the crystal's cell (TUnitCell::CellMatrix). False, T untouched, when the
// cell has no volume (TUnitCell::HasVolume).
bool SetTMatrix(TMatrix& T, const Xtal& crystal);
// The metric of the crystal's cell (TUnitCell::Metric).
void SetSMatrix(TMatrix& S, const Xtal& crystal);
// The frame of two fractional directions of a crystal: c1 = Tᵀ·first, c2 = Tᵀ·second, c3 =
// c1 × c2, each normalised; R = inverse of the matrix with rows c1, c2, c3. False, R untouched,
// when a direction is zero or the two are parallel.
bool SetRMatrix(const TVector& first, const TVector& second, const TMatrix& T, TMatrix& R);
void CreateXRotMatrix(TMatrix& m, float degrees);
void CreateZRotMatrix(TMatrix& m, float degrees);
// out = (M⁻¹)ᵀ·g; with a metric S as M the real direction parallel to the plane normal g. False,
// out untouched, when M is singular.
bool RecipToRlVector(const TVector& g, TVector& out, const TMatrix& m);

// The reciprocal cell of the crystal's cell (TUnitCell::Reciprocal).
TReciprocalCell ReciprocalCell(const Xtal& crystal);
// [Å] of the direction [u v w].
float LengthOfRealVector(const TVector& v, const Xtal& crystal);
// [1/Å] of the plane normal (h k l), no factor 2π.
float LengthOfRecipVector(const TVector& g, const Xtal& crystal);
// [degrees] between two plane normals.
float FindAngleBetweenReflections(const TVector& g1, const TVector& g2, const Xtal& crystal);
// Replaces the direction by small whole numbers in the same ratio when it can: the components
// snapped (CheckZeroOne) and divided by the smallest nonzero magnitude (at most 1000), then
// multiplied by 2, 3, 4 and 5 in turn (cumulative factors 2, 6, 24, 120) until each lies within
// 0.01 of a whole number. w becomes 0; when no pass succeeds x, y, z stay.
void FracVecToIntVec(TVector& v);

}  // namespace qrvs::builder
