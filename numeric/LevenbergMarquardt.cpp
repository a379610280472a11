#include "numeric/LevenbergMarquardt.h"

#include "app/UserMessages.h"
#include "numeric/KeptWorkspaces.h"
#include "numeric/LevenbergMarquardtSteps.h"

#include <cmath>
#include <optional>
#include <stdexcept>
#include <utility>

using namespace numeric;

namespace {

void Fail(const char* text) {
  Report(text);
  NR_ERROR = 1;
}

// The model of the point i of the data (x[i], y[i] ± sig[i]) as the steps read it.
struct TDataPoints {
  double* x;
  double* y;
  double* sig;
  const TFitModel& funcs;
  int ma;
  double Residual(int i, double a[], double dyda[]) const {
    double model = 0;
    funcs(x[i], a, &model, dyda, ma);
    return y[i] - model;
  }
  double Weight(int i) const { return 1.0 / (sig[i] * sig[i]); }
};

// α, β and χ² over the fitted parameters fitted[1..mfit]. False (reported) when the derivative
// vector cannot be had.
bool Curvature(double x[], double y[], double sig[], int ndata, double a[], int ma, const int fitted[], int mfit,
               double** alpha, double beta[], double* chisq, const TFitModel& funcs) {
  double* dyda = dvector(1, ma);
  if (dyda == nullptr) return false;
  const TDataPoints points{x, y, sig, funcs, ma};
  MarquardtCurvature(
      ndata, a, ma, fitted, mfit, alpha, beta, chisq, [&](int i, double p[], double d[]) { return points.Residual(i, p, d); },
      [&](int i) { return points.Weight(i); }, dyda);
  free_dvector(dyda, 1, ma);
  return true;
}

// The flagged parameters in increasing order, fitted[1..count]; null (reported) on failure.
int* FlaggedList(const int ia[], int ma, int* count) {
  *count = 0;
  for (int j = 1; j <= ma; ++j)
    if (ia[j] != 0) ++*count;
  int* fitted = ivector(1, *count);
  if (fitted == nullptr) return nullptr;
  for (int j = 1, k = 0; j <= ma; ++j)
    if (ia[j] != 0) fitted[++k] = j;
  return fitted;
}

// The work storage of one fit: from its start (alamda < 0) to its end (alamda = 0) or the next
// start of the same form of mrqmin.
struct TFitWork : TMarquardtWork {
  int* fitted = nullptr;  // flag form: the flagged parameters in increasing order [1..mfit]

  TFitWork() = default;
  TFitWork(const TFitWork&) = delete;
  TFitWork& operator=(const TFitWork&) = delete;
  ~TFitWork() { Release(); }

  bool Started() const { return atry != nullptr; }

  bool Allocate(int parameters, int fittedCount) {
    Release();
    // Stops at the first failure, which has been reported.
    oneda = dmatrix(1, fittedCount, 1, 1);
    if (oneda != nullptr) atry = dvector(1, parameters);
    if (atry != nullptr) beta = dvector(1, parameters);
    if (beta != nullptr) da = dvector(1, parameters);
    if (da != nullptr) dyda = dvector(1, parameters);
    if (dyda == nullptr) {
      Release();
      return false;
    }
    ma = parameters;
    mfit = fittedCount;
    return true;
  }

  void Release() {
    free_dmatrix(oneda, 1, mfit, 1, 1);
    free_dvector(atry, 1, ma);
    free_dvector(beta, 1, ma);
    free_dvector(da, 1, ma);
    free_dvector(dyda, 1, ma);
    free_ivector(fitted, 1, mfit);
    oneda = nullptr;
    atry = beta = da = dyda = nullptr;
    fitted = nullptr;
    ma = mfit = 0;
  }
};

// Each thread keeps the work of one fit of each form, as a fit of each may be under way at once.
// A fit's work lives from its start to its end, across the calls between: a call borrows it,
// and while a fit is under way the work stays lent to the thread between calls, so that a
// release of kept memory (a document closing, an allocation refused) never frees it mid-fit.
struct TListFitTag {};
struct TFlagFitTag {};
using TFitLease = numeric::TKeptLease<TFitWork>;

// The thread's work of the form for this call; none (reported) for a call of the same form made
// from inside a step of it (by the model), which would take the work from under that step.
template <class Tag>
std::optional<TFitLease> BorrowWork() {
  try {
    return numeric::KeptPerThread<TFitWork, Tag>();
  } catch (const std::logic_error&) {
    Fail("Levenberg-Marquardt call from inside a step of the same form\n");
    return std::nullopt;
  }
}

// A start ends the fit under way, if any: its work is released.
void EndFit(const TFitLease& lease) {
  lease->Release();
  lease.KeepLent(false);
}

// The start of a fit and its steps on the data points (x[i], y[i] ± sig[i]).
void StartFit(TFitWork& w, const int fitted[], double x[], double y[], double sig[], int ndata, double a[],
              double** alpha, double* chisq, const TFitModel& funcs, double* alamda) {
  const TDataPoints points{x, y, sig, funcs, w.ma};
  MarquardtStart(
      w, fitted, ndata, a, alpha, chisq, [&](int i, double p[], double d[]) { return points.Residual(i, p, d); },
      [&](int i) { return points.Weight(i); }, alamda);
}

TMarquardtStep Step(TFitWork& w, const int fitted[], double x[], double y[], double sig[], int ndata, double a[],
                    double** covar, double** alpha, double* chisq, const TFitModel& funcs, double* alamda) {
  const TDataPoints points{x, y, sig, funcs, w.ma};
  return MarquardtStep(
      w, fitted, ndata, a, covar, alpha, chisq, [&](int i, double p[], double d[]) { return points.Residual(i, p, d); },
      [&](int i) { return points.Weight(i); }, alamda);
}

bool CheckUnderWay(const TFitWork& w, int ma, int mfit) {
  if (w.Started() && w.ma == ma && w.mfit == mfit) return true;
  Fail("Levenberg-Marquardt step without a fit under way\n");
  return false;
}

// Completes lista[1..ma]: parameters not among the mfit listed are appended in increasing order.
bool CompleteList(int lista[], int ma, int mfit) {
  if (ma < 1 || mfit < 0 || mfit > ma) {
    Fail("Bad LISTA permutation in MRQMIN-2");
    return false;
  }
  int next = mfit + 1;
  for (int j = 1; j <= ma; ++j) {
    int hits = 0;
    for (int k = 1; k <= mfit; ++k)
      if (lista[k] == j) ++hits;
    if (hits > 1) {
      Fail("Bad LISTA permutation in MRQMIN-1");
      return false;
    }
    // An entry outside 1..ma leaves one parameter too many to append; it is counted, not written.
    if (hits == 0 && next++ <= ma) lista[next - 1] = j;
  }
  if (next != ma + 1) {
    Fail("Bad LISTA permutation in MRQMIN-2");
    return false;
  }
  return true;
}

// covar[lista[j]][lista[k]] = the covariance of the j-th and k-th fitted parameters; the rows and
// columns of the others are 0.
void OrderByList(double** covar, int ma, const int lista[], int mfit) {
  double** fittedOrder = dmatrix(1, mfit, 1, mfit);
  if (fittedOrder == nullptr) return;
  for (int j = 1; j <= mfit; ++j)
    for (int k = 1; k <= mfit; ++k) fittedOrder[j][k] = covar[j][k];
  for (int j = 1; j <= ma; ++j)
    for (int k = 1; k <= ma; ++k) covar[j][k] = 0;
  for (int j = 1; j <= mfit; ++j)
    for (int k = 1; k <= mfit; ++k) covar[lista[j]][lista[k]] = fittedOrder[j][k];
  free_dmatrix(fittedOrder, 1, mfit, 1, mfit);
}

}  // namespace

void ReportSingular(TSolve solve) {
  if (solve == TSolve::kNoPivot) Report("GAUSSJ: Singular Matrix-1\n");
  if (solve == TSolve::kZeroPivot) Report("GAUSSJ: Singular Matrix-2\n");
}

TSolve SolveGaussJordan(double** a, int n, double** b, int m) {
  // The bookkeeping of small systems (every fit's) lives on the stack; larger ones allocate it.
  constexpr int kSmall = 16;
  int small[3][kSmall + 1];
  const bool onStack = n >= 0 && n <= kSmall;
  int* indxc = onStack ? small[0] : ivector(1, n);
  int* indxr = onStack ? small[1] : indxc != nullptr ? ivector(1, n) : nullptr;
  int* ipiv = onStack ? small[2] : indxr != nullptr ? ivector(1, n) : nullptr;
  const auto release = [&](TSolve solve) {
    if (Singular(solve)) NR_ERROR = 1;
    if (!onStack) {
      free_ivector(ipiv, 1, n);
      free_ivector(indxr, 1, n);
      free_ivector(indxc, 1, n);
    }
    return solve;
  };
  if (indxc == nullptr || indxr == nullptr || ipiv == nullptr) return release(TSolve::kFailed);
  for (int j = 1; j <= n; ++j) ipiv[j] = 0;
  for (int i = 1; i <= n; ++i) {
    // Full pivoting: the largest remaining element, the later one on a tie.
    double big = 0;
    int irow = 0, icol = 0;
    for (int j = 1; j <= n; ++j)
      if (ipiv[j] == 0)
        for (int k = 1; k <= n; ++k)
          if (ipiv[k] == 0 && std::fabs(a[j][k]) >= big) {
            big = std::fabs(a[j][k]);
            irow = j;
            icol = k;
          }
    // Nothing comparable left (not-a-numbers only): no fresh pivot column can be chosen.
    if (icol == 0) return release(TSolve::kNoPivot);
    ++ipiv[icol];
    if (irow != icol) {
      for (int l = 1; l <= n; ++l) std::swap(a[irow][l], a[icol][l]);
      for (int l = 1; l <= m; ++l) std::swap(b[irow][l], b[icol][l]);
    }
    indxr[i] = irow;
    indxc[i] = icol;
    if (a[icol][icol] == 0) return release(TSolve::kZeroPivot);
    const double pivinv = 1.0 / a[icol][icol];
    a[icol][icol] = 1;
    for (int l = 1; l <= n; ++l) a[icol][l] *= pivinv;
    for (int l = 1; l <= m; ++l) b[icol][l] *= pivinv;
    for (int ll = 1; ll <= n; ++ll)
      if (ll != icol) {
        const double factor = a[ll][icol];
        a[ll][icol] = 0;
        for (int l = 1; l <= n; ++l) a[ll][l] -= a[icol][l] * factor;
        for (int l = 1; l <= m; ++l) b[ll][l] -= b[icol][l] * factor;
      }
  }
  // The row exchanges made a's inverse with its columns exchanged; undo them, last first.
  for (int l = n; l >= 1; --l)
    if (indxr[l] != indxc[l])
      for (int k = 1; k <= n; ++k) std::swap(a[k][indxr[l]], a[k][indxc[l]]);
  return release(TSolve::kSolved);
}

void gaussj(double** a, int n, double** b, int m) { ReportSingular(SolveGaussJordan(a, n, b, m)); }

void covsrt(double** covar, int ma, int ia[], int mfit) {
  for (int i = mfit + 1; i <= ma; ++i)
    for (int j = 1; j <= i; ++j) covar[i][j] = covar[j][i] = 0;
  int k = mfit;
  for (int j = ma; j >= 1; --j)
    if (ia[j] != 0) {
      for (int i = 1; i <= ma; ++i) std::swap(covar[i][k], covar[i][j]);
      for (int i = 1; i <= ma; ++i) std::swap(covar[k][i], covar[j][i]);
      --k;
    }
}

void mrqcof(double x[], double y[], double sig[], int ndata, double a[], int ma, int lista[], int mfit,
            double** alpha, double beta[], double* chisq, const TFitModel& funcs) {
  Curvature(x, y, sig, ndata, a, ma, lista, mfit, alpha, beta, chisq, funcs);
}

void mrqcof(double x[], double y[], double sig[], int ndata, double a[], int ia[], int ma, double** alpha,
            double beta[], double* chisq, const TFitModel& funcs) {
  int mfit;
  int* fitted = FlaggedList(ia, ma, &mfit);
  if (fitted == nullptr) return;
  Curvature(x, y, sig, ndata, a, ma, fitted, mfit, alpha, beta, chisq, funcs);
  free_ivector(fitted, 1, mfit);
}

TSolve MarquardtIteration(double x[], double y[], double sig[], int ndata, double a[], int ma, int lista[], int mfit,
                          double** covar, double** alpha, double* chisq, const TFitModel& funcs, double* alamda) {
  NR_ERROR = 0;
  const std::optional<TFitLease> lease = BorrowWork<TListFitTag>();
  if (!lease) return TSolve::kFailed;
  TFitWork& w = **lease;
  if (*alamda < 0) {
    EndFit(*lease);
    if (!CompleteList(lista, ma, mfit) || !w.Allocate(ma, mfit)) return TSolve::kFailed;
    lease->KeepLent(true);
    StartFit(w, lista, x, y, sig, ndata, a, alpha, chisq, funcs, alamda);
  } else if (!CheckUnderWay(w, ma, mfit)) {
    return TSolve::kFailed;
  }
  const TMarquardtStep step = Step(w, lista, x, y, sig, ndata, a, covar, alpha, chisq, funcs, alamda);
  if (step == TMarquardtStep::kFinished) {
    OrderByList(covar, ma, lista, mfit);
    EndFit(*lease);
  }
  return step == TMarquardtStep::kFailed ? w.solved : TSolve::kSolved;
}

void mrqmin(double x[], double y[], double sig[], int ndata, double a[], int ma, int lista[], int mfit, double** covar,
            double** alpha, double* chisq, const TFitModel& funcs, double* alamda) {
  ReportSingular(MarquardtIteration(x, y, sig, ndata, a, ma, lista, mfit, covar, alpha, chisq, funcs, alamda));
}

void mrqmin(double x[], double y[], double sig[], int ndata, double a[], int ia[], int ma, double** covar,
            double** alpha, double* chisq, const TFitModel& funcs, double* alamda) {
  NR_ERROR = 0;
  const std::optional<TFitLease> lease = BorrowWork<TFlagFitTag>();
  if (!lease) return;
  TFitWork& w = **lease;
  if (*alamda < 0) {
    EndFit(*lease);
    int mfit;
    int* fitted = FlaggedList(ia, ma, &mfit);
    if (fitted == nullptr || !w.Allocate(ma, mfit)) {
      free_ivector(fitted, 1, mfit);
      return;
    }
    w.fitted = fitted;
    lease->KeepLent(true);
    StartFit(w, w.fitted, x, y, sig, ndata, a, alpha, chisq, funcs, alamda);
  } else if (!CheckUnderWay(w, ma, w.mfit)) {
    return;
  }
  const TMarquardtStep step = Step(w, w.fitted, x, y, sig, ndata, a, covar, alpha, chisq, funcs, alamda);
  if (step == TMarquardtStep::kFailed) ReportSingular(w.solved);
  if (step == TMarquardtStep::kFinished) {
    covsrt(covar, ma, ia, w.mfit);
    EndFit(*lease);
  }
}
