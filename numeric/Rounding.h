#pragma once
// Rounding, integer tests, powers of two and angle conversion shared by the whole program.
// They compute in single precision where the values are floats, because callers' results (cell
// indices, zone axes, tick positions) depend on exactly where float rounding falls.

namespace numeric {

// Rounds half away from zero: 2.5 → 3, -2.5 → -3.
long near(float x);
// Fractional part in [0, 1); values within 1e-5 of 0 or 1 give 0.
float one(float x);
// near() for any float: values beyond the integer range are integers already and stay as they are.
float RoundHalfAway(float v);
// n! in double: 0! = 1, negative n give 0, and n beyond 170 overflow to infinity.
double Factorial(double n);

}  // namespace numeric

// True when |x| lies within 0.001 of an integer.
bool IsInteger(float x);
// As IsInteger(float); when true, also snaps *x to that integer, keeping its sign.
bool IsInteger(float* x);
// Snaps to a near integer as IsInteger(float*) does, then gives 0 for magnitudes below 1e-5.
float CheckZeroOne(float x);
// True when log2(n) lies within 0.001 of an integer; this tolerance also admits a few sizes next
// to large powers of two (2049), so callers that need an exact power test for that as well.
bool IsPower2(long n);
// The power of two nearest to n on a logarithmic scale (the boundary between 2^k and 2^(k+1)
// lies at 2^(k+0.5)); 1 for n < 1.
long NearestPowerOf2(long n);

// Degrees ↔ radians, in place or by value; asin(1) is taken in the precision of the argument.
void DegreeToRad(float* x);
void DegreeToRad(double* x);
float DegreeToRad(float x);
double DegreeToRad(double x);
void RadToDegree(float* x);
void RadToDegree(double* x);
float RadToDegree(float x);
double RadToDegree(double x);
