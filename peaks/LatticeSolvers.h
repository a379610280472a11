#pragma once
// Small dense solvers of the lattice fits: Cramer's rule for 3 × 3 systems and Crout's LU
// decomposition with implicit partial pivoting for n × n systems, in single precision.

#include <vector>

class TMatrix;
struct TVector;

// Solves the upper-left 3 × 3 block of m (element [i][j] row i, column j) against the first
// three components of b into x; false (said) when the determinant's magnitude is below 1e-10, x
// unchanged.
bool Solve3LinearEquation(const TMatrix& m, const TVector& b, TVector& x);
// The same, saying nothing: for re-weighted fits, whose weights may leave too few points to fix
// the solution, and which then keep the solution of the pass before.
bool Solve3LinearEquationQuietly(const TMatrix& m, const TVector& b, TVector& x);

// In-place LU decomposition of the n × n matrix a (rows of a); index gets the row permutation,
// d the parity. 1 done, 0 singular (a row of zeros, or a pivot below 1e-6 of its row's largest
// element).
int LUDecompose(std::vector<std::vector<float>>& a, std::vector<int>& index, float& d);
// Solves a·x = b in place (a is destroyed, b receives x). 1 solved, 0 singular.
int SolveLinearEquations(std::vector<std::vector<float>>& a, std::vector<float>& b);
