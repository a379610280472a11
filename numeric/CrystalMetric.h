#pragma once
// Lengths, angles and products of lattice vectors through the metric tensors of the current
// cell (International Tables for Crystallography, Vol. B, 1.1.3): G with G_ij = a_i · a_j, and the
// reciprocal tensor G* = G⁻¹. Vectors are three components on the cell axes (direct indices for
// G, Miller indices for G*). The tensor pair is process-wide; the caller sets it from its cell
// with metrim before measuring, on the main thread.

namespace numeric {

// G (elements 0-8) then G* (elements 9-17), each 3x3 by rows. A space selector of 0 picks G,
// any other value G*.
extern double metric[18];

// cell: a, b, c [Å], cos α, cos β, cos γ. Sets G and G* = G⁻¹; returns 0, or -1 for a singular
// cell (G* then keeps its previous value).
int metrim(const float* cell);
// out = m⁻¹ for 3x3 row-major matrices; returns -1 and leaves out alone when |det m| < 1e-7.
// m and out must not overlap.
int invert(const double* m, double* out);
// Σ_ij k_i M_ij h_j.
double sum(const double* m, const float* h, const float* k);
double sumi(const double* m, const long* h, const long* k);
// out_j = Σ_i h_i M_ij, accumulated in float; with G it gives the covariant components of h.
void trans(const double* m, const float* h, float* out);
// |h| = sqrt(h·T·h) with T = G (space 0) or G*.
double scale(long space, const float* h);
double scalei(long space, const long* h);
// cos of the angle between h and k; a zero vector gives not-a-number.
double angle(long space, const float* h, const float* k);
double anglei(long space, const long* h, const long* k);
// |h × k| = |h||k| sin(h, k): the area of the parallelogram on h and k.
double cross(long space, const float* h, const float* k);

}  // namespace numeric
