#pragma once
// ln Γ(x) and the incomplete gamma functions P(a, x) = γ(a, x)/Γ(a) and Q(a, x) = 1 − P(a, x),
// from their series and continued fraction (W. H. Press et al., Numerical Recipes in C, 1st ed.
// (Cambridge, 1988), §6.1 and §6.2; Abramowitz and Stegun 6.5.29 and 6.5.31), in double
// precision with ITMAX = 100 and EPS = 3e-7.
//
// Invalid arguments and series that do not converge are reported through nrerror (NR_ERROR is
// set) and give not-a-number, so a caller never takes a half-computed value.

namespace numeric {

// ln Γ(x) for x > 0 by Lanczos' series with the six published coefficients.
double gammln(double x);
// Q(a, x) for a > 0, x ≥ 0.
double gammq(double a, double x);
// P(a, x) by its series; *gln = ln Γ(a).
void gser(double* result, double a, double x, double* gln);
// Q(a, x) by its continued fraction; *gln = ln Γ(a).
void gcf(double* result, double a, double x, double* gln);

}  // namespace numeric
