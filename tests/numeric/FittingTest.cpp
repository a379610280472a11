// The index-range allocators, the Gauss-Jordan solver and the Levenberg-Marquardt fitter: exact
// models with known parameters, NIST StRD nonlinear-regression data sets with certified values,
// and the failures (singular systems, bad parameter lists, refused allocations), which report and
// return.

#include "app/UserMessages.h"
#include "tests/support/TestSupport.h"
#include "numeric/LevenbergMarquardt.h"
#include "numeric/LevenbergMarquardtSteps.h"
#include "numeric/KeptWorkspaces.h"
#include "numeric/NumericAllocation.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using namespace numeric;

namespace {

// Collects what the log and the message alerts receive while it is alive.
class Capture {
public:
  const std::string& Log() const { return mCaptured.reported; }
  const std::vector<std::string>& Messages() const { return mCaptured.messages; }

private:
  qrvs::test_support::CapturedMessages mCaptured;
};

// Data and parameter vectors of a fit, indexed from 1, made and released with the allocators.
struct FitData {
  FitData(const std::vector<double>& xs, const std::vector<double>& ys, const std::vector<double>& start)
      : ndata(static_cast<int>(xs.size())), ma(static_cast<int>(start.size())) {
    x = dvector(1, ndata);
    y = dvector(1, ndata);
    sig = dvector(1, ndata);
    a = dvector(1, ma);
    flags = ivector(1, ma);
    list = ivector(1, ma);
    covar = dmatrix(1, ma, 1, ma);
    alpha = dmatrix(1, ma, 1, ma);
    for (int i = 1; i <= ndata; ++i) {
      x[i] = xs[i - 1];
      y[i] = ys[i - 1];
      sig[i] = 1;
    }
    for (int j = 1; j <= ma; ++j) {
      a[j] = start[j - 1];
      flags[j] = 1;
      list[j] = j;
    }
  }
  ~FitData() {
    free_dvector(x, 1, ndata);
    free_dvector(y, 1, ndata);
    free_dvector(sig, 1, ndata);
    free_dvector(a, 1, ma);
    free_ivector(flags, 1, ma);
    free_ivector(list, 1, ma);
    free_dmatrix(covar, 1, ma, 1, ma);
    free_dmatrix(alpha, 1, ma, 1, ma);
  }
  FitData(const FitData&) = delete;
  FitData& operator=(const FitData&) = delete;

  int ndata, ma;
  double *x, *y, *sig, *a;
  int *flags, *list;
  double **covar, **alpha;
  double chisq = 0, alamda = -1;
};

// Steps until χ² has stopped falling (a relative change below 1e-12 on an accepted step, or ten
// refused steps in a row), then ends the fit with alamda = 0. Returns the number of steps.
int Fit(FitData& f, const TFitModel& model, bool byFlags, int mfit) {
  const auto step = [&] {
    if (byFlags)
      mrqmin(f.x, f.y, f.sig, f.ndata, f.a, f.flags, f.ma, f.covar, f.alpha, &f.chisq, model, &f.alamda);
    else
      mrqmin(f.x, f.y, f.sig, f.ndata, f.a, f.ma, f.list, mfit, f.covar, f.alpha, &f.chisq, model, &f.alamda);
  };
  f.alamda = -1;
  step();
  int steps = 1, refused = 0;
  for (; steps < 500 && NR_ERROR == 0 && refused < 10; ++steps) {
    const double before = f.chisq, lambda = f.alamda;
    step();
    if (f.alamda > lambda) {
      ++refused;
    } else {
      refused = 0;
      if (before - f.chisq <= 1e-12 * before) break;
    }
  }
  f.alamda = 0;
  step();
  return steps;
}

void Line(double x, double a[], double* y, double dyda[], int) {
  *y = a[1] + a[2] * x;
  dyda[1] = 1;
  dyda[2] = x;
}

void Exponential(double x, double a[], double* y, double dyda[], int) {
  const double e = std::exp(-a[2] * x);
  *y = a[1] * (1 - e);
  dyda[1] = 1 - e;
  dyda[2] = a[1] * x * e;
}

void Power(double x, double a[], double* y, double dyda[], int) {
  const double p = std::pow(x, a[2]);
  *y = a[1] * p;
  dyda[1] = p;
  dyda[2] = a[1] * p * std::log(x);
}

// A Gaussian peak on a background: a1 exp(−(x − a2)² / (2 a3²)) + a4.
void Gaussian(double x, double a[], double* y, double dyda[], int) {
  const double d = (x - a[2]) / a[3];
  const double e = std::exp(-0.5 * d * d);
  *y = a[1] * e + a[4];
  dyda[1] = e;
  dyda[2] = a[1] * e * d / a[3];
  dyda[3] = a[1] * e * d * d / a[3];
  dyda[4] = 1;
}

TEST(FittingTest, AllocatorsIndexFromTheirLowerBounds) {
  double* v = dvector(1, 3);
  for (int i = 1; i <= 3; ++i) v[i] = i;  // out of range would trip the address sanitizer
  EXPECT_EQ(v[3], 3);
  free_dvector(v, 1, 3);

  float** m = matrix(-1, 1, 2, 4);
  for (long i = -1; i <= 1; ++i)
    for (long j = 2; j <= 4; ++j) m[i][j] = static_cast<float>(10 * i + j);
  EXPECT_EQ(&m[0][2], &m[-1][4] + 1);  // one contiguous block, row after row
  float** sub = submatrix(m, 0, 1, 3, 4, 1, 1);
  EXPECT_EQ(sub[1][1], 3);
  EXPECT_EQ(sub[2][2], 14);
  sub[2][2] = 99;  // the elements are shared
  EXPECT_EQ(m[1][4], 99);
  free_submatrix(sub, 1, 2, 1, 2);
  float** converted = convert_matrix(&m[-1][2], 1, 3, 1, 3);
  EXPECT_EQ(converted[2][1], m[0][2]);
  free_convert_matrix(converted, 1, 3, 1, 3);
  free_matrix(m, -1, 1, 2, 4);

  float*** t = f3tensor(1, 2, 0, 2, 1, 4);
  for (long i = 1; i <= 2; ++i)
    for (long j = 0; j <= 2; ++j)
      for (long k = 1; k <= 4; ++k) t[i][j][k] = static_cast<float>(100 * i + 10 * j + k);
  EXPECT_EQ(t[2][1][3], 213);
  EXPECT_EQ(&t[2][0][1], &t[1][2][4] + 1);
  free_f3tensor(t, 1, 2, 0, 2, 1, 4);

  int** empty = imatrix(1, 0, 1, 0);  // empty ranges are allowed
  EXPECT_NE(empty, nullptr);
  free_imatrix(empty, 1, 0, 1, 0);
  free_ivector(ivector(1, 0), 1, 0);
  free_cvector(cvector(0, 9), 0, 9);
  free_lvector(lvector(1, 2), 1, 2);
  free_vector(vector(5, 6), 5, 6);
}

TEST(FittingTest, RefusedAllocationsReportAndReturnNull) {
  Capture capture;
  NR_ERROR = 0;
  EXPECT_EQ(dvector(1, 1L << 45), nullptr);
  EXPECT_EQ(NR_ERROR, 1);
  ASSERT_EQ(capture.Messages().size(), 1u);
  EXPECT_EQ(capture.Messages()[0], "Numerical Recipes run-time error...\nallocation failure in dvector()");
  EXPECT_EQ(ivector(3, 1), nullptr);  // reversed beyond empty
  EXPECT_EQ(dmatrix(1, 4, 1, 1L << 36), nullptr);
  EXPECT_EQ(capture.Messages().back(), "Numerical Recipes run-time error...\nallocation failure 2 in matrix()");
  EXPECT_EQ(f3tensor(1, 1L << 40, 1, 2, 1, 2), nullptr);
  EXPECT_EQ(capture.Messages().back(), "Numerical Recipes run-time error...\nallocation failure 1 in f3tensor()");
  EXPECT_EQ(f3tensor(1, 2, 1, 2, 1, 1L << 37), nullptr);
  EXPECT_EQ(capture.Messages().back(), "Numerical Recipes run-time error...\nallocation failure 3 in f3tensor()");
  EXPECT_EQ(capture.Messages().size(), 5u);
}

TEST(FittingTest, GaussJordanInvertsAndSolves) {
  double** a = dmatrix(1, 2, 1, 2);
  double** b = dmatrix(1, 2, 1, 1);
  a[1][1] = 0, a[1][2] = 1, a[2][1] = 1, a[2][2] = 0;
  b[1][1] = 1, b[2][1] = 2;
  NR_ERROR = 0;
  gaussj(a, 2, b, 1);
  EXPECT_EQ(NR_ERROR, 0);
  EXPECT_EQ(a[1][1], 0);
  EXPECT_EQ(a[1][2], 1);
  EXPECT_EQ(a[2][1], 1);
  EXPECT_EQ(a[2][2], 0);
  EXPECT_EQ(b[1][1], 2);
  EXPECT_EQ(b[2][1], 1);
  free_dmatrix(a, 1, 2, 1, 2);
  free_dmatrix(b, 1, 2, 1, 1);

  // A 4 × 4 system with two right-hand sides: A·A⁻¹ = I and A·X = B.
  const double values[4][4] = {{2, -1, 0, 3}, {1, 5, -2, 0}, {0, 3, 4, 1}, {-2, 0, 1, 6}};
  double** m = dmatrix(1, 4, 1, 4);
  double** rhs = dmatrix(1, 4, 1, 2);
  for (int i = 1; i <= 4; ++i) {
    for (int j = 1; j <= 4; ++j) m[i][j] = values[i - 1][j - 1];
    rhs[i][1] = i;
    rhs[i][2] = 1.0 / i;
  }
  gaussj(m, 4, rhs, 2);
  for (int i = 1; i <= 4; ++i) {
    for (int j = 1; j <= 4; ++j) {
      double s = 0;
      for (int k = 1; k <= 4; ++k) s += values[i - 1][k - 1] * m[k][j];
      EXPECT_NEAR(s, i == j ? 1 : 0, 1e-12);
    }
    double s1 = 0, s2 = 0;
    for (int k = 1; k <= 4; ++k) {
      s1 += values[i - 1][k - 1] * rhs[k][1];
      s2 += values[i - 1][k - 1] * rhs[k][2];
    }
    EXPECT_NEAR(s1, i, 1e-12);
    EXPECT_NEAR(s2, 1.0 / i, 1e-12);
  }

  // Singular: a zero row.
  Capture capture;
  for (int j = 1; j <= 4; ++j) m[3][j] = 0;
  gaussj(m, 4, rhs, 2);
  EXPECT_EQ(NR_ERROR, 1);
  EXPECT_EQ(capture.Log(), "GAUSSJ: Singular Matrix-2\n");
  free_dmatrix(m, 1, 4, 1, 4);
  free_dmatrix(rhs, 1, 4, 1, 2);
}

TEST(FittingTest, StraightLineToExactData) {
  // λ starts at 0.001 and shrinks tenfold with each accepted step; the damped first step takes
  // χ² from 47.5 to below 1e-6 of it, and three more to 0 within rounding.
  FitData f({0, 1, 2, 3, 4}, {2, 2.5, 3, 3.5, 4}, {0, 0});
  for (int step = 1; step <= 4; ++step) {
    mrqmin(f.x, f.y, f.sig, f.ndata, f.a, f.ma, f.list, 2, f.covar, f.alpha, &f.chisq, Line, &f.alamda);
    ASSERT_EQ(NR_ERROR, 0);
    EXPECT_NEAR(f.alamda, 1e-3 * std::pow(0.1, step), 1e-18);
    if (step == 1) {
      EXPECT_LT(f.chisq, 47.5 * 1e-6);
    }
  }
  EXPECT_LT(f.chisq, 1e-20);
  EXPECT_NEAR(f.a[1], 2, 1e-10);
  EXPECT_NEAR(f.a[2], 0.5, 1e-10);
  f.alamda = 0;
  mrqmin(f.x, f.y, f.sig, f.ndata, f.a, f.ma, f.list, 2, f.covar, f.alpha, &f.chisq, Line, &f.alamda);

  // From the exact parameters no step can lower χ²: the step is refused (equal is not lower),
  // λ grows tenfold and χ² stays.
  FitData g({0, 1, 2, 3, 4}, {2, 2.5, 3, 3.5, 4}, {2, 0.5});
  mrqmin(g.x, g.y, g.sig, g.ndata, g.a, g.ma, g.list, 2, g.covar, g.alpha, &g.chisq, Line, &g.alamda);
  EXPECT_EQ(NR_ERROR, 0);
  EXPECT_DOUBLE_EQ(g.alamda, 0.01);
  EXPECT_EQ(g.chisq, 0);
  EXPECT_EQ(g.a[1], 2);
  EXPECT_EQ(g.a[2], 0.5);
  g.alamda = 0;
  mrqmin(g.x, g.y, g.sig, g.ndata, g.a, g.ma, g.list, 2, g.covar, g.alpha, &g.chisq, Line, &g.alamda);
}

TEST(FittingTest, GaussianPeakWithKnownParametersIsRecovered) {
  const double truth[] = {5.0, 1.3, 0.7, 0.4};
  std::vector<double> xs, ys;
  for (int i = 0; i < 41; ++i) {
    const double x = -2 + 0.15 * i;
    double y, dyda[5];
    double a[5] = {0, truth[0], truth[1], truth[2], truth[3]};
    Gaussian(x, a, &y, dyda, 4);
    xs.push_back(x);
    ys.push_back(y);
  }
  for (bool byFlags : {false, true}) {
    SCOPED_TRACE(byFlags ? "flags" : "list");
    FitData f(xs, ys, {3.0, 1.0, 1.0, 0.0});
    Fit(f, Gaussian, byFlags, 4);
    ASSERT_EQ(NR_ERROR, 0);
    for (int j = 1; j <= 4; ++j) EXPECT_NEAR(f.a[j], truth[j - 1], 1e-7) << "parameter " << j;
    EXPECT_LT(f.chisq, 1e-16);
  }

  // The width held at a wrong value while the others are fitted: listed (1, 2, 4) and flagged
  // (1, 1, 0, 1) give the same fit, and the held parameter keeps its value.
  FitData listed(xs, ys, {3.0, 1.0, 0.8, 0.0});
  listed.list[1] = 4, listed.list[2] = 2, listed.list[3] = 1;
  Fit(listed, Gaussian, false, 3);
  FitData flagged(xs, ys, {3.0, 1.0, 0.8, 0.0});
  flagged.flags[3] = 0;
  Fit(flagged, Gaussian, true, 3);
  EXPECT_EQ(listed.a[3], 0.8);
  EXPECT_EQ(listed.list[4], 3);  // the list was completed
  for (int j = 1; j <= 4; ++j) {
    EXPECT_NEAR(listed.a[j], flagged.a[j], 1e-9);
    for (int k = 1; k <= 4; ++k) EXPECT_NEAR(listed.covar[j][k], flagged.covar[j][k], 1e-9 * (1 + std::fabs(flagged.covar[j][k])));
    EXPECT_EQ(flagged.covar[3][j], 0);
    EXPECT_EQ(listed.covar[j][3], 0);
  }
  EXPECT_GT(listed.covar[4][4], 0);
}

struct NistSet {
  const char* file;
  void (*model)(double, double[], double*, double[], int);
};

TEST(FittingTest, NistReferenceDataSetsGiveTheCertifiedValues) {
  // Certified values are given to 11 significant digits; a converged fit in double precision
  // reaches them to about 1e-8 of their size, their standard deviations (from the covariance at
  // the end of the fit) to about 1e-6.
  const NistSet sets[] = {{"Misra1a.dat", Exponential}, {"BoxBOD.dat", Exponential}, {"DanWood.dat", Power}};
  for (const NistSet& set : sets)
    for (bool byFlags : {false, true}) {
      SCOPED_TRACE(testing::Message() << set.file << (byFlags ? " flags" : " list"));
      std::ifstream in(std::string(QRVS_TEST_DATA_DIR) + "/numeric/" + set.file);
      ASSERT_TRUE(in.good());
      std::vector<double> certified, deviation, start, xs, ys;
      double rss = 0;
      for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::string key;
        words >> key;
        double u = 0, v = 0;
        if (key == "certified" && words >> u >> v) {
          certified.push_back(u);
          deviation.push_back(v);
        } else if (key == "rss") {
          words >> rss;
        } else if (key == "start" && words >> u >> v) {
          start = {u, v};
        } else if (key == "data" && words >> u >> v) {
          xs.push_back(u);
          ys.push_back(v);
        }
      }
      ASSERT_EQ(certified.size(), 2u);
      FitData f(xs, ys, start);
      Fit(f, set.model, byFlags, 2);
      ASSERT_EQ(NR_ERROR, 0);
      EXPECT_NEAR(f.chisq, rss, 1e-8 * rss);
      const double variance = f.chisq / (f.ndata - f.ma);
      for (int j = 1; j <= 2; ++j) {
        EXPECT_NEAR(f.a[j], certified[j - 1], 1e-7 * std::fabs(certified[j - 1])) << "b" << j;
        EXPECT_NEAR(std::sqrt(f.covar[j][j] * variance), deviation[j - 1], 1e-5 * deviation[j - 1]) << "b" << j;
      }
    }
}

TEST(FittingTest, ParameterListsAreCheckedAndCompleted) {
  Capture capture;
  FitData twice({0, 1, 2}, {1, 2, 3}, {0, 0});
  twice.list[1] = 1, twice.list[2] = 1;
  mrqmin(twice.x, twice.y, twice.sig, twice.ndata, twice.a, 2, twice.list, 2, twice.covar, twice.alpha,
         &twice.chisq, Line, &twice.alamda);
  EXPECT_EQ(NR_ERROR, 1);
  EXPECT_EQ(capture.Log(), "Bad LISTA permutation in MRQMIN-1");
  EXPECT_EQ(twice.a[1], 0);
  EXPECT_EQ(twice.alamda, -1);

  FitData outside({0, 1, 2}, {1, 2, 3}, {0, 0});
  outside.list[1] = 7;
  mrqmin(outside.x, outside.y, outside.sig, outside.ndata, outside.a, 2, outside.list, 1, outside.covar,
         outside.alpha, &outside.chisq, Line, &outside.alamda);
  EXPECT_EQ(NR_ERROR, 1);
  EXPECT_EQ(capture.Log(), "Bad LISTA permutation in MRQMIN-1Bad LISTA permutation in MRQMIN-2");

  // Only the second parameter listed: the list becomes (2, 1) and only the slope is fitted.
  FitData second({0, 1, 2}, {1, 3, 5}, {1, 0});
  second.list[1] = 2;
  mrqmin(second.x, second.y, second.sig, second.ndata, second.a, 2, second.list, 1, second.covar, second.alpha,
         &second.chisq, Line, &second.alamda);
  EXPECT_EQ(NR_ERROR, 0);
  EXPECT_EQ(second.list[2], 1);
  EXPECT_EQ(second.a[1], 1);
  EXPECT_NEAR(second.a[2], 2, 1e-2);
  second.alamda = 0;
  mrqmin(second.x, second.y, second.sig, second.ndata, second.a, 2, second.list, 1, second.covar, second.alpha,
         &second.chisq, Line, &second.alamda);
}

TEST(FittingTest, SingularSystemsAndStepsWithoutAFitReportAndReturn) {
  // The model does not depend on its second parameter: α is singular.
  const TFitModel flat = [](double x, double a[], double* y, double dyda[], int) {
    *y = a[1] * x;
    dyda[1] = x;
    dyda[2] = 0;
  };
  for (bool byFlags : {false, true}) {
    Capture capture;
    FitData f({1, 2, 3}, {2, 4, 6}, {1, 5});
    if (byFlags)
      mrqmin(f.x, f.y, f.sig, f.ndata, f.a, f.flags, f.ma, f.covar, f.alpha, &f.chisq, flat, &f.alamda);
    else
      mrqmin(f.x, f.y, f.sig, f.ndata, f.a, f.ma, f.list, 2, f.covar, f.alpha, &f.chisq, flat, &f.alamda);
    EXPECT_EQ(NR_ERROR, 1);
    EXPECT_EQ(capture.Log(), "GAUSSJ: Singular Matrix-2\n");
    EXPECT_EQ(f.a[1], 1);
    EXPECT_EQ(f.a[2], 5);
  }

  // A step after the fit has ended (and released its storage).
  Capture capture;
  FitData f({1, 2, 3}, {2, 4, 6}, {1, 5});
  mrqmin(f.x, f.y, f.sig, f.ndata, f.a, f.flags, f.ma, f.covar, f.alpha, &f.chisq, Line, &f.alamda);
  f.alamda = 0;
  mrqmin(f.x, f.y, f.sig, f.ndata, f.a, f.flags, f.ma, f.covar, f.alpha, &f.chisq, Line, &f.alamda);
  ASSERT_EQ(NR_ERROR, 0);
  const double a1 = f.a[1];
  f.alamda = 0.1;
  mrqmin(f.x, f.y, f.sig, f.ndata, f.a, f.flags, f.ma, f.covar, f.alpha, &f.chisq, Line, &f.alamda);
  EXPECT_EQ(NR_ERROR, 1);
  EXPECT_EQ(f.a[1], a1);
  EXPECT_EQ(f.alamda, 0.1);
  EXPECT_EQ(capture.Log(), "Levenberg-Marquardt step without a fit under way\n");
}

// The solver says a singular system by its result and leaves the log to its caller: the same
// failure as above, the fit's state kept as mrqmin keeps it, and not a word written.
TEST(FittingTest, SingularSystemsAreSaidByTheResultAlone) {
  const TFitModel flat = [](double x, double a[], double* y, double dyda[], int) {
    *y = a[1] * x;
    dyda[1] = x;
    dyda[2] = 0;
  };
  Capture capture;
  FitData f({1, 2, 3}, {2, 4, 6}, {1, 5});
  EXPECT_EQ(
      MarquardtIteration(f.x, f.y, f.sig, f.ndata, f.a, f.ma, f.list, 2, f.covar, f.alpha, &f.chisq, flat, &f.alamda),
      TSolve::kZeroPivot);
  EXPECT_EQ(NR_ERROR, 1);
  EXPECT_EQ(f.a[1], 1);
  EXPECT_EQ(f.a[2], 5);
  // The fit stays under way: its end solves the same system and releases the work.
  f.alamda = 0;
  EXPECT_EQ(
      MarquardtIteration(f.x, f.y, f.sig, f.ndata, f.a, f.ma, f.list, 2, f.covar, f.alpha, &f.chisq, flat, &f.alamda),
      TSolve::kZeroPivot);
  // A fit the system fixes is solved, and its end leaves the covariance of a straight line
  // through the origin: 1 / Σ x² = 1/14 for σ = 1.
  FitData line({1, 2, 3}, {2, 4, 6}, {1, 5});
  double* a = line.a;
  a[2] = 0;
  const TFitModel throughOrigin = [](double x, double p[], double* y, double dyda[], int) {
    *y = p[1] * x;
    dyda[1] = x;
    dyda[2] = 0;
  };
  for (int step = 0; step < 5; ++step)
    ASSERT_EQ(MarquardtIteration(line.x, line.y, line.sig, line.ndata, a, line.ma, line.list, 1, line.covar, line.alpha,
                                 &line.chisq, throughOrigin, &line.alamda),
              TSolve::kSolved);
  line.alamda = 0;
  ASSERT_EQ(MarquardtIteration(line.x, line.y, line.sig, line.ndata, a, line.ma, line.list, 1, line.covar, line.alpha,
                               &line.chisq, throughOrigin, &line.alamda),
            TSolve::kSolved);
  EXPECT_NEAR(a[1], 2, 1e-9);
  EXPECT_NEAR(line.covar[1][1], 1.0 / 14, 1e-12);

  struct TCase {
    double a12, a22;
    TSolve solve;
  };
  for (const TCase c : {TCase{2, 4, TSolve::kZeroPivot}, TCase{2, std::nan(""), TSolve::kNoPivot}}) {
    double** m = dmatrix(1, 2, 1, 2);
    double** b = dmatrix(1, 2, 1, 1);
    m[1][1] = 1, m[1][2] = c.a12, m[2][1] = 2, m[2][2] = c.a22;
    b[1][1] = b[2][1] = 1;
    NR_ERROR = 0;
    EXPECT_EQ(SolveGaussJordan(m, 2, b, 1), c.solve);
    EXPECT_EQ(NR_ERROR, 1);
    free_dmatrix(m, 1, 2, 1, 2);
    free_dmatrix(b, 1, 2, 1, 1);
  }
  EXPECT_EQ(capture.Log(), "");
}

TEST(FittingTest, WorkStorageThatCannotBeAllocatedIsReportedAndTheFitReturns) {
  // A negative parameter count makes the work vectors' ranges impossible: the start reports the
  // failed allocation and returns with nothing changed, and the program goes on.
  Capture capture;
  FitData f({1, 2, 3}, {2, 4, 6}, {1, 5});
  mrqmin(f.x, f.y, f.sig, f.ndata, f.a, f.flags, -5, f.covar, f.alpha, &f.chisq, Line, &f.alamda);
  EXPECT_EQ(NR_ERROR, 1);
  ASSERT_EQ(capture.Messages().size(), 1u);
  EXPECT_EQ(capture.Messages()[0], "Numerical Recipes run-time error...\nallocation failure in dvector()");
  EXPECT_EQ(f.alamda, -1);
  EXPECT_EQ(f.a[1], 1);
}

TEST(FittingTest, GaussJordanRefusesNotANumbers) {
  Capture capture;
  double** a = dmatrix(1, 2, 1, 2);
  double** b = dmatrix(1, 2, 1, 1);
  a[1][1] = 1, a[1][2] = 2, a[2][1] = 3, a[2][2] = std::nan("");
  b[1][1] = b[2][1] = 1;
  NR_ERROR = 0;
  gaussj(a, 2, b, 1);
  EXPECT_EQ(NR_ERROR, 1);
  EXPECT_EQ(capture.Log(), "GAUSSJ: Singular Matrix-1\n");
  free_dmatrix(a, 1, 2, 1, 2);
  free_dmatrix(b, 1, 2, 1, 1);
}

TEST(FittingTest, CovarianceIsSpreadByTheFlags) {
  // The 2 × 2 covariance of parameters 1 and 3 of three.
  double** covar = dmatrix(1, 3, 1, 3);
  for (int j = 1; j <= 3; ++j)
    for (int k = 1; k <= 3; ++k) covar[j][k] = j <= 2 && k <= 2 ? 10 * j + k : -1;
  int* ia = ivector(1, 3);
  ia[1] = 1, ia[2] = 0, ia[3] = 1;
  covsrt(covar, 3, ia, 2);
  const double expected[3][3] = {{11, 0, 12}, {0, 0, 0}, {21, 0, 22}};
  for (int j = 1; j <= 3; ++j)
    for (int k = 1; k <= 3; ++k) EXPECT_EQ(covar[j][k], expected[j - 1][k - 1]) << j << ", " << k;
  free_ivector(ia, 1, 3);
  free_dmatrix(covar, 1, 3, 1, 3);
}

// The steps run on a model inlined with a fixed parameter count sum in the order of mrqmin's:
// every step, its λ and the closing covariance are the same bits.
TEST(FittingTest, FixedCountStepsGiveTheBitsOfTheGeneralFitter) {
  std::vector<double> xs, ys;
  for (int i = 0; i < 40; ++i) {
    const double x = 0.25 * i, d = (x - 4.3) / 1.7;
    xs.push_back(x);
    ys.push_back(7.5 * std::exp(-0.5 * d * d) + 0.8 + 0.05 * std::sin(3.1 * i));
  }
  const std::vector<double> start{5, 3.5, 1.2, 0};
  FitData general(xs, ys, start);
  FitData fixed(xs, ys, start);
  const auto gaussian = [](double x, double a[], double* y, double dyda[]) { Gaussian(x, a, y, dyda, 4); };
  // The work storage of the fixed-count steps, indexed from 1.
  std::array<double, 5> atry{}, beta{}, da{}, dyda{};
  std::array<std::array<double, 2>, 5> rhs{};
  std::array<double*, 5> onedaRows{};
  for (std::size_t j = 1; j < 5; ++j) onedaRows[j] = rhs[j].data();
  TMarquardtWork work;
  work.oneda = onedaRows.data();
  work.atry = atry.data();
  work.beta = beta.data();
  work.da = da.data();
  work.dyda = dyda.data();
  work.ma = work.mfit = 4;
  const int identity[5] = {0, 1, 2, 3, 4};
  const auto residual = [&](int i, double a[], double d[]) {
    double y = 0;
    gaussian(fixed.x[i], a, &y, d);
    return fixed.y[i] - y;
  };
  const auto weight = [&](int i) { return 1.0 / (fixed.sig[i] * fixed.sig[i]); };
  for (int step = 0; step < 12; ++step) {
    const double lambda = step < 11 ? general.alamda : 0;
    general.alamda = fixed.alamda = lambda;
    mrqmin(general.x, general.y, general.sig, general.ndata, general.a, 4, general.list, 4, general.covar,
           general.alpha, &general.chisq, [&](double x, double a[], double* y, double d[], int) { gaussian(x, a, y, d); },
           &general.alamda);
    if (lambda < 0) MarquardtStart<4>(work, identity, fixed.ndata, fixed.a, fixed.alpha, &fixed.chisq, residual, weight, &fixed.alamda);
    MarquardtStep<4>(work, identity, fixed.ndata, fixed.a, fixed.covar, fixed.alpha, &fixed.chisq, residual, weight,
                     &fixed.alamda);
    ASSERT_EQ(NR_ERROR, 0);
    EXPECT_EQ(fixed.chisq, general.chisq) << step;
    EXPECT_EQ(fixed.alamda, general.alamda) << step;
    for (int j = 1; j <= 4; ++j) EXPECT_EQ(fixed.a[j], general.a[j]) << step << " a" << j;
  }
  for (int j = 1; j <= 4; ++j)
    for (int k = 1; k <= 4; ++k) EXPECT_EQ(fixed.covar[j][k], general.covar[j][k]) << j << "," << k;
  EXPECT_NEAR(general.a[2], 4.3, 0.01);
}

// A fit made one call at a time, with what each call leaves: NR_ERROR, χ², λ and the
// parameters, and after the closing call the covariance.
struct SteppedFit {
  SteppedFit(const std::vector<double>& xs, const std::vector<double>& ys, const std::vector<double>& start,
             TFitModel fitModel, bool flags)
      : f(xs, ys, start), model(std::move(fitModel)), byFlags(flags) {}
  void Call() {
    if (byFlags)
      mrqmin(f.x, f.y, f.sig, f.ndata, f.a, f.flags, f.ma, f.covar, f.alpha, &f.chisq, model, &f.alamda);
    else
      mrqmin(f.x, f.y, f.sig, f.ndata, f.a, f.ma, f.list, f.ma, f.covar, f.alpha, &f.chisq, model, &f.alamda);
    trace.insert(trace.end(), {double(NR_ERROR), f.chisq, f.alamda});
    trace.insert(trace.end(), f.a + 1, f.a + f.ma + 1);
  }
  void Close() {
    f.alamda = 0;
    Call();
    for (int j = 1; j <= f.ma; ++j) trace.insert(trace.end(), f.covar[j] + 1, f.covar[j] + f.ma + 1);
  }
  FitData f;
  TFitModel model;
  bool byFlags;
  std::vector<double> trace;
};

constexpr int kSteps = 10;

// A Gaussian on a background fitted by its list, and a saturating exponential by its flags.
SteppedFit GaussianFit(TFitModel model = Gaussian) {
  std::vector<double> xs, ys;
  for (int i = 0; i < 41; ++i) {
    const double x = -2 + 0.15 * i, d = (x - 1.3) / 0.7;
    xs.push_back(x);
    ys.push_back(5 * std::exp(-0.5 * d * d) + 0.4 + 0.02 * std::sin(2.3 * i));
  }
  return SteppedFit(xs, ys, {3, 1, 1, 0}, std::move(model), false);
}

SteppedFit ExponentialFit() {
  std::vector<double> xs, ys;
  for (int i = 1; i <= 12; ++i) {
    xs.push_back(i);
    ys.push_back(5 * (1 - std::exp(-0.3 * i)) + 0.01 * std::cos(1.7 * i));
  }
  return SteppedFit(xs, ys, {4, 0.5}, Exponential, true);
}

std::vector<double> RunAlone(SteppedFit&& fit) {
  fit.Call();
  for (int step = 0; step < kSteps; ++step) fit.Call();
  fit.Close();
  return fit.trace;
}

// A fit keeps its work from its start to its end: a release of kept memory between its calls, and
// a fit of the other form made between them, change none of its bits.
TEST(FittingTest, AFitKeepsItsWorkBetweenCallsThroughReleasesAndTheOtherForm) {
  const std::vector<double> gaussianAlone = RunAlone(GaussianFit()), exponentialAlone = RunAlone(ExponentialFit());
  SteppedFit gaussian = GaussianFit(), exponential = ExponentialFit();
  gaussian.Call();
  exponential.Call();
  for (int step = 0; step < kSteps; ++step) {
    ReleaseKeptWorkspaces();
    gaussian.Call();
    ReleaseKeptWorkspaces();
    exponential.Call();
  }
  ReleaseKeptWorkspaces();
  gaussian.Close();
  exponential.Close();
  EXPECT_EQ(gaussian.trace, gaussianAlone);
  EXPECT_EQ(exponential.trace, exponentialAlone);
  EXPECT_EQ(gaussian.trace[0], 0);
  EXPECT_NEAR(gaussian.f.a[2], 1.3, 0.01);
}

// A model may run a whole fit of the other form in its own work; a call of its own form from
// inside its step would take the work from under that step, and is refused.
TEST(FittingTest, AFitInsideAModelOfTheOtherFormRunsAndOneOfTheSameFormIsRefused) {
  const std::vector<double> gaussianAlone = RunAlone(GaussianFit()), exponentialAlone = RunAlone(ExponentialFit());
  Capture capture;
  std::vector<double> inner;
  int evaluations = 0, sameFormError = 0;
  SteppedFit same = GaussianFit();
  SteppedFit outer = GaussianFit([&](double x, double a[], double* y, double dyda[], int ma) {
    if (evaluations++ == 0) {
      inner = RunAlone(ExponentialFit());
      same.Call();
      sameFormError = NR_ERROR;
      NR_ERROR = 0;
    }
    Gaussian(x, a, y, dyda, ma);
  });
  EXPECT_EQ(RunAlone(std::move(outer)), gaussianAlone);
  EXPECT_EQ(inner, exponentialAlone);
  EXPECT_EQ(sameFormError, 1);
  EXPECT_EQ(same.f.alamda, -1);
  EXPECT_EQ(capture.Log(), "Levenberg-Marquardt call from inside a step of the same form\n");
}

}  // namespace
