#pragma once
// Vectors, matrices and three-dimensional arrays with arbitrary index ranges, as the
// Levenberg-Marquardt fitter and its callers use them (indices from 1), after W. H. Press et al.,
// Numerical Recipes in C, 2nd ed. (Cambridge, 1992), §1.2. A vector for nl..nh is one block of
// nh − nl + 1 elements whose pointer is offset so that v[nl] is its first element; a matrix is a
// table of row pointers (offset by nrl) into one block of all its elements (each row offset by
// ncl). Each release function frees exactly what its allocator made and takes null.
//
// A range may be empty (nh = nl − 1). An allocation that fails, or a range reversed further,
// reports "Numerical Recipes run-time error..." with what failed (for example "allocation failure
// in dvector()"), sets NR_ERROR to 1 and returns null. It never ends the program.

#include <cstdint>

// 1 after a failure of the fitter, its solver or these allocators; the fitter clears it at the
// start of each iteration, and its callers test it after each. Each thread has its own, so fits
// on several threads do not see each other's failures.
extern thread_local int32_t NR_ERROR;

namespace numeric {

// Reports text as a failure of the numeric routines and sets NR_ERROR.
void nrerror(const char* text);

float* vector(long nl, long nh);
int* ivector(long nl, long nh);
unsigned char* cvector(long nl, long nh);
unsigned long* lvector(long nl, long nh);
double* dvector(long nl, long nh);
void free_vector(float* v, long nl, long nh);
void free_ivector(int* v, long nl, long nh);
void free_cvector(unsigned char* v, long nl, long nh);
void free_lvector(unsigned long* v, long nl, long nh);
void free_dvector(double* v, long nl, long nh);

float** matrix(long nrl, long nrh, long ncl, long nch);
double** dmatrix(long nrl, long nrh, long ncl, long nch);
int** imatrix(long nrl, long nrh, long ncl, long nch);
void free_matrix(float** m, long nrl, long nrh, long ncl, long nch);
void free_dmatrix(double** m, long nrl, long nrh, long ncl, long nch);
void free_imatrix(int** m, long nrl, long nrh, long ncl, long nch);

// Row pointers onto rows oldrl..oldrh, columns from oldcl, of an existing matrix, indexed from
// newrl and newcl; the elements are shared. Release with free_submatrix (row pointers only).
float** submatrix(float** a, long oldrl, long oldrh, long oldcl, long oldch, long newrl, long newcl);
void free_submatrix(float** b, long nrl, long nrh, long ncl, long nch);
// Row pointers onto a contiguous block of (nrh − nrl + 1) rows of (nch − ncl + 1) floats.
float** convert_matrix(float* a, long nrl, long nrh, long ncl, long nch);
void free_convert_matrix(float** b, long nrl, long nrh, long ncl, long nch);

// t[nrl..nrh][ncl..nch][ndl..ndh].
float*** f3tensor(long nrl, long nrh, long ncl, long nch, long ndl, long ndh);
void free_f3tensor(float*** t, long nrl, long nrh, long ncl, long nch, long ndl, long ndh);

}  // namespace numeric
