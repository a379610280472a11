#pragma once
// Operators and functions that return a new TArray and leave their operands unchanged. A result
// has the left operand's width and height (the array operand's when the other is a number), is
// complex when either operand is, has no computed statistics and storage mode 0. Two arrays of
// unequal element count are reported as the compound operator reports them, and the result is a
// whole copy of the left operand.

#include "numeric/TArray.h"

TArray operator+(const TArray& a, const TArray& b);
TArray operator-(const TArray& a, const TArray& b);
TArray operator*(const TArray& a, const TArray& b);
TArray operator/(const TArray& a, const TArray& b);

TArray operator*(const TArray& a, float x);
TArray operator*(float x, const TArray& a);
TArray operator/(const TArray& a, float x);  // × (1/x); no test for 0
// x is added to (taken from) real values or real parts; imaginary parts are kept.
TArray operator+(const TArray& a, float x);
TArray operator+(float x, const TArray& a);
TArray operator-(const TArray& a, float x);
TArray operator-(float x, const TArray& a);  // complex: (x − re, −im)
TArray operator/(float x, const TArray& a);  // complex: x (re, −im) / (re² + im²)
// Real: v^p with 0 staying 0; complex: z^p = |z|^p (cos pθ, sin pθ).
TArray operator^(const TArray& a, float p);

TArray operator*(const TArray& a, const Cmplx& c);
TArray operator*(const Cmplx& c, const TArray& a);
TArray operator/(const TArray& a, const Cmplx& c);
TArray operator+(const TArray& a, const Cmplx& c);
TArray operator+(const Cmplx& c, const TArray& a);
TArray operator-(const TArray& a, const Cmplx& c);
TArray operator-(const Cmplx& c, const TArray& a);

// exp(i·a) of a's size and storage mode: (cos a, sin a) for a real a, e^(−y) (cos x, sin x) for
// a complex a = x + iy.
TArray MakeCosISin(const TArray& a);

namespace numeric {

// New arrays of the argument's size and type, by the in-place functions of TArray (pow without
// the rule for 0).
TArray log(const TArray& a);
TArray log10(const TArray& a);
TArray sqrt(const TArray& a);
TArray sq(const TArray& a);
TArray exp(const TArray& a);
TArray pow(const TArray& a, float p);
TArray sin(const TArray& a);
TArray cos(const TArray& a);
TArray tan(const TArray& a);
TArray asin(const TArray& a);
TArray acos(const TArray& a);
TArray atan(const TArray& a);
TArray sinh(const TArray& a);
TArray cosh(const TArray& a);
TArray tanh(const TArray& a);
TArray asinh(const TArray& a);
TArray acosh(const TArray& a);
TArray atanh(const TArray& a);

}  // namespace numeric
