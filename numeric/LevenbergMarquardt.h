#pragma once
// Non-linear least squares by the Levenberg-Marquardt method (K. Levenberg, Q. Appl. Math. 2
// (1944) 164; D. W. Marquardt, J. SIAM 11 (1963) 431) in the form of W. H. Press et al.,
// Numerical Recipes in C, 2nd ed. (Cambridge, 1992), §15.5, with the Gauss-Jordan solver of §2.1.
// Vectors and matrices are indexed from 1 and made with NumericAllocation.h.
//
// Calling protocol (the peak fitters'): start a fit with *alamda < 0 (which also takes the first
// step), call again with the returned *alamda for each further step, testing NR_ERROR and the
// returned *chisq after each; a last call with *alamda = 0 leaves the covariance in covar and
// releases the work storage, which otherwise lives until the next start of the same form. One
// fit of each form may be under way at a time on each thread; fits on different threads are
// independent. A model may run a fit of the other form; a call of its own form from inside its
// step is refused ("Levenberg-Marquardt call from inside a step of the same form\n").
//
// Failures never end the program: a singular system ("GAUSSJ: Singular Matrix-1\n" or "-2\n") or
// a bad parameter list ("Bad LISTA permutation in MRQMIN-1" or "-2") is written to the log, an
// allocation that fails is reported (NumericAllocation.h), NR_ERROR becomes 1 and the call
// returns with the parameters, *alamda and *chisq as they were before the failed step.
// SolveGaussJordan and MarquardtIteration say a singular system by their result alone, for
// callers that pass over such systems rather than fill the log with the solver's words.

#include "numeric/NumericAllocation.h"

#include <functional>

// The model: for the abscissa x and the parameters a[1..ma], stores the model value in *y and
// its partial derivatives with respect to each parameter in dyda[1..ma].
using TFitModel = std::function<void(double x, double a[], double* y, double dyda[], int ma)>;

// How a Gauss-Jordan solve ended: solved; singular, with no comparable pivot left (not-a-numbers
// only) or a pivot of 0; or failed otherwise (work storage not had, reported).
enum class TSolve { kSolved, kNoPivot, kZeroPivot, kFailed };
inline bool Singular(TSolve solve) { return solve == TSolve::kNoPivot || solve == TSolve::kZeroPivot; }
// Writes the solver's words for a singular system to the log ("GAUSSJ: Singular Matrix-1\n" for
// no pivot, "-2\n" for a zero pivot); nothing for another result.
void ReportSingular(TSolve solve);

// Solves a·x = b in place by Gauss-Jordan elimination with full pivoting: a[1..n][1..n] becomes
// its inverse and b[1..n][1..m] the m solution columns. A singular a is left partly reduced and
// sets NR_ERROR; the log says nothing of it.
TSolve SolveGaussJordan(double** a, int n, double** b, int m);
// SolveGaussJordan, a singular system written to the log.
void gaussj(double** a, int n, double** b, int m);

// Spreads the mfit × mfit covariance of the flagged parameters (ia[j] ≠ 0, in increasing j) into
// the full ma × ma matrix; rows and columns of parameters not fitted become 0.
void covsrt(double** covar, int ma, int ia[], int mfit);

// The curvature matrix α[1..mfit][1..mfit], the vector β[1..mfit] and χ² of the data
// (x[i], y[i] ± sig[i]), i = 1..ndata, for the parameters a: α_jk = Σ ∂_j ∂_k / σ²,
// β_j = Σ (y − model) ∂_j / σ², over the fitted parameters lista[1..mfit] in list order, or over
// those flagged in ia[1..ma] in increasing order.
void mrqcof(double x[], double y[], double sig[], int ndata, double a[], int ma, int lista[], int mfit,
            double** alpha, double beta[], double* chisq, const TFitModel& funcs);
void mrqcof(double x[], double y[], double sig[], int ndata, double a[], int ia[], int ma, double** alpha,
            double beta[], double* chisq, const TFitModel& funcs);

// One iteration for the parameters a[1..ma], of which the mfit listed first in lista[1..ma] are
// fitted (the start completes the list with the others), or those flagged by ia[1..ma]. covar and
// alpha are ma × ma.
void mrqmin(double x[], double y[], double sig[], int ndata, double a[], int ma, int lista[], int mfit,
            double** covar, double** alpha, double* chisq, const TFitModel& funcs, double* alamda);
void mrqmin(double x[], double y[], double sig[], int ndata, double a[], int ia[], int ma, double** covar,
            double** alpha, double* chisq, const TFitModel& funcs, double* alamda);
// The list form of mrqmin, whose singular system is said by the result alone (NR_ERROR set, the
// log untouched); kSolved for a step taken or refused and for the end of the fit, kFailed for
// the other failures, which are reported.
TSolve MarquardtIteration(double x[], double y[], double sig[], int ndata, double a[], int ma, int lista[], int mfit,
                          double** covar, double** alpha, double* chisq, const TFitModel& funcs, double* alamda);
