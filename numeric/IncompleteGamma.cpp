/*
 * Evaluates the upper incomplete gamma ratio by whichever of two expansions suits the arguments.
 * The entry point checks its arguments, then calls either the power series, whose result it
 * subtracts from one, or the continued fraction. Both take their scale factor from the log-gamma
 * function and work in logarithms until a final exp.
 */
#include "numeric/IncompleteGamma.h"

#include "numeric/NumericAllocation.h"

#include <cmath>
#include <limits>

namespace numeric {
namespace {

constexpr int kItMax = 100;
constexpr double kEps = 3.0e-7;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

}  // namespace

double gammln(double x) {
  static const double cof[6] = {76.18009173, -86.50532033, 24.01409822, -1.231739516, 0.120858003e-2, -0.536382e-5};
  const double xx = x - 1.0;
  double tmp = xx + 5.5;
  tmp -= (xx + 0.5) * std::log(tmp);
  double ser = 1.0;
  double xj = xx;
  for (double c : cof) {
    // Stepping first makes the divisors x to x + 5, none of them zero for positive x.
    xj += 1.0;
    ser += c / xj;
  }
  return -tmp + std::log(2.50662827465 * ser);
}

void gser(double* result, double a, double x, double* gln) {
  *gln = gammln(a);
  if (x <= 0.0) {
    if (x < 0.0) {
      nrerror("x less than 0 in routine GSER");
      *result = kNaN;
      return;
    }
    *result = 0.0;
    return;
  }
  double ap = a;
  double sum = 1.0 / a;
  double del = sum;
  for (int n = 1; n <= kItMax; ++n) {
    ap += 1.0;
    // Each term is the previous one times x / (a + n), so no power or factorial is formed.
    del *= x / ap;
    sum += del;
    if (std::fabs(del) < std::fabs(sum) * kEps) {
      *result = sum * std::exp(-x + a * std::log(x) - *gln);
      return;
    }
  }
  nrerror("a too large, ITMAX too small in routine GSER");
  *result = kNaN;
}

void gcf(double* result, double a, double x, double* gln) {
  *gln = gammln(a);
  double gold = 0.0, g = 0.0, fac = 1.0, b1 = 1.0;
  double b0 = 0.0, anf = 0.0, ana = 0.0, an = 0.0, a1 = x, a0 = 1.0;
  for (int n = 1; n <= kItMax; ++n) {
    an = static_cast<double>(n);
    ana = an - a;
    // Multiplying by fac, the reciprocal of the last nonzero a1, keeps the recurrences from
    // overflowing and leaves the ratio b1 / a1 unchanged. With a = 1 and x = 3, g is 4/12 on the
    // first pass and again 1/3 on the second, which ends the loop.
    a0 = (a1 + a0 * ana) * fac;
    b0 = (b1 + b0 * ana) * fac;
    anf = an * fac;
    a1 = x * a0 + anf * a1;
    b1 = x * b0 + anf * b1;
    if (a1 != 0.0) {
      fac = 1.0 / a1;
      g = b1 * fac;
      if (std::fabs((g - gold) / g) < kEps) {
        *result = std::exp(-x + a * std::log(x) - *gln) * g;
        return;
      }
      gold = g;
    }
  }
  nrerror("a too large, ITMAX too small in routine GCF");
  *result = kNaN;
}

double gammq(double a, double x) {
  if (x < 0.0 || a <= 0.0) {
    nrerror("Invalid arguments in routine GAMMQ");
    return kNaN;
  }
  double value = 0, gln = 0;
  if (x < a + 1.0) {
    gser(&value, a, x, &gln);
    // A not-a-number from the series survives this subtraction.
    return 1.0 - value;
  }
  gcf(&value, a, x, &gln);
  return value;
}

}  // namespace numeric
