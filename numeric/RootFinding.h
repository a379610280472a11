#pragma once
// A root of a function bracketed between two abscissae, by Newton-Raphson steps safeguarded by
// bisection (W. H. Press et al., Numerical Recipes in C, 2nd ed. (Cambridge, 1992), §9.4,
// rtsafe). The function gives its value and derivative at x.

#include <functional>
#include <optional>

namespace numeric {

using TFunctionWithDerivative = std::function<void(double x, double* f, double* df)>;

// The root between x1 and x2 to within xacc. Nothing when f(x1) and f(x2) do not have opposite
// signs (the root is not bracketed) or when 100 iterations do not reach xacc; the caller treats
// that as a failed search instead of taking a false root at 0.
std::optional<double> rtsafe(const TFunctionWithDerivative& funcd, double x1, double x2, double xacc);

}  // namespace numeric
