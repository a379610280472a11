#include "builder/CellGeometry.h"

#include <cmath>

#include "builder/Xtal.h"
#include "numeric/Rounding.h"

namespace qrvs::builder {

namespace {

float& At(TVector& v, int i) { return i == 0 ? v.x : i == 1 ? v.y : i == 2 ? v.z : v.w; }
float At(const TVector& v, int i) { return i == 0 ? v.x : i == 1 ? v.y : i == 2 ? v.z : v.w; }

}  // namespace

void CopyMatrix(const TMatrix& source, TMatrix& destination) { destination = source; }

void MultiplyMatrix(const TMatrix& a, const TMatrix& b, TMatrix& c) {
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

void CopyVector(const TVector& source, TVector& destination) { destination = source; }

void VectorCrossProduct(const TVector& a, const TVector& b, TVector& c) {
  c = TVector(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x, 0.0f);
}

float VectorDotProduct(const TVector& a, const TVector& b) {
  return a.x * b.x + a.y * b.y + a.z * b.z;
}

bool NormalizeVector(TVector& v) {
  const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  if (!(length > 0.0f) || !std::isfinite(length)) return false;
  v = TVector(v.x / length, v.y / length, v.z / length, 0.0f);
  return true;
}

bool SetTMatrix(TMatrix& T, const Xtal& crystal) {
  const float ca = CheckZeroOne(std::cos(crystal.alpha));
  const float cb = CheckZeroOne(std::cos(crystal.beta));
  const float cg = CheckZeroOne(std::cos(crystal.gamma));
  const float sg = CheckZeroOne(std::sin(crystal.gamma));
  const float v2 = 1.0f - ca * ca - cb * cb - cg * cg + 2.0f * ca * cb * cg;
  // A cell flatter than V' = 0.001 counts as having no volume: float rounding leaves such
  // residues where the exact V'² is 0 (three angles of 120°).
  if (!(crystal.a > 0) || !(crystal.b > 0) || !(crystal.c > 0) || !(v2 > 1e-6f) || !(sg != 0) ||
      !std::isfinite(crystal.a * crystal.b * crystal.c * v2))
    return false;
  const float v = std::sqrt(v2);
  TMatrix t;
  t.m[0][0] = crystal.a;
  t.m[1][0] = crystal.b * cg;
  t.m[1][1] = crystal.b * sg;
  t.m[2][0] = crystal.c * cb;
  t.m[2][1] = crystal.c * (ca - cb * cg) / sg;
  t.m[2][2] = crystal.c * v / sg;
  t.m[3][3] = 1.0f;
  T = t;
  return true;
}

void SetSMatrix(TMatrix& S, const Xtal& crystal) {
  const float ca = CheckZeroOne(std::cos(crystal.alpha));
  const float cb = CheckZeroOne(std::cos(crystal.beta));
  const float cg = CheckZeroOne(std::cos(crystal.gamma));
  const float a = crystal.a, b = crystal.b, c = crystal.c;
  TMatrix s;
  s.m[0][0] = a * a;
  s.m[0][1] = s.m[1][0] = a * b * cg;
  s.m[0][2] = s.m[2][0] = a * c * cb;
  s.m[1][1] = b * b;
  s.m[1][2] = s.m[2][1] = b * c * ca;
  s.m[2][2] = c * c;
  s.m[3][3] = 1.0f;
  S = s;
}

bool SetRMatrix(const TVector& first, const TVector& second, const TMatrix& T, TMatrix& R) {
  TMatrix tt;
  TransposeMatrix(T, tt);
  TVector c1, c2, c3;
  builder::MultiplyMatrixVector(tt, TVector(first.x, first.y, first.z, 0), c1);
  builder::MultiplyMatrixVector(tt, TVector(second.x, second.y, second.z, 0), c2);
  if (!builder::NormalizeVector(c1) || !builder::NormalizeVector(c2)) return false;
  builder::VectorCrossProduct(c1, c2, c3);
  if (!builder::NormalizeVector(c3)) return false;
  TMatrix f;
  const TVector* rows[3] = {&c1, &c2, &c3};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) f.m[i][j] = At(*rows[i], j);
  f.m[3][3] = 1.0f;
  return InvertMatrix(f, R);
}

void CreateXRotMatrix(TMatrix& m, float degrees) {
  const float r = DegreeToRad(degrees);
  const float c = std::cos(r), s = std::sin(r);
  m = TMatrix(1.0f);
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
  TransposeMatrix(inverse, transposed);
  builder::MultiplyMatrixVector(transposed, g, out);
  return true;
}

TReciprocalCell ReciprocalCell(const Xtal& x) {
  const float ca = std::cos(x.alpha), cb = std::cos(x.beta), cg = std::cos(x.gamma);
  const float sa = std::sin(x.alpha), sb = std::sin(x.beta), sg = std::sin(x.gamma);
  const float volume =
      x.a * x.b * x.c * std::sqrt(1.0f - ca * ca - cb * cb - cg * cg + 2.0f * ca * cb * cg);
  TReciprocalCell r;
  r.aStar = x.b * x.c * sa / volume;
  r.bStar = x.a * x.c * sb / volume;
  r.cStar = x.a * x.b * sg / volume;
  r.cosAlphaStar = (cb * cg - ca) / (sb * sg);
  r.cosBetaStar = (ca * cg - cb) / (sa * sg);
  r.cosGammaStar = (ca * cb - cg) / (sa * sb);
  return r;
}

namespace {

float RecipDot(const TVector& g1, const TVector& g2, const TReciprocalCell& r) {
  return g1.x * g2.x * r.aStar * r.aStar + g1.y * g2.y * r.bStar * r.bStar +
         g1.z * g2.z * r.cStar * r.cStar +
         (g1.x * g2.y + g1.y * g2.x) * r.aStar * r.bStar * r.cosGammaStar +
         (g1.x * g2.z + g1.z * g2.x) * r.aStar * r.cStar * r.cosBetaStar +
         (g1.y * g2.z + g1.z * g2.y) * r.bStar * r.cStar * r.cosAlphaStar;
}

}  // namespace

float LengthOfRealVector(const TVector& v, const Xtal& x) {
  const float u = v.x, w1 = v.y, w = v.z;
  return std::sqrt(u * u * x.a * x.a + w1 * w1 * x.b * x.b + w * w * x.c * x.c +
                   2 * u * w1 * x.a * x.b * std::cos(x.gamma) +
                   2 * u * w * x.a * x.c * std::cos(x.beta) +
                   2 * w1 * w * x.b * x.c * std::cos(x.alpha));
}

float LengthOfRecipVector(const TVector& g, const Xtal& crystal) {
  return std::sqrt(RecipDot(g, g, ReciprocalCell(crystal)));
}

float FindAngleBetweenReflections(const TVector& g1, const TVector& g2, const Xtal& crystal) {
  const TReciprocalCell r = ReciprocalCell(crystal);
  const float cosine = RecipDot(g1, g2, r) / (std::sqrt(RecipDot(g1, g1, r)) *
                                               std::sqrt(RecipDot(g2, g2, r)));
  // Rounding may carry the cosine of parallel normals just past ±1.
  return RadToDegree(std::acos(std::fmax(-1.0f, std::fmin(1.0f, cosine))));
}

void FracVecToIntVec(TVector& v) {
  v.w = 0;
  float w[3] = {CheckZeroOne(v.x), CheckZeroOne(v.y), CheckZeroOne(v.z)};
  float smallest = 1000.0f;
  for (float c : w)
    if (c != 0.0f && std::fabs(c) < smallest) smallest = std::fabs(c);
  for (int pass = 1; pass <= 5; ++pass) {
    bool whole = true;
    for (float& c : w) c = pass == 1 ? c / smallest : c * static_cast<float>(pass);
    for (float& c : w) {
      const float n = static_cast<float>(numeric::near(c));
      if (std::fabs(c - n) >= 0.01f) {
        whole = false;
        break;
      }
      c = n;
    }
    if (whole) {
      v.x = w[0], v.y = w[1], v.z = w[2];
      return;
    }
  }
}

}  // namespace qrvs::builder
