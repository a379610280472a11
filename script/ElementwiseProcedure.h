#pragma once
// The element-wise procedure that the built-ins of element-wise mathematics, of complex parts
// and of rounding share: one function of a number, a complex number, every pixel of an image
// and every voxel of a volume, always into a new value; the argument is never changed.

#include <complex>
#include <cstddef>

class TArray;
class TArray3D;

namespace qrvs::script {

class TBuiltinCall;

struct TElementwise {
  const char* countText;  // thrown when fewer arguments than needed are given
  const char* typeText;   // thrown for a value the function does not take
  float (*number)(float x, float p);
  // Null: complex numbers are not taken.
  std::complex<double> (*complex)(std::complex<double> z, double p);
  void (*array)(TArray& a, float p);
  void (*volume)(TArray3D& a, float p);
  // Real values only: complex numbers and complex data are refused.
  bool realOnly = false;
  // The result is real (complex parts): the image or volume is marked real afterwards.
  bool realResult = false;
  // Also marks a transform's result as an ordinary real-space image (phases).
  bool leavesReciprocalSpace = false;
  // A complex number gives a number (its part) rather than a complex number.
  bool complexGivesNumber = false;
};

// Fetches `arguments` arguments (the second read as a number p) and applies f to the first.
bool ApplyElementwise(TBuiltinCall& call, const TElementwise& f, std::size_t arguments);

// The number function of the built-in in row `row` of the table when it is an element-wise
// function of one argument (its value for a number x is number(x, 0)); null for every other row.
// A call of such a built-in on a number needs no argument frame.
using ElementwiseNumber = float (*)(float x, float p);
ElementwiseNumber OneArgumentNumberFunction(std::size_t row);

}  // namespace qrvs::script
