#pragma once
// A single-precision complex number, laid out as the (real, imaginary) pairs of complex arrays.

struct Cmplx {
  float re = 0;
  float im = 0;
};
