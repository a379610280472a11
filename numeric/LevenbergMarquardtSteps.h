#pragma once
// The start and the steps of the Levenberg-Marquardt fit (LevenbergMarquardt.h), written once for
// any model: mrqmin runs them on its std::function model, and a fitter whose model is known where
// it is compiled runs them on that model directly, so that the model is inlined into the sums
// over the data. Both do the same arithmetic in the same order and give the same bits.
//
// A data point is given by two callables: residual(i, a, dyda) returns y_i − model(x_i; a) and
// stores the model's derivatives in dyda[1..ma]; weight(i) returns 1/σ_i². Points run i = 1 …
// ndata. Vectors and matrices are indexed from 1.
//
// kCount > 0 says that the fit has that many parameters, all fitted in order (fitted[j] = j):
// the sums then run over a fixed number of terms, which the compiler keeps in registers.

#include "numeric/LevenbergMarquardt.h"
#include "numeric/NumericAllocation.h"

namespace numeric {

// The storage of one fit from its start to its end, owned by the caller: the solver's
// right-hand side oneda[1..mfit][1..1], and atry, beta, da and dyda [1..ma].
struct TMarquardtWork {
  double** oneda = nullptr;
  double* atry = nullptr;
  double* beta = nullptr;
  double* da = nullptr;
  double* dyda = nullptr;
  int ma = 0, mfit = 0;
  double ochisq = 0;  // χ² of the last accepted parameters
  TSolve solved = TSolve::kSolved;  // how the last step's system was solved
};

enum class TMarquardtStep { kFailed, kFinished, kTaken };

// α[1..mfit][1..mfit] (symmetric), β[1..mfit] and χ² over the fitted parameters fitted[1..mfit]
// of the parameters a[1..ma]. Each sum runs over the points in order, from 0. dyda[1..ma] is
// scratch.
template <int kCount = 0, class Residual, class Weight>
void MarquardtCurvature(int ndata, double a[], int ma, const int fitted[], int mfit, double** alpha, double beta[],
                        double* chisq, const Residual& residual, const Weight& weight, double dyda[]) {
  double chi = 0;
  const int m = kCount > 0 ? kCount : mfit;
  const auto parameter = [fitted](int j) { return kCount > 0 ? j : fitted[j]; };
  const auto sum = [&](auto& sums, double* vector, double* dyda) {
    for (int j = 1; j <= m; ++j) {
      for (int k = 1; k <= j; ++k) sums[j][k] = 0;
      vector[j] = 0;
    }
    for (int i = 1; i <= ndata; ++i) {
      const double dy = residual(i, a, dyda);
      const double w = weight(i);
#pragma GCC unroll 8
      for (int j = 1; j <= m; ++j) {
        const double wt = dyda[parameter(j)] * w;
#pragma GCC unroll 8
        for (int k = 1; k <= j; ++k) sums[j][k] += wt * dyda[parameter(k)];
        vector[j] += dy * wt;
      }
      chi += dy * dy * w;
    }
  };
  // Small systems are summed in registers and local storage, then stored.
  constexpr int kLocal = 8;
  if (ma <= kLocal && kCount <= kLocal) {
    double sums[kLocal + 1][kLocal + 1];
    double vector[kLocal + 1];
    double derivatives[kLocal + 1];
    sum(sums, vector, derivatives);
    for (int j = 1; j <= m; ++j) {
      for (int k = 1; k <= j; ++k) alpha[j][k] = sums[j][k];
      beta[j] = vector[j];
    }
  } else {
    sum(alpha, beta, dyda);
  }
  for (int j = 2; j <= m; ++j)
    for (int k = 1; k < j; ++k) alpha[k][j] = alpha[j][k];
  *chisq = chi;
}

// The start of a fit: α, β and χ² for the start parameters, λ = 0.001.
template <int kCount = 0, class Residual, class Weight>
void MarquardtStart(TMarquardtWork& w, const int fitted[], int ndata, double a[], double** alpha, double* chisq,
                    const Residual& residual, const Weight& weight, double* alamda) {
  double chi;
  MarquardtCurvature<kCount>(ndata, a, w.ma, fitted, w.mfit, alpha, w.beta, &chi, residual, weight, w.dyda);
  *chisq = w.ochisq = chi;
  *alamda = 0.001;
}

// Solves (α + λ diag α) δa = β, and unless λ = 0 (the end of the fit: covar then holds the
// covariance in fitted order) tries a + δa: a lower χ² is accepted and λ shrinks tenfold, a
// higher or equal one is refused and λ grows tenfold. A singular system fails (NR_ERROR set,
// w.solved saying which, nothing written to the log) and changes nothing but covar.
template <int kCount = 0, class Residual, class Weight>
TMarquardtStep MarquardtStep(TMarquardtWork& w, const int fitted[], int ndata, double a[], double** covar,
                             double** alpha, double* chisq, const Residual& residual, const Weight& weight,
                             double* alamda) {
  const int mfit = w.mfit;
  for (int j = 1; j <= mfit; ++j) {
    for (int k = 1; k <= mfit; ++k) covar[j][k] = alpha[j][k];
    covar[j][j] = alpha[j][j] * (1.0 + *alamda);
    w.oneda[j][1] = w.beta[j];
  }
  w.solved = SolveGaussJordan(covar, mfit, w.oneda, 1);
  if (w.solved != TSolve::kSolved) return TMarquardtStep::kFailed;
  for (int j = 1; j <= mfit; ++j) w.da[j] = w.oneda[j][1];
  if (*alamda == 0) return TMarquardtStep::kFinished;

  for (int l = 1; l <= w.ma; ++l) w.atry[l] = a[l];
  for (int j = 1; j <= mfit; ++j) w.atry[fitted[j]] = a[fitted[j]] + w.da[j];
  double chi;
  MarquardtCurvature<kCount>(ndata, w.atry, w.ma, fitted, mfit, covar, w.da, &chi, residual, weight, w.dyda);
  if (chi < w.ochisq) {
    *alamda *= 0.1;
    w.ochisq = *chisq = chi;
    for (int j = 1; j <= mfit; ++j) {
      for (int k = 1; k <= mfit; ++k) alpha[j][k] = covar[j][k];
      w.beta[j] = w.da[j];
      a[fitted[j]] = w.atry[fitted[j]];
    }
  } else {
    *alamda *= 10.0;
    *chisq = w.ochisq;
  }
  return TMarquardtStep::kTaken;
}

}  // namespace numeric
