/*
 * Does the builder's matrix and vector arithmetic and turns directions and plane normals between
 * lattice and Cartesian terms. The functions share no state: results go to the return value or an
 * output argument, and cell quantities come from the crystal's cell at each call. A matrix from
 * SetTMatrix is what SetRMatrix takes to build a frame, and one from SetSMatrix can serve
 * RecipToRlVector as its metric. Callers must check the bool results before using an output.
 */
#include "builder/CellGeometry.h"

#include <cmath>

#include "builder/Xtal.h"
#include "numeric/Rounding.h"

namespace qrvs::builder {

namespace {

// An index other than 0, 1 or 2 reaches w.
float& At(TVector& v, int i) { return i == 0 ? v.x : i == 1 ? v.y : i == 2 ? v.z : v.w; }
float At(const TVector& v, int i) { return i == 0 ? v.x : i == 1 ? v.y : i == 2 ? v.z : v.w; }

}  // namespace

void MultiplyMatrix(const TMatrix& a, const TMatrix& b, TMatrix& c) {
  // Summed in a local, so c may be the same object as a or b.
  TMatrix product;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      float s = 0;
      for (int k = 0; k < 4; ++k) s += a.m[i][k] * b.m[k][j];
      product.m[i][j] = s;
    }
  c = product;
}

void MultiplyMatrixVector(const TMatrix& m, const TVector& v, TVector& out) {
  TVector r;
  for (int i = 0; i < 4; ++i) {
    float s = 0;
    for (int j = 0; j < 4; ++j) s += m.m[i][j] * At(v, j);
    At(r, i) = s;
  }
  out = r;
}

void VectorCrossProduct(const TVector& a, const TVector& b, TVector& c) {
  c = TVector(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x, 0.0f);
}

float VectorDotProduct(const TVector& a, const TVector& b) {
  return a.x * b.x + a.y * b.y + a.z * b.z;
}

bool SetTMatrix(TMatrix& T, const Xtal& crystal) {
  const TUnitCell cell = crystal.Cell();
  if (!cell.HasVolume()) return false;
  T = cell.CellMatrix();
  return true;
}

void SetSMatrix(TMatrix& S, const Xtal& crystal) { S = crystal.Cell().Metric(); }

bool SetRMatrix(const TVector& first, const TVector& second, const TMatrix& T, TMatrix& R) {
  TMatrix tt;
  TransposeMatrix(T, tt);
  TVector c1, c2, c3;
  // T holds the cell vectors as rows, hence the transpose; w = 0 keeps the fourth column out.
  builder::MultiplyMatrixVector(tt, TVector(first.x, first.y, first.z, 0), c1);
  builder::MultiplyMatrixVector(tt, TVector(second.x, second.y, second.z, 0), c2);
  if (!NormalizeVector(c1) || !NormalizeVector(c2)) return false;
  builder::VectorCrossProduct(c1, c2, c3);
  // Parallel directions have a zero cross product, so they are caught here.
  if (!NormalizeVector(c3)) return false;
  TMatrix f;
  const TVector* rows[3] = {&c1, &c2, &c3};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) f.m[i][j] = At(*rows[i], j);
  f.m[3][3] = 1.0f;
  // c1 and c2 need not be perpendicular, so the transpose could not stand in for the inverse.
  return InvertMatrix(f, R);
}

void CreateXRotMatrix(TMatrix& m, float degrees) {
  const float r = DegreeToRad(degrees);
  const float c = std::cos(r), s = std::sin(r);
  m = TMatrix(1.0f);
  // With M·v, +90 degrees carries y to z; a row vector multiplied from the left turns the other
  // way.
  m.m[1][1] = c, m.m[1][2] = -s, m.m[2][1] = s, m.m[2][2] = c;
}

void CreateZRotMatrix(TMatrix& m, float degrees) {
  const float r = DegreeToRad(degrees);
  const float c = std::cos(r), s = std::sin(r);
  m = TMatrix(1.0f);
  m.m[0][0] = c, m.m[0][1] = -s, m.m[1][0] = s, m.m[1][1] = c;
}

bool RecipToRlVector(const TVector& g, TVector& out, const TMatrix& m) {
  TMatrix inverse, transposed;
  if (!InvertMatrix(m, inverse)) return false;
  // Makes no difference for a symmetric metric, but matters for a cell matrix.
  TransposeMatrix(inverse, transposed);
  builder::MultiplyMatrixVector(transposed, g, out);
  return true;
}

TReciprocalCell ReciprocalCell(const Xtal& crystal) { return crystal.Cell().Reciprocal(); }

float LengthOfRealVector(const TVector& v, const Xtal& crystal) { return crystal.Cell().LengthOfRealVector(v); }

float LengthOfRecipVector(const TVector& g, const Xtal& crystal) { return ReciprocalCell(crystal).Length(g); }

float FindAngleBetweenReflections(const TVector& g1, const TVector& g2, const Xtal& crystal) {
  const TReciprocalCell r = ReciprocalCell(crystal);
  const float cosine = r.Dot(g1, g2) / (r.Length(g1) * r.Length(g2));
  // Rounding may carry the cosine of parallel normals just past ±1.
  return RadToDegree(std::acos(std::fmax(-1.0f, std::fmin(1.0f, cosine))));
}

void FracVecToIntVec(TVector& v) {
  v.w = 0;
  float w[3] = {CheckZeroOne(v.x), CheckZeroOne(v.y), CheckZeroOne(v.z)};
  // Stays 1000 when no component is nonzero, so the first pass divides by a nonzero number.
  float smallest = 1000.0f;
  for (float c : w)
    if (c != 0.0f && std::fabs(c) < smallest) smallest = std::fabs(c);
  for (int pass = 1; pass <= 5; ++pass) {
    bool whole = true;
    // For (0.5, 1/3, 0) pass 1 gives (1.5, 1, 0), not whole; pass 2 doubles it to (3, 2, 0), which
    // is stored.
    for (float& c : w) c = pass == 1 ? c / smallest : c * static_cast<float>(pass);
    for (float& c : w) {
      const float n = static_cast<float>(numeric::near(c));
      if (std::fabs(c - n) >= 0.01f) {
        whole = false;
        break;
      }
      // Snapping at once keeps the rounding error of this component from growing in later passes.
      c = n;
    }
    if (whole) {
      v.x = w[0], v.y = w[1], v.z = w[2];
      return;
    }
  }
}

}  // namespace qrvs::builder
