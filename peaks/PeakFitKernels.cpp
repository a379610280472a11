/*
 * Evaluates the peak models with their derivatives and fits their parameters to gathered data by
 * Levenberg-Marquardt steps. A fit enters through FitPeakModel or one of its short callers, which
 * estimate one noise level, let WithModel turn the model's function pointer into inlined code, and
 * hand both to RunLoop. RunLoop steps until χ² settles, overwriting the caller's start parameters
 * in place. Parameters and derivatives are indexed from 1, data from 0, and data index k must
 * belong to cell k of the context's spiral or position tables. Matrices are reused per thread, and
 * NR_ERROR carries the outcome of each step.
 */
#include "peaks/PeakFitKernels.h"

#include "numeric/KeptWorkspaces.h"
#include "numeric/LevenbergMarquardtSteps.h"
#include "numeric/NumericAllocation.h"
#include "peaks/TSpiral.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <type_traits>
#include <vector>

namespace {

// The spiral cell of data index k; a cell beyond the order reads as its last entry.
[[gnu::always_inline]] inline void Cell(const TPeakFitContext& c, long k, double& X, double& Y) {
  // An index past the end is pulled back to the last cell: with 50 cells, k = 60 reads cell 49.
  // Data longer than the spiral therefore repeat that position.
  const long count = c.spiral->Count();
  if (k >= count) k = count - 1;
  if (k < 0) k = 0;
  X = c.spiral->xOffsets[static_cast<std::size_t>(k)];
  // A one-dimensional spiral has its yOffsets left unread, so the row coordinate is 0 for every
  // cell.
  Y = c.spiral->IsOneDimensional() ? 0.0 : c.spiral->yOffsets[static_cast<std::size_t>(k)];
}

// The models at the cell (X, Y) of a data value.
struct TGaussian2D {
  static constexpr int kParameters = 5;
  [[gnu::always_inline]] static void At(double X, double Y, const double a[], double* y, double dyda[]) {
    // The exponent is r²/a3² without a factor 2, so a3 is √2 times the standard deviation: with a3
    // = 2 the peak has dropped to 0.37 of a5 two pixels out. The sign of a3 drops out of the
    // value, so a fit may end on either sign.
    const double dx = X - a[1], dy = Y - a[2], r2 = dx * dx + dy * dy, s2 = a[3] * a[3];
    const double e = std::exp(-r2 / s2);
    *y = a[5] * e + a[4];
    dyda[1] = 2 * dx * a[5] * e / s2;
    dyda[2] = 2 * dy * a[5] * e / s2;
    // Dividing by s2 · a3 rather than |a3|³ keeps the sign right when a3 has gone negative.
    dyda[3] = 2 * r2 * a[5] * e / (s2 * a[3]);
    dyda[4] = 1;
    dyda[5] = e;
  }
};

// Unlike in the Gaussian, the sign of a3 matters: a negative a3 makes the exponential grow with
// distance instead of decaying.
struct TExponential2D {
  static constexpr int kParameters = 5;
  [[gnu::always_inline]] static void At(double X, double Y, const double a[], double* y, double dyda[]) {
    const double dx = X - a[1], dy = Y - a[2], rho = std::sqrt(dx * dx + dy * dy);
    // The cusp at the centre has no slope, and the general formulas would divide 0 by 0 here. Zero
    // derivatives let the centre cell contribute to baseline and amplitude without putting NaN
    // into the sums.
    if (rho == 0) {
      *y = a[5] + a[4];
      dyda[1] = dyda[2] = dyda[3] = 0;
      dyda[4] = dyda[5] = 1;
      return;
    }
    const double e = std::exp(-rho / a[3]);
    *y = a[5] * e + a[4];
    dyda[1] = dx * a[5] * e / (rho * a[3]);
    dyda[2] = dy * a[5] * e / (rho * a[3]);
    dyda[3] = rho * a[5] * e / (a[3] * a[3]);
    dyda[4] = 1;
    dyda[5] = e;
  }
};

// The apex is −a4, and a3 acts only through the products a3·a5 and a3·a6: a3 = 1, a5 = 6 bends the
// surface along x exactly like a3 = 2, a5 = 3. Read the curvatures as products, not a3, a5 or a6
// alone.
struct TParabola2D {
  static constexpr int kParameters = 6;
  [[gnu::always_inline]] static void At(double X, double Y, const double a[], double* y, double dyda[]) {
    const double dx = X - a[1], dy = Y - a[2], u = a[5] * dx * dx + a[6] * dy * dy;
    *y = -a[3] * u - a[4];
    dyda[1] = 2 * a[3] * a[5] * dx;
    dyda[2] = 2 * a[3] * a[6] * dy;
    dyda[3] = -u;
    dyda[4] = -1;
    dyda[5] = -a[3] * dx * dx;
    dyda[6] = -a[3] * dy * dy;
  }
};

// An elliptical cone: rho is 1 on the ellipse with half-axes |a3| and |a4|, where the value is a5
// + a6. A peak that stands above its surroundings has a negative a5.
struct TCone2D {
  static constexpr int kParameters = 6;
  [[gnu::always_inline]] static void At(double X, double Y, const double a[], double* y, double dyda[]) {
    const double dx = X - a[1], dy = Y - a[2];
    const double rho = std::sqrt(dx * dx / (a[3] * a[3]) + dy * dy / (a[4] * a[4]));
    *y = a[5] * rho + a[6];
    dyda[1] = -a[5] * dx / (rho * a[3] * a[3]);
    dyda[2] = -a[5] * dy / (rho * a[4] * a[4]);
    dyda[3] = -a[5] * dx * dx / (rho * a[3] * a[3] * a[3]);
    dyda[4] = -a[5] * dy * dy / (rho * a[4] * a[4] * a[4]);
    dyda[5] = rho;
    dyda[6] = 1;
  }
};

// The top is a4 − a3, and a5 and a6 are angles in radians per pixel. The first zero of the cosine
// along x lies at (π/2)/a5 from the centre, so a5 = 0.5 puts it 3.14 pixels out.
struct TCosine2D {
  static constexpr int kParameters = 6;
  [[gnu::always_inline]] static void At(double X, double Y, const double a[], double* y, double dyda[]) {
    const double dx = X - a[1], dy = Y - a[2];
    const double cx = std::cos(a[5] * dx), sx = std::sin(a[5] * dx), cy = std::cos(a[6] * dy), sy = std::sin(a[6] * dy);
    *y = a[4] * cx * cy - a[3];
    dyda[1] = a[4] * a[5] * sx * cy;
    dyda[2] = a[4] * a[6] * cx * sy;
    dyda[3] = -1;
    dyda[4] = cx * cy;
    dyda[5] = -a[4] * dx * sx * cy;
    dyda[6] = -a[4] * dy * cx * sy;
  }
};

// A paraboloid plus a central Gaussian. With a3 = a5 the ring lies where e = a3·a7²/a6, so it
// needs that ratio between 0 and 1: a3 = a5 = −1, a6 = −8, a7 = 2 give e = 0.5 and a crest at
// radius √(4·ln 2) ≈ 1.67. The centre itself has the value a4 + a6.
struct TDonut2D {
  static constexpr int kParameters = 7;
  [[gnu::always_inline]] static void At(double X, double Y, const double a[], double* y, double dyda[]) {
    const double dx = X - a[1], dy = Y - a[2], r2 = dx * dx + dy * dy, s2 = a[7] * a[7];
    const double e = std::exp(-r2 / s2);
    *y = a[3] * dx * dx + a[5] * dy * dy + a[6] * e + a[4];
    dyda[1] = -2 * a[3] * dx + 2 * dx * a[6] * e / s2;
    dyda[2] = -2 * a[5] * dy + 2 * dy * a[6] * e / s2;
    dyda[3] = dx * dx;
    dyda[4] = 1;
    dyda[5] = dy * dy;
    dyda[6] = e;
    dyda[7] = 2 * r2 * a[6] * e / (s2 * a[7]);
  }
};

// The order differs from the two-dimensional Gaussian: a2 is the width, a3 the baseline and a4 the
// amplitude. Start values and table columns have to follow this order.
struct TGaussian1D {
  static constexpr int kParameters = 4;
  [[gnu::always_inline]] static void At(double X, [[maybe_unused]] double Y, const double a[], double* y, double dyda[]) {
    const double dx = X - a[1], s2 = a[2] * a[2], e = std::exp(-dx * dx / s2);
    *y = a[4] * e + a[3];
    dyda[1] = 2 * dx * a[4] * e / s2;
    dyda[2] = 2 * dx * dx * a[4] * e / (s2 * a[2]);
    dyda[3] = 1;
    dyda[4] = e;
  }
};

// The apex value is −a3, and a positive a2 opens the parabola downwards, as a maximum needs.
struct TParabola1D {
  static constexpr int kParameters = 3;
  [[gnu::always_inline]] static void At(double X, [[maybe_unused]] double Y, const double a[], double* y, double dyda[]) {
    const double dx = X - a[1];
    *y = -a[2] * dx * dx - a[3];
    dyda[1] = 2 * a[2] * dx;
    dyda[2] = -dx * dx;
    dyda[3] = -1;
  }
};

// The apex value is a3 and a2 the change per pixel to both sides, negative for a maximum: a2 = −2,
// a3 = 10 give 4 three pixels out.
struct TCone1D {
  static constexpr int kParameters = 3;
  [[gnu::always_inline]] static void At(double X, [[maybe_unused]] double Y, const double a[], double* y, double dyda[]) {
    const double dx = X - a[1], ad = std::fabs(dx);
    *y = a[2] * ad + a[3];
    dyda[1] = -a[2] * dx / ad;
    dyda[2] = ad;
    dyda[3] = 1;
  }
};

// Swings between a3 − a2 at the centre and −a3 − a2 at half a period, π/a4 away.
struct TCosine1D {
  static constexpr int kParameters = 4;
  [[gnu::always_inline]] static void At(double X, [[maybe_unused]] double Y, const double a[], double* y, double dyda[]) {
    const double dx = X - a[1], co = std::cos(a[4] * dx), si = std::sin(a[4] * dx);
    *y = a[3] * co - a[2];
    dyda[1] = a[3] * a[4] * si;
    dyda[2] = -1;
    dyda[3] = co;
    dyda[4] = -a[3] * dx * si;
  }
};

// Parameters 1 to 5 are those of the single Gaussian; 6, 7 and 8 add the second centre and
// amplitude. Width a3 and baseline a4 serve both peaks.
struct TGaussianPair2D {
  static constexpr int kParameters = 8;
  [[gnu::always_inline]] static void At(double X, double Y, const double a[], double* y, double dyda[]) {
    const double s2 = a[3] * a[3];
    const double r1 = (X - a[1]) * (X - a[1]) + (Y - a[2]) * (Y - a[2]);
    const double r2 = (X - a[6]) * (X - a[6]) + (Y - a[7]) * (Y - a[7]);
    const double e1 = std::exp(-r1 / s2), e2 = std::exp(-r2 / s2);
    *y = a[5] * e1 + a[8] * e2 + a[4];
    dyda[1] = 2 * (X - a[1]) * a[5] * e1 / s2;
    dyda[2] = 2 * (Y - a[2]) * a[5] * e1 / s2;
    // Both peaks contribute, because they share the one width.
    dyda[3] = 2 * a[5] * e1 * r1 / (s2 * a[3]) + 2 * a[8] * e2 * r2 / (s2 * a[3]);
    dyda[4] = 1;
    dyda[5] = e1;
    dyda[6] = 2 * (X - a[6]) * a[8] * e2 / s2;
    dyda[7] = 2 * (Y - a[7]) * a[8] * e2 / s2;
    dyda[8] = e2;
  }
};

// The model at the spiral cell of data index k.
template <class Model>
[[gnu::always_inline]] inline void AtCell(const TPeakFitContext& c, long k, const double a[], double* y, double dyda[]) {
  double X = 0, Y = 0;
  Cell(c, k, X, Y);
  Model::At(X, Y, a, y, dyda);
}

// The model at the position-table pixel of data index k.
template <class Model>
[[gnu::always_inline]] inline void AtPosition(const TPeakFitContext& c, long k, const double a[], double* y, double dyda[]) {
  // The index is used as it is, without the clamping of Cell, so both position tables need an
  // entry for every data value.
  const auto i = static_cast<std::size_t>(k);
  Model::At((*c.positionColumns)[i], (*c.positionRows)[i], a, y, dyda);
}
}  // namespace

// Here x carries a data index, not a coordinate; the cast recovers it and the context supplies the
// position. WithModel also recognises the models by the addresses of these functions.
void fgauss2(const TPeakFitContext& c, double x, double a[], double* y, double dyda[]) {
  AtCell<TGaussian2D>(c, static_cast<long>(x), a, y, dyda);
}

void fexp5(const TPeakFitContext& c, double x, double a[], double* y, double dyda[]) {
  AtCell<TExponential2D>(c, static_cast<long>(x), a, y, dyda);
}

void fpara(const TPeakFitContext& c, double x, double a[], double* y, double dyda[]) {
  AtCell<TParabola2D>(c, static_cast<long>(x), a, y, dyda);
}

void fcone6(const TPeakFitContext& c, double x, double a[], double* y, double dyda[]) {
  AtCell<TCone2D>(c, static_cast<long>(x), a, y, dyda);
}

void fcos6(const TPeakFitContext& c, double x, double a[], double* y, double dyda[]) {
  AtCell<TCosine2D>(c, static_cast<long>(x), a, y, dyda);
}

void fdonut(const TPeakFitContext& c, double x, double a[], double* y, double dyda[]) {
  AtCell<TDonut2D>(c, static_cast<long>(x), a, y, dyda);
}

// Takes its coordinates from the position tables instead of the spiral, so the centres in a are in
// the coordinates of those tables.
void f2gauss2(const TPeakFitContext& c, double x, double a[], double* y, double dyda[]) {
  AtPosition<TGaussianPair2D>(c, static_cast<long>(x), a, y, dyda);
}

void fgauss4(const TPeakFitContext& c, double x, double a[], double* y, double dyda[]) {
  AtCell<TGaussian1D>(c, static_cast<long>(x), a, y, dyda);
}

void fpara3(const TPeakFitContext& c, double x, double a[], double* y, double dyda[]) {
  AtCell<TParabola1D>(c, static_cast<long>(x), a, y, dyda);
}

void fcone3(const TPeakFitContext& c, double x, double a[], double* y, double dyda[]) {
  AtCell<TCone1D>(c, static_cast<long>(x), a, y, dyda);
}

void fcos4(const TPeakFitContext& c, double x, double a[], double* y, double dyda[]) {
  AtCell<TCosine1D>(c, static_cast<long>(x), a, y, dyda);
}

// The exception among these functions: x is the true abscissa and the context is ignored, which
// suits it to Fit1DFunction.
void f1DPolynomial3(const TPeakFitContext&, double x, double a[], double* y, double dyda[]) {
  *y = a[1] + a[2] * x + a[3] * x * x + a[4] * x * x * x;
  dyda[1] = 1;
  dyda[2] = x;
  dyda[3] = x * x;
  dyda[4] = x * x * x;
}

// Each count must equal the kParameters of the model behind the function; FitPeakModel takes its
// fixed-size loop only when the two agree.
TPeakModel TwoDimensionalModel(PeakShapeType shape) {
  switch (shape) {
    case PeakShapeType::kGaussian: return {fgauss2, 5};
    case PeakShapeType::kExponential: return {fexp5, 5};
    case PeakShapeType::kParabola: return {fpara, 6};
    case PeakShapeType::kCone: return {fcone6, 6};
    case PeakShapeType::kCosine: return {fcos6, 6};
    case PeakShapeType::kDonut: return {fdonut, 7};
  }
  // Reached by a value that is none of the enumerators; the empty model makes FitPeakModel return
  // false.
  return {};
}

// A shape without a one-dimensional model gets the empty one, on which FitPeakModel returns false.
TPeakModel OneDimensionalModel(PeakShapeType shape) {
  switch (shape) {
    case PeakShapeType::kGaussian: return {fgauss4, 4};
    case PeakShapeType::kParabola: return {fpara3, 3};
    case PeakShapeType::kCone: return {fcone3, 3};
    case PeakShapeType::kCosine: return {fcos4, 4};
    default: return {};
  }
}

namespace {

// The fitter's matrices and vectors, kept by each thread from fit to fit: covar and alpha
// [1..ma][1..ma], the work of the steps, and the list of the fitted parameters 1 … ma.
class TFitStorage {
public:
  numeric::TMarquardtWork& Prepare(int ma) {
    // The layout depends on ma alone, so a fit with the same count reuses it, with the numbers of
    // the last fit still in the cells.
    if (ma != mWork.ma) {
      // One extra place per dimension allows indexing from 1; index 0 goes unused.
      const auto side = static_cast<std::size_t>(ma + 1);
      // For ma = 5, side is 6 and 108 cells are needed: 36 for covar, 36 for alpha, 12 for oneda
      // and 4 · 6 for the vectors.
      mCells.assign(2 * side * side + 6 * side, 0.0);
      mRows.assign(3 * side, nullptr);
      mFitted.resize(side);
      // Taken only after the assign, which may move the cells. The row pointers and mWork point
      // into this buffer, so a copy of the storage would still write to the cells of its source.
      double* cell = mCells.data();
      // Rows of covar, then of alpha, then of oneda (two cells each); then the four vectors.
      for (std::size_t j = 0; j < side; ++j) {
        mRows[j] = cell + j * side;
        mRows[side + j] = cell + (side + j) * side;
        mRows[2 * side + j] = cell + 2 * side * side + 2 * j;
        mFitted[j] = static_cast<int>(j);
      }
      // Skips both matrices and oneda: cell 84 for ma = 5, the last vector ending at cell 107.
      double* vectors = cell + 2 * side * side + 2 * side;
      mWork.oneda = mRows.data() + 2 * side;
      mWork.atry = vectors;
      mWork.beta = vectors + side;
      mWork.da = vectors + 2 * side;
      mWork.dyda = vectors + 3 * side;
      mWork.ma = mWork.mfit = ma;
    }
    return mWork;
  }
  double** Covar() { return mRows.data(); }
  // The pointers come in three equal groups, covar, alpha and oneda, so alpha starts a third of
  // the way in: at 6 of 18 for ma = 5.
  double** Alpha() { return mRows.data() + mRows.size() / 3; }
  const int* Fitted() const { return mFitted.data(); }

private:
  numeric::TMarquardtWork mWork;
  std::vector<double> mCells;
  std::vector<double*> mRows;
  std::vector<int> mFitted;
};

// Up to `iterations` steps of the fit of all ma parameters to data[0 … n − 1] ± sigma, the model
// at(i, a, y, dyda) giving the value and derivatives at data index i, until χ² changes by less
// than 0.1 twice; then (closeFit) the step that ends the fit, whose singular system fails it.
// Each step is that of mrqmin, on the same numbers in the same order.
template <int kCount, class At>
bool RunLoop(const At& at, int ma, const float* data, int n, float sigma, double* chiSquare, double* a,
             int iterations, bool closeFit) {
  *chiSquare = 0;
  // A compiled-in count must match ma, because the steps are then built for exactly that many
  // parameters.
  if (ma <= 0 || n <= 0 || (kCount > 0 && ma != kCount)) return false;
  // The lease has to last as long as work, covar, alpha and fitted, which all point into the
  // storage it holds.
  const numeric::TKeptLease<TFitStorage> kept = numeric::KeptPerThread<TFitStorage>();
  TFitStorage& storage = *kept;
  numeric::TMarquardtWork& work = storage.Prepare(ma);
  double** covar = storage.Covar();
  double** alpha = storage.Alpha();
  const int* fitted = storage.Fitted();
  // The steps number the data from 1, hence i − 1. The call also fills dyda for the same point.
  const auto residual = [&](int i, double p[], double dyda[]) {
    double model = 0;
    at(i - 1, p, &model, dyda);
    return double(data[i - 1]) - model;
  };
  // Every value gets the same weight 1/σ², so σ sets the scale of χ² and with it the meaning of
  // the 0.1 limit: with σ = 0.5 a residual of 1 adds 4. NoiseEstimate keeps σ above 0.
  const double s = double(sigma), w = 1.0 / (s * s);
  const auto weight = [w](int) { return w; };
  // The negative λ makes the first step run MarquardtStart.
  double lambda = -1, previous = 0;
  // One call of mrqmin: the start (λ < 0) and a step, a singular system written to the log.
  const auto step = [&] {
    // Cleared before each step, so that what is read afterwards belongs to this step alone.
    NR_ERROR = 0;
    if (lambda < 0) numeric::MarquardtStart<kCount>(work, fitted, n, a, alpha, chiSquare, residual, weight, &lambda);
    if (numeric::MarquardtStep<kCount>(work, fitted, n, a, covar, alpha, chiSquare, residual, weight, &lambda) ==
        numeric::TMarquardtStep::kFailed)
      ReportSingular(work.solved);
  };
  int settled = 0;
  bool started = false, failed = false;
  for (int it = 0; it < iterations; ++it) {
    step();
    if (NR_ERROR != 0) {
      failed = true;
      break;
    }
    started = true;
    // Only a rise resets the count, so the two small changes need not be consecutive: 50, 49.95,
    // 40, 39.95 stops at the last value. An unchanged χ² counts as settled too. Resetting before
    // counting lets a rise of less than 0.1 still count as one.
    if (*chiSquare > previous) settled = 0;
    if (std::fabs(*chiSquare - previous) < 0.1) ++settled;
    previous = *chiSquare;
    if (settled >= 2) break;
  }
  // The closing step (λ = 0) solves the system once more; its failure fails a closed fit.
  if (started || failed) {
    // The step writes through chiSquare, so the value reached by the loop is set aside and put
    // back.
    const double kept = *chiSquare;
    // As in mrqmin, λ = 0 asks for the final covariance rather than another move of the
    // parameters.
    lambda = 0;
    // An open fit gets the loop's own error back afterwards: a singular closing step is forgiven,
    // a failure inside the loop is not.
    const int32_t failure = NR_ERROR;
    step();
    *chiSquare = kept;
    if (closeFit && NR_ERROR != 0) failed = true;
    if (!closeFit) NR_ERROR = failure;
  }
  return !failed && NR_ERROR == 0;
}

// Calls run(at, count) with the model of the function as at(i, a, y, dyda) at data index i and
// its parameter count as a std::integral_constant: the peak models inlined, any other function
// through its pointer at x = i, with count 0 (not known).
template <class Run>
bool WithModel(const TPeakFitContext& context, TPeakModelFunction f, const Run& run) {
  // The model object is empty and passed only so that its type can be deduced.
  const auto cells = [&]<class Model>(Model) {
    return run([&context](long i, const double a[], double* y, double dyda[]) { AtCell<Model>(context, i, a, y, dyda); },
               std::integral_constant<int, Model::kParameters>());
  };
  // The comparisons run once per fit, not per data value. A function missing from this list is
  // still fitted, but through its pointer and with a parameter count known only at run time.
  if (f == fgauss2) return cells(TGaussian2D{});
  if (f == fexp5) return cells(TExponential2D{});
  if (f == fpara) return cells(TParabola2D{});
  if (f == fcone6) return cells(TCone2D{});
  if (f == fcos6) return cells(TCosine2D{});
  if (f == fdonut) return cells(TDonut2D{});
  if (f == fgauss4) return cells(TGaussian1D{});
  if (f == fpara3) return cells(TParabola1D{});
  if (f == fcone3) return cells(TCone1D{});
  if (f == fcos4) return cells(TCosine1D{});
  if (f == f2gauss2)
    return run([&context](long i, const double a[], double* y,
                          double dyda[]) { AtPosition<TGaussianPair2D>(context, i, a, y, dyda); },
               std::integral_constant<int, TGaussianPair2D::kParameters>());
  // The index travels as a double, which the cell functions cast back.
  return run([&context, f](long i, double a[], double* y, double dyda[]) { f(context, double(i), a, y, dyda); },
             std::integral_constant<int, 0>());
}

// Mean absolute difference of consecutive values; never 0, so that flat data keep a finite
// weight.
float NoiseEstimate(const float* d, long m) {
  // For 10, 12, 11, 15 the differences 2, 1 and 4 give 7/3 ≈ 2.33. The slope of the peak counts as
  // noise here, so the order of the data affects σ and χ².
  float s = 0;
  if (m > 1) {
    for (long k = 1; k < m; ++k) s += std::fabs(d[k] - d[k - 1]);
    s /= float(m - 1);
  }
  float scale = 0;
  for (long k = 0; k < m; ++k) scale = std::max(scale, std::fabs(d[k]));
  // The floor follows the size of the data: a flat 1000 gives 0.001. All-zero data fall back to
  // 1e-12.
  const float floor = std::max(1e-6f * scale, 1e-12f);
  return std::max(s, floor);
}

}  // namespace

bool FitPeakModel(const TPeakFitContext& context, TPeakModel model, const float* data, int n, double* chiSquare,
                  double* a, int iterations, long noiseCount, bool closeFit) {
  *chiSquare = 0;
  if (n <= 0 || model.function == nullptr) return false;
  // Only the first noiseCount values enter the noise estimate, while all n are fitted. With n =
  // 100, 60 uses the first 60; 0 or 150 uses all 100.
  const long m = noiseCount > 0 && noiseCount <= n ? noiseCount : n;
  const float sigma = NoiseEstimate(data, m);
  return WithModel(context, model.function, [&]<int kCount>(const auto& at, std::integral_constant<int, kCount>) {
    // A count other than the model's own is fitted as given.
    if (model.parameters != kCount) return RunLoop<0>(at, model.parameters, data, n, sigma, chiSquare, a, iterations, closeFit);
    // Comes here with kCount 0 only if model.parameters is 0 as well, which RunLoop refuses.
    return RunLoop<kCount>(at, model.parameters, data, n, sigma, chiSquare, a, iterations, closeFit);
  });
}

bool FitSinglePeak(const TPeakFitContext& context, const float* data, int n, double* chiSquare, double* a,
                   int iterations, PeakShapeType shape) {
  return FitPeakModel(context, TwoDimensionalModel(shape), data, n, chiSquare, a, iterations, n, true);
}

// An open fit, unlike FitSinglePeak: a singular closing step does not reject the peak.
bool FitSingle1DPeak(const TPeakFitContext& context, const float* data, int n, double* chiSquare, double* a,
                     int iterations, PeakShapeType shape) {
  return FitPeakModel(context, OneDimensionalModel(shape), data, n, chiSquare, a, iterations, n, false);
}

// Needs the position tables in the context, and in a the eight start values in the order of
// TGaussianPair2D.
bool FitSingleDoublePeak(const TPeakFitContext& context, const float* data, int n, double* chiSquare, double* a,
                         long noiseCount, int iterations) {
  return FitPeakModel(context, TPeakModel{f2gauss2, 8}, data, n, chiSquare, a, iterations, noiseCount, true);
}

// Start values go in and fitted ones come out through a, which holds ma + 1 places with the first
// unused. The result is χ², or 0 for refused input.
double Fit1DFunction(const float* x, const float* y, int n, int ma, double* a, int iterations,
                     TPeakModelFunction model) {
  double chiSquare = 0;
  if (n <= 0 || model == nullptr) return 0;
  // Nothing is filled in here, so the model has to work from x alone, as f1DPolynomial3 does.
  const TPeakFitContext none;
  const auto at = [&](long i, double p[], double* value, double dyda[]) { model(none, double(x[i]), p, value, dyda); };
  RunLoop<0>(at, ma, y, n, NoiseEstimate(y, n), &chiSquare, a, iterations, false);
  return chiSquare;
}
