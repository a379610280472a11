#pragma once
// Numerical kernels of the Bloch-wave convergent-beam calculation: the choice of strong and weak
// beams for one incident direction, the eigen-solution of the (non-Hermitian, absorbing) structure
// matrix and the incident-beam column of the inverse eigenvector matrix. The absorptive atomic
// scattering factors it uses live with the specimen's (specimen/BlochScatteringFactors.h). The
// kernels keep no state; every array belongs to the caller. Matrices are column-major with a
// leading dimension that may exceed the order.

#include <cstdint>

#include "specimen/BlochScatteringFactors.h"

namespace bloch {

// A double-precision complex number, real part then imaginary part (layout-compatible with
// std::complex<double> and LAPACK's complex type).
struct DCmplx {
  double re;
  double im;
};

// --- Beam selection ----------------------------------------------------------------------------
// Sorts the N beams of one incident direction into strong beams (diagonalised exactly) and weak
// ones (added by perturbation): beamList gets the strong beams in ascending number, beam 0 first,
// then the weak ones in ascending number. excitation holds each beam's diagonal term (its
// magnitude is used); fixedBeams start as strong (the discs in the output image). With
// strongLimit >= weakLimit every beam within strongLimit is strong. Otherwise beams past
// weakLimit stay weak, and a beam between the limits becomes strong when
// |excitation| / |coupling| <= 2·couplingRatio to beam 0, or to another strong beam that was not
// itself promoted (it is then promoted, and promotes nothing). A doubled couplingRatio below
// 1e-7 turns promotion off and takes every beam within weakLimit + 1e-6. Element (h, g) of the
// structure matrix is at h·rowStride + g.
void bmchk(long* beamList, long& numStrong, long& numWeak, const float* excitation,
           const long* fixedBeams, long numFixed, float strongLimit, float weakLimit,
           float couplingRatio, const float* matrixRe, const float* matrixIm, long rowStride,
           long N);

// --- Complex general eigenproblem --------------------------------------------------------------
// All eigenvalues (wr, wi) of the n × n complex matrix (ar, ai) (column-major, leading dimension
// nm; overwritten) and, when matz is not 0, its right eigenvectors as unit columns of (zr, zi).
// *ierr: 0 on success; 10·n when n > nm (nothing computed); otherwise the 1-based index of the
// eigenvalue at which the iteration failed (the eigenvalues above it are valid, no vector is).
// fv1, fv2, fv3 are kept for the callers' sake and not used. The result carries no meaning.
long cg(long nm, long n, double* ar, double* ai, double* wr, double* wi, long matz, double* zr,
        double* zi, double* fv1, double* fv2, double* fv3, long* ierr);

// --- Incident-beam column of the inverse ---------------------------------------------------------
// Solves C x = e0 for the n × n matrix C (column-major, leading dimension nm; overwritten by its
// LU factors) by Gaussian elimination with partial pivoting over all rows. 100 on success; 0 when
// a pivot's modulus is below 1e-8 (C singular for our purposes; x is then not valid). n >= 1.
long inv2(long nm, long n, DCmplx* C, DCmplx* x);

}  // namespace bloch
