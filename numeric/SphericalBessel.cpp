/*
 * Evaluates closed forms from one set of shared terms, with powers, sine and cosine computed once
 * per call, and narrows the result to float at the end.
 */
#include "numeric/SphericalBessel.h"

#include <cmath>

namespace {

// Evaluated in double from the float argument; x² and x³ are formed in float as the callers'
// tabulated values assume.
struct Terms {
  // s and c are computed from the member x, so x must stay declared before them.
  explicit Terms(float xf)
      : x(xf), x2(xf * xf), x3(xf * xf * xf), s(std::sin(x)), c(std::cos(x)) {}
  double x, x2, x3, s, c;
};

}  // namespace

float sphericaljn(int n, float xf) {
  if (n < 0 || n > 3) return 0;
  // Handled before the formulas, which would divide 0 by 0.
  if (xf == 0) return n == 0 ? 1.0f : 0.0f;
  const Terms t(xf);
  switch (n) {
    case 0: return static_cast<float>(t.s / t.x);
    case 1: return static_cast<float>(t.s / t.x2 - t.c / t.x);
    case 2: return static_cast<float>((3.0 / t.x2 - 1.0) * t.s / t.x - 3.0 * t.c / t.x2);
    // The range check above leaves only n = 3 for this branch.
    default:
      return static_cast<float>((15.0 / t.x3 - 6.0 / t.x) * t.s / t.x -
                                (15.0 / t.x2 - 1.0) * t.c / t.x);
  }
}

float sphericalyn(int n, float xf) {
  if (n < 0 || n > 3) return 0;
  const Terms t(xf);
  switch (n) {
    case 0: return static_cast<float>(-t.c / t.x);
    case 1: return static_cast<float>(-t.c / t.x2 - t.s / t.x);
    case 2: return static_cast<float>((1.0 - 3.0 / t.x2) * t.c / t.x - 3.0 * t.s / t.x2);
    default:
      return static_cast<float>((6.0 / t.x - 15.0 / t.x3) * t.c / t.x -
                                (15.0 / t.x2 - 1.0) * t.s / t.x);
  }
}
