#pragma once
// The peak models fitted by the peak-fitting drivers, their Levenberg-Marquardt loops and the
// context the models read. A driver gathers a peak's pixel values in spiral order; a model turns
// the data index back into a pixel position through the context's spiral (or, for a pair of
// peaks, its position table) and gives the value and the derivatives for every parameter.
// Parameters and derivatives are indexed from 1, as the fitter's vectors are.

#include <cstdint>
#include <vector>

class TSpiral;

// The peak models: their two- and one-dimensional forms.
enum class PeakShapeType : int {
  kGaussian = 0,     // fgauss2 (5 parameters), fgauss4 (4)
  kExponential = 1,  // fexp5 (5), no one-dimensional form
  kParabola = 2,     // fpara (6), fpara3 (3)
  kCone = 3,         // fcone6 (6), fcone3 (3)
  kCosine = 4,       // fcos6 (6), fcos4 (4)
  kDonut = 5         // fdonut (7), no one-dimensional form
};

// What the models of one driver call read: passed to the models, not kept anywhere else, so
// fits never meet each other's settings.
struct TPeakFitContext {
  const TSpiral* spiral = nullptr;  // pixel order of the peaks
  int peakSize = 0;                 // SP0: side of the spiral's square [pixels]
  int pixelOrderCount = 0;          // SP: entries of the pixel order that exist
  int minPixelsPerPeak = 0;         // least number of pixels gathered per peak
  // Pairs only: the pixel column and row of every data value.
  const std::vector<float>* positionColumns = nullptr;
  const std::vector<float>* positionRows = nullptr;
};

using TPeakModelFunction = void (*)(const TPeakFitContext& context, double x, double a[], double* y, double dyda[]);

// Two-dimensional models, evaluated at the spiral cell of data index trunc(x).
void fgauss2(const TPeakFitContext&, double x, double a[], double* y, double dyda[]);
void fexp5(const TPeakFitContext&, double x, double a[], double* y, double dyda[]);
void fpara(const TPeakFitContext&, double x, double a[], double* y, double dyda[]);
void fcone6(const TPeakFitContext&, double x, double a[], double* y, double dyda[]);
void fcos6(const TPeakFitContext&, double x, double a[], double* y, double dyda[]);
void fdonut(const TPeakFitContext&, double x, double a[], double* y, double dyda[]);
// Two Gaussians of one width at the position-table pixel of data index trunc(x).
void f2gauss2(const TPeakFitContext&, double x, double a[], double* y, double dyda[]);
// One-dimensional models at the column offset of data index trunc(x).
void fgauss4(const TPeakFitContext&, double x, double a[], double* y, double dyda[]);
void fpara3(const TPeakFitContext&, double x, double a[], double* y, double dyda[]);
void fcone3(const TPeakFitContext&, double x, double a[], double* y, double dyda[]);
void fcos4(const TPeakFitContext&, double x, double a[], double* y, double dyda[]);
// a1 + a2·x + a3·x² + a4·x³ at x itself.
void f1DPolynomial3(const TPeakFitContext&, double x, double a[], double* y, double dyda[]);

// The model and its parameter count of a shape; null (count 0) for a shape without one.
struct TPeakModel {
  TPeakModelFunction function = nullptr;
  int parameters = 0;
};
TPeakModel TwoDimensionalModel(PeakShapeType shape);
TPeakModel OneDimensionalModel(PeakShapeType shape);

// The fitting loop: every σ is the mean absolute difference of consecutive values among the
// first noiseCount (floored, so flat data still have a scale), up to `iterations`
// Levenberg-Marquardt steps until χ² changes by less than 0.1 twice, then (closeFit) the step
// that ends the fit. a[1 … parameters] holds the start and receives the result. False when the
// model has no parameters or the fitter failed (a singular system); χ² is then of the last
// accepted step.
bool FitPeakModel(const TPeakFitContext& context, TPeakModel model, const float* data, int n, double* chiSquare,
                  double* a, int iterations, long noiseCount, bool closeFit);

// The loops of the drivers: the two-dimensional model of the shape; the one-dimensional one;
// the pair of Gaussians (noise from the first peak's noiseCount values); any model on x/y data.
bool FitSinglePeak(const TPeakFitContext& context, const float* data, int n, double* chiSquare, double* a,
                   int iterations, PeakShapeType shape);
bool FitSingle1DPeak(const TPeakFitContext& context, const float* data, int n, double* chiSquare, double* a,
                     int iterations, PeakShapeType shape);
bool FitSingleDoublePeak(const TPeakFitContext& context, const float* data, int n, double* chiSquare, double* a,
                         long noiseCount, int iterations);
// χ² of the fit of the model with ma parameters to the points (x[i], y[i]).
double Fit1DFunction(const float* x, const float* y, int n, int ma, double* a, int iterations,
                     TPeakModelFunction model);
