/*
 * Narrows a sign-changing bracket, taking a Newton step where it stays inside and converges fast
 * enough, and halving the bracket otherwise.
 */
#include "numeric/RootFinding.h"

#include <cmath>

namespace numeric {

std::optional<double> rtsafe(const TFunctionWithDerivative& funcd, double x1, double x2, double xacc) {
  constexpr int kMaxIterations = 100;
  double fl = 0, fh = 0, df = 0;
  funcd(x1, &fl, &df);
  funcd(x2, &fh, &df);
  // The negated test also sends a NaN product here.
  if (!(fl * fh < 0)) {
    // An end that is exactly a root still counts as one.
    if (fl == 0) return x1;
    if (fh == 0) return x2;
    return std::nullopt;
  }
  // Orients the bracket so that f is negative at xl and positive at xh, whichever is larger.
  double xl = x1, xh = x2;
  if (fl > 0) {
    xl = x2;
    xh = x1;
  }
  double rts = 0.5 * (x1 + x2);
  double dxold = std::fabs(x2 - x1);
  double dx = dxold;
  double f = 0;
  funcd(rts, &f, &df);
  for (int j = 0; j < kMaxIterations; ++j) {
    // With df = 0 the product is f² >= 0, so bisection is chosen and f / df is never reached.
    if ((((rts - xh) * df - f) * ((rts - xl) * df - f) >= 0) || (std::fabs(2.0 * f) > std::fabs(dxold * df))) {
      dxold = dx;
      dx = 0.5 * (xh - xl);
      rts = xl + dx;
      if (xl == rts) return rts;
    } else {
      dxold = dx;
      dx = f / df;
      const double temp = rts;
      rts -= dx;
      if (temp == rts) return rts;
    }
    if (std::fabs(dx) < xacc) return rts;
    funcd(rts, &f, &df);
    if (!std::isfinite(f)) return std::nullopt;
    if (f < 0)
      xl = rts;
    else
      xh = rts;
  }
  return std::nullopt;
}

}  // namespace numeric
