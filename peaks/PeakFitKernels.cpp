#include "peaks/PeakFitKernels.h"

#include "numeric/LevenbergMarquardt.h"
#include "numeric/NumericAllocation.h"
#include "peaks/TSpiral.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace {

// The spiral cell of data index x; a cell beyond the order reads as its last entry.
void Cell(const TPeakFitContext& c, double x, double& X, double& Y) {
  long k = static_cast<long>(x);
  const long count = c.spiral->Count();
  if (k >= count) k = count - 1;
  if (k < 0) k = 0;
  X = c.spiral->xOffsets[static_cast<std::size_t>(k)];
  Y = c.spiral->IsOneDimensional() ? 0.0 : c.spiral->yOffsets[static_cast<std::size_t>(k)];
}

// The two dmatrix work matrices of one fit, released however the fit ends.
struct TWorkMatrices {
  explicit TWorkMatrices(int ma) : n(ma), covar(numeric::dmatrix(1, ma, 1, ma)), alpha(numeric::dmatrix(1, ma, 1, ma)) {}
  ~TWorkMatrices() {
    numeric::free_dmatrix(covar, 1, n, 1, n);
    numeric::free_dmatrix(alpha, 1, n, 1, n);
  }
  TWorkMatrices(const TWorkMatrices&) = delete;
  TWorkMatrices& operator=(const TWorkMatrices&) = delete;
  bool Ok() const { return covar != nullptr && alpha != nullptr; }
  int n;
  double** covar;
  double** alpha;
};

// Numerical Recipes pointers from 1 onto a vector's storage.
double* From1(std::vector<double>& v) { return v.data() - 1; }

}  // namespace

void fgauss2(const TPeakFitContext& c, double x, double a[], double* y, double dyda[]) {
  double X = 0, Y = 0;
  Cell(c, x, X, Y);
  const double dx = X - a[1], dy = Y - a[2], r2 = dx * dx + dy * dy, s2 = a[3] * a[3];
  const double e = std::exp(-r2 / s2);
  *y = a[5] * e + a[4];
  dyda[1] = 2 * dx * a[5] * e / s2;
  dyda[2] = 2 * dy * a[5] * e / s2;
  dyda[3] = 2 * r2 * a[5] * e / (s2 * a[3]);
  dyda[4] = 1;
  dyda[5] = e;
}

void fexp5(const TPeakFitContext& c, double x, double a[], double* y, double dyda[]) {
  double X = 0, Y = 0;
  Cell(c, x, X, Y);
  const double dx = X - a[1], dy = Y - a[2], rho = std::sqrt(dx * dx + dy * dy);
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

void fpara(const TPeakFitContext& c, double x, double a[], double* y, double dyda[]) {
  double X = 0, Y = 0;
  Cell(c, x, X, Y);
  const double dx = X - a[1], dy = Y - a[2], u = a[5] * dx * dx + a[6] * dy * dy;
  *y = -a[3] * u - a[4];
  dyda[1] = 2 * a[3] * a[5] * dx;
  dyda[2] = 2 * a[3] * a[6] * dy;
  dyda[3] = -u;
  dyda[4] = -1;
  dyda[5] = -a[3] * dx * dx;
  dyda[6] = -a[3] * dy * dy;
}

void fcone6(const TPeakFitContext& c, double x, double a[], double* y, double dyda[]) {
  double X = 0, Y = 0;
  Cell(c, x, X, Y);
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

void fcos6(const TPeakFitContext& c, double x, double a[], double* y, double dyda[]) {
  double X = 0, Y = 0;
  Cell(c, x, X, Y);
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

void fdonut(const TPeakFitContext& c, double x, double a[], double* y, double dyda[]) {
  double X = 0, Y = 0;
  Cell(c, x, X, Y);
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

void f2gauss2(const TPeakFitContext& c, double x, double a[], double* y, double dyda[]) {
  const auto k = static_cast<std::size_t>(x);
  const double X = (*c.positionColumns)[k], Y = (*c.positionRows)[k];
  const double s2 = a[3] * a[3];
  const double r1 = (X - a[1]) * (X - a[1]) + (Y - a[2]) * (Y - a[2]);
  const double r2 = (X - a[6]) * (X - a[6]) + (Y - a[7]) * (Y - a[7]);
  const double e1 = std::exp(-r1 / s2), e2 = std::exp(-r2 / s2);
  *y = a[5] * e1 + a[8] * e2 + a[4];
  dyda[1] = 2 * (X - a[1]) * a[5] * e1 / s2;
  dyda[2] = 2 * (Y - a[2]) * a[5] * e1 / s2;
  dyda[3] = 2 * a[5] * e1 * r1 / (s2 * a[3]) + 2 * a[8] * e2 * r2 / (s2 * a[3]);
  dyda[4] = 1;
  dyda[5] = e1;
  dyda[6] = 2 * (X - a[6]) * a[8] * e2 / s2;
  dyda[7] = 2 * (Y - a[7]) * a[8] * e2 / s2;
  dyda[8] = e2;
}

void fgauss4(const TPeakFitContext& c, double x, double a[], double* y, double dyda[]) {
  double X = 0, Y = 0;
  Cell(c, x, X, Y);
  const double dx = X - a[1], s2 = a[2] * a[2], e = std::exp(-dx * dx / s2);
  *y = a[4] * e + a[3];
  dyda[1] = 2 * dx * a[4] * e / s2;
  dyda[2] = 2 * dx * dx * a[4] * e / (s2 * a[2]);
  dyda[3] = 1;
  dyda[4] = e;
}

void fpara3(const TPeakFitContext& c, double x, double a[], double* y, double dyda[]) {
  double X = 0, Y = 0;
  Cell(c, x, X, Y);
  const double dx = X - a[1];
  *y = -a[2] * dx * dx - a[3];
  dyda[1] = 2 * a[2] * dx;
  dyda[2] = -dx * dx;
  dyda[3] = -1;
}

void fcone3(const TPeakFitContext& c, double x, double a[], double* y, double dyda[]) {
  double X = 0, Y = 0;
  Cell(c, x, X, Y);
  const double dx = X - a[1], ad = std::fabs(dx);
  *y = a[2] * ad + a[3];
  dyda[1] = -a[2] * dx / ad;
  dyda[2] = ad;
  dyda[3] = 1;
}

void fcos4(const TPeakFitContext& c, double x, double a[], double* y, double dyda[]) {
  double X = 0, Y = 0;
  Cell(c, x, X, Y);
  const double dx = X - a[1], co = std::cos(a[4] * dx), si = std::sin(a[4] * dx);
  *y = a[3] * co - a[2];
  dyda[1] = a[3] * a[4] * si;
  dyda[2] = -1;
  dyda[3] = co;
  dyda[4] = -a[3] * dx * si;
}

void f1DPolynomial3(const TPeakFitContext&, double x, double a[], double* y, double dyda[]) {
  *y = a[1] + a[2] * x + a[3] * x * x + a[4] * x * x * x;
  dyda[1] = 1;
  dyda[2] = x;
  dyda[3] = x * x;
  dyda[4] = x * x * x;
}

TPeakModel TwoDimensionalModel(PeakShapeType shape) {
  switch (shape) {
    case PeakShapeType::kGaussian: return {fgauss2, 5};
    case PeakShapeType::kExponential: return {fexp5, 5};
    case PeakShapeType::kParabola: return {fpara, 6};
    case PeakShapeType::kCone: return {fcone6, 6};
    case PeakShapeType::kCosine: return {fcos6, 6};
    case PeakShapeType::kDonut: return {fdonut, 7};
  }
  return {};
}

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

bool RunLoop(const TPeakFitContext& context, TPeakModel model, std::vector<double>& xs, std::vector<double>& ys,
             float sigma, double* chiSquare, double* a, int iterations, bool closeFit) {
  *chiSquare = 0;
  const int ma = model.parameters;
  const int n = static_cast<int>(xs.size());
  if (model.function == nullptr || ma <= 0 || n <= 0) return false;
  std::vector<double> sig(static_cast<std::size_t>(n), double(sigma));
  std::vector<int> lista(static_cast<std::size_t>(ma));
  for (int j = 0; j < ma; ++j) lista[static_cast<std::size_t>(j)] = j + 1;
  TWorkMatrices work(ma);
  if (!work.Ok()) return false;
  const TFitModel funcs = [&context, model](double x, double p[], double* y, double dyda[], int) {
    model.function(context, x, p, y, dyda);
  };
  double lambda = -1, previous = 0;
  int settled = 0;
  bool started = false, failed = false;
  for (int it = 0; it < iterations; ++it) {
    mrqmin(From1(xs), From1(ys), From1(sig), n, a, ma, lista.data() - 1, ma, work.covar, work.alpha, chiSquare, funcs,
           &lambda);
    if (NR_ERROR != 0) {
      failed = true;
      break;
    }
    started = true;
    if (*chiSquare > previous) settled = 0;
    if (std::fabs(*chiSquare - previous) < 0.1) ++settled;
    previous = *chiSquare;
    if (settled >= 2) break;
  }
  // The closing step releases the fitter's work storage, which a failed step leaves as well.
  if (started || failed) {
    const double kept = *chiSquare;
    lambda = 0;
    const int32_t failure = NR_ERROR;
    mrqmin(From1(xs), From1(ys), From1(sig), n, a, ma, lista.data() - 1, ma, work.covar, work.alpha, chiSquare, funcs,
           &lambda);
    *chiSquare = kept;
    if (closeFit && NR_ERROR != 0) failed = true;
    if (!closeFit) NR_ERROR = failure;
  }
  return !failed && NR_ERROR == 0;
}

// Mean absolute difference of consecutive values; never 0, so that flat data keep a finite
// weight.
float NoiseEstimate(const float* d, long m) {
  float s = 0;
  if (m > 1) {
    for (long k = 1; k < m; ++k) s += std::fabs(d[k] - d[k - 1]);
    s /= float(m - 1);
  }
  float scale = 0;
  for (long k = 0; k < m; ++k) scale = std::max(scale, std::fabs(d[k]));
  const float floor = std::max(1e-6f * scale, 1e-12f);
  return std::max(s, floor);
}

}  // namespace

bool FitPeakModel(const TPeakFitContext& context, TPeakModel model, const float* data, int n, double* chiSquare,
                  double* a, int iterations, long noiseCount, bool closeFit) {
  *chiSquare = 0;
  if (n <= 0 || model.function == nullptr) return false;
  std::vector<double> xs(static_cast<std::size_t>(n)), ys(static_cast<std::size_t>(n));
  for (int j = 0; j < n; ++j) {
    xs[static_cast<std::size_t>(j)] = j;
    ys[static_cast<std::size_t>(j)] = data[j];
  }
  const long m = noiseCount > 0 && noiseCount <= n ? noiseCount : n;
  return RunLoop(context, model, xs, ys, NoiseEstimate(data, m), chiSquare, a, iterations, closeFit);
}

bool FitSinglePeak(const TPeakFitContext& context, const float* data, int n, double* chiSquare, double* a,
                   int iterations, PeakShapeType shape) {
  return FitPeakModel(context, TwoDimensionalModel(shape), data, n, chiSquare, a, iterations, n, true);
}

bool FitSingle1DPeak(const TPeakFitContext& context, const float* data, int n, double* chiSquare, double* a,
                     int iterations, PeakShapeType shape) {
  return FitPeakModel(context, OneDimensionalModel(shape), data, n, chiSquare, a, iterations, n, false);
}

bool FitSingleDoublePeak(const TPeakFitContext& context, const float* data, int n, double* chiSquare, double* a,
                         long noiseCount, int iterations) {
  return FitPeakModel(context, TPeakModel{f2gauss2, 8}, data, n, chiSquare, a, iterations, noiseCount, true);
}

double Fit1DFunction(const float* x, const float* y, int n, int ma, double* a, int iterations,
                     TPeakModelFunction model) {
  double chiSquare = 0;
  if (n <= 0) return 0;
  std::vector<double> xs(static_cast<std::size_t>(n)), ys(static_cast<std::size_t>(n));
  for (int j = 0; j < n; ++j) {
    xs[static_cast<std::size_t>(j)] = x[j];
    ys[static_cast<std::size_t>(j)] = y[j];
  }
  const TPeakFitContext none;
  RunLoop(none, TPeakModel{model, ma}, xs, ys, NoiseEstimate(y, n), &chiSquare, a, iterations, false);
  return chiSquare;
}
