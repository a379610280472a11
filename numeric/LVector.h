#pragma once
// Variable-length float vector. Copies are deep.

#include <vector>

struct LVector {
  std::vector<float> v;  // the n elements

  // n elements, each 0 (the storage is value-initialised); n < 0 gives an empty vector.
  explicit LVector(short n);

  short n() const { return static_cast<short>(v.size()); }

  // Square root of the sum of squares; 0 for an empty vector.
  float Length() const;
  LVector& operator*=(float s);
  LVector& operator/=(float s);
  LVector& operator+=(float s);
  LVector& operator-=(float s);
  LVector& operator=(float value);
  void Normalize();
};

// Dot product over the first operand's elements; the second must hold at least as many.
float operator*(const LVector& a, const LVector& b);
LVector operator*(const LVector& a, float s);
LVector operator/(const LVector& a, float s);
LVector operator+(const LVector& a, float s);
LVector operator-(const LVector& a, float s);
// Element-wise over the first operand's length; the second must hold at least as many.
LVector operator+(const LVector& a, const LVector& b);
LVector operator-(const LVector& a, const LVector& b);
