#pragma once
// The elastic and absorptive atomic scattering factors of the Bloch-wave calculation and of the
// specimen's computed absorption, interpolated in the tables of
// resources/tables/BlochScatteringTables.inc.

namespace bloch {

// Elastic factor fr [Å] (Debye-Waller factor included) and absorptive factor fi [Å] of the
// element named by symbol (case-insensitive; only its leading letters count, of them the first
// two) at s = sin(θ)/λ = g/2 [1/Å], for the Debye-Waller factor B [Å²] and the accelerating
// voltage kV. fr and fi are 0 on every failure and beyond the tables (s > 6 or B s² > 6).
// Status: 0 computed, 1 not an element, 2 B outside [0, 2], 3 s < 0, 4 kV outside [0, 10000];
// the higher code wins.
short atom(const char* symbol, double B, double s, double kV, double& fr, double& fi);
// Four-point (cubic) and three-point (quadratic) Lagrange interpolation through (x[k], y[k]) at
// xv; outside the abscissae they extrapolate.
double cint(const double* x, double xv, const float* y);
double qqint(const double* x, double xv, const float* y);
// Biquadratic interpolation on a 3 × 3 grid at (x, y): t is the first value of a row-major array
// whose rows are 4 floats apart, row r at ys[r], column q at xs[q].
double biqint(double x, double y, const double* xs, const double* ys, const float* t);

}  // namespace bloch
