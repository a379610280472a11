/*
 * Does component-wise arithmetic on four-float vectors and brings directions to a standard form.
 * The arithmetic operators treat w like the other components, whereas length, the cross product,
 * GetSimpleD and NormalizeVector compute from x, y and z alone. Comparison and table lookup are
 * exact, so a scaled or slightly rounded direction needs SetIntegerDirection before GetSimpleD can
 * recognise it.
 */
#include "numeric/TVector.h"

#include "numeric/Rounding.h"

#include <cmath>

TVector& TVector::operator=(float value) {
  x = y = z = w = value;
  return *this;
}

float TVector::length() const { return std::sqrt(x * x + y * y + z * z); }

bool TVector::operator==(const TVector& other) const {
  return x == other.x && y == other.y && z == other.z && w == other.w;
}

TVector& TVector::operator+=(const TVector& other) {
  x += other.x;
  y += other.y;
  z += other.z;
  w += other.w;
  return *this;
}

TVector& TVector::operator-=(const TVector& other) {
  x -= other.x;
  y -= other.y;
  z -= other.z;
  w -= other.w;
  return *this;
}

TVector& TVector::operator*=(float s) {
  x *= s;
  y *= s;
  z *= s;
  w *= s;
  return *this;
}

TVector& TVector::operator/=(float s) {
  x /= s;
  y /= s;
  z /= s;
  w /= s;
  return *this;
}

TVector& TVector::operator+=(float s) {
  x += s;
  y += s;
  z += s;
  w += s;
  return *this;
}

TVector& TVector::operator-=(float s) {
  x -= s;
  y -= s;
  z -= s;
  w -= s;
  return *this;
}

void TVector::SetIntegerDirection() {
  float* c[4] = {&x, &y, &z, &w};
  float divisor = 1e10f;
  for (float* p : c) {
    // Given a pointer, IsInteger also snaps the component, so near-zero noise becomes 0 and cannot
    // be chosen as divisor.
    IsInteger(p);
    if (*p != 0 && std::fabs(*p) < divisor) divisor = std::fabs(*p);
  }
  // All quotients are tested before any is stored: (2, 4, 0, 6) becomes (1, 2, 0, 3), but (2, 3,
  // 0, 0) gives 1.5 and keeps its snapped values.
  for (float* p : c)
    if (!IsInteger(std::fabs(*p) / divisor)) return;
  for (float* p : c) *p = static_cast<float>(numeric::near(*p / divisor));
}

int TVector::GetSimpleD() const {
  static constexpr float kSimple[18][3] = {
      {0, 0, 1},  {0, 1, 0},   {1, 0, 0},  {1, 1, 0},  {1, -1, 0}, {-1, 1, 0},
      {1, 2, 0},  {2, 1, 0},   {2, -1, 0}, {-1, 2, 0}, {1, 1, 1},  {-1, -1, 1},
      {-1, 1, 1}, {1, -1, 1},  {1, 0, 1},  {0, 1, 1},  {-1, 0, 1}, {0, -1, 1}};
  // The row number is the result, so reordering the table changes what callers receive: (-1, 1, 0)
  // gives 5, while (0, 0, -1) gives 18.
  for (int i = 0; i < 18; ++i)
    if (x == kSimple[i][0] && y == kSimple[i][1] && z == kSimple[i][2]) return i;
  return 18;
}

TVector operator*(const TVector& v, float s) { return {v.x * s, v.y * s, v.z * s, v.w * s}; }
TVector operator*(float s, const TVector& v) { return v * s; }
TVector operator/(const TVector& v, float s) { return {v.x / s, v.y / s, v.z / s, v.w / s}; }
TVector operator+(const TVector& v, float s) { return {v.x + s, v.y + s, v.z + s, v.w + s}; }
TVector operator-(const TVector& v, float s) { return {v.x - s, v.y - s, v.z - s, v.w - s}; }
TVector operator-(const TVector& v) { return {-v.x, -v.y, -v.z, -v.w}; }

TVector operator+(const TVector& a, const TVector& b) {
  return {a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w};
}

TVector operator-(const TVector& a, const TVector& b) {
  return {a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w};
}

// In C++ ^ binds more loosely than + and ==, so a dot product inside a larger expression needs
// parentheses.
float operator^(const TVector& a, const TVector& b) {
  return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
}

TVector operator*(const TVector& a, const TVector& b) {
  return {a.y * b.z - b.y * a.z, a.z * b.x - a.x * b.z, a.x * b.y - b.x * a.y, 0};
}

bool NormalizeVector(TVector& v) {
  const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  // The negated comparison also catches a NaN length, which a plain length <= 0 would let through.
  if (!(length > 0.0f) || !std::isfinite(length)) return false;
  v = TVector(v.x / length, v.y / length, v.z / length, 0.0f);
  return true;
}
