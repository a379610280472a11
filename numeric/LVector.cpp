/*
 * Does element-wise arithmetic, length and dot product on a float vector. The binary operators
 * that return a vector work on a copy of the left operand, which therefore sets the result's
 * length, and the scalar ones apply the matching compound assignment to that copy.
 */
#include "numeric/LVector.h"

#include <cmath>

LVector::LVector(short n) : v(n > 0 ? static_cast<std::size_t>(n) : 0) {}

float LVector::Length() const {
  float s = 0;
  for (float e : v) s += e * e;
  return std::sqrt(s);
}

LVector& LVector::operator*=(float s) {
  for (float& e : v) e *= s;
  return *this;
}

LVector& LVector::operator/=(float s) {
  for (float& e : v) e /= s;
  return *this;
}

LVector& LVector::operator+=(float s) {
  for (float& e : v) e += s;
  return *this;
}

LVector& LVector::operator-=(float s) {
  for (float& e : v) e -= s;
  return *this;
}

LVector& LVector::operator=(float value) {
  for (float& e : v) e = value;
  return *this;
}

// Scales by the reciprocal of the length, which must not be 0: (3, 4) has length 5 and becomes
// about (0.6, 0.8).
void LVector::Normalize() { *this *= 1.0f / Length(); }

float operator*(const LVector& a, const LVector& b) {
  float s = 0;
  for (std::size_t i = 0; i < a.v.size(); ++i) s += a.v[i] * b.v[i];
  return s;
}

LVector operator*(const LVector& a, float s) {
  LVector r = a;
  return r *= s;
}

LVector operator/(const LVector& a, float s) {
  LVector r = a;
  return r /= s;
}

LVector operator+(const LVector& a, float s) {
  LVector r = a;
  return r += s;
}

LVector operator-(const LVector& a, float s) {
  LVector r = a;
  return r -= s;
}

LVector operator+(const LVector& a, const LVector& b) {
  LVector r = a;
  for (std::size_t i = 0; i < r.v.size(); ++i) r.v[i] += b.v[i];
  return r;
}

LVector operator-(const LVector& a, const LVector& b) {
  LVector r = a;
  for (std::size_t i = 0; i < r.v.size(); ++i) r.v[i] -= b.v[i];
  return r;
}
