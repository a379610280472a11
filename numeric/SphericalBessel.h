#pragma once
// Spherical Bessel functions of the first (j_n) and second (y_n) kind for orders 0 to 3, in closed
// form (Abramowitz and Stegun, 10.1.11 and 10.1.12). Other orders give 0. j_n(0) is the limit
// (1 for n = 0, else 0); y_n is singular at 0 and is not special-cased there.

float sphericaljn(int n, float x);
float sphericalyn(int n, float x);
