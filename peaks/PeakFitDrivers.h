#pragma once
// Fitted peaks from approximate positions. For every peak a fixed number of pixels around it is
// gathered in the spiral order, a peak model is fitted by Levenberg-Marquardt, and the fits that
// pass (no numerical failure, centre less than 4 pixels from the start in each direction,
// χ²/n below the limit) become rows of a real table the caller owns; null when none passed or
// the call was refused. FitPeaks fits on the threads its options allow and its status line tells
// the last fit; the other drivers fit on the caller's thread and tell each fit.
//
// Tables (c, r the integer start pixel, r0 = peakSize/2, a1 … the fitted parameters):
//   shapes 0, 1: c, r, c + a1 − r0, r + a2 − r0, a5 amplitude, |a3| width, a4 baseline, χ²/n
//   shape 2: c, r, x, y, −a4 apex, a3·a5, a3·a6, χ²/n
//   shape 3: c, r, x, y, a6 apex, a3, a4, a5 slope, χ²/n
//   shape 4: c, r, x, y, a5, a3, a4, a6, χ²/n

#include "numeric/ParallelBlocks.h"
#include "peaks/PeakFitKernels.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

class TArray;
class TImage;
struct TPeak;
struct TPeakArray;

// The fits of the peaks of the array (its own values untouched), or, without an array, of the
// maxima of the image that a 5 × 5 box mean shows, visited row by row. "Peak Size is too
// small" below 4, "Number pf pixels per Peak is too small" below 10; shapes other than 0 to 4
// are refused.
std::unique_ptr<TArray> FitPeaks(const TImage& image, const TPeakArray* peaks, float maxChiSquare, int peakSize,
                                 int pixelsPerPeak, int iterations, PeakShapeType shape,
                                 const numeric::TParallelOptions& parallel = {});
// The Gaussian fit of one peak; on success its x, y, value, level and weight take the fit (as
// the shape reads it). Shapes other than 0 to 4 are refused.
bool FitPeak(TPeak& peak, const TImage& image, float maxChiSquare, int peakSize, int pixelsPerPeak, int iterations,
             PeakShapeType shape);
// Ring-shaped peaks: c, r, x, y, a4, a3, a5, a6, a7, χ²/n. Peak size at least 10.
std::unique_ptr<TArray> FitDonutPeaks(const TImage& image, const TPeakArray& peaks, float maxChiSquare, int peakSize,
                                      int iterations);
// Moves each peak onto the largest pixel of its 3 × 3 block and then onto the vertex of the
// parabolas through it and its neighbours: rows of start x, y and final x, y, value.
std::unique_ptr<TArray> FitParabolaNearestNeighbor(const TImage& image, TPeakArray& peaks);

// One-dimensional peaks of row 0 of the image (x only): c, 0, c + a1 − r0, 0 and the shape's
// columns (shapes 0, 1: a4, |a2|, a3, χ²/n; 2: −a3, a2, 0, χ²/n; 3: a3, 1, 0, a2, χ²/n;
// 4: (a3 − a2)/2, (π/2)/a4, 0, −a3 − a2, χ²/n).
std::unique_ptr<TArray> Fit1DPeaks(const TImage& image, const TPeakArray& peaks, float maxChiSquare, int peakSize,
                                   int pixelsPerPeak, int iterations, PeakShapeType shape);

// Pairs of peaks closer than maxSeparation, greedily in array order (a peak takes the first
// later unpaired peak in range); with keepSingles a single peak is paired with a made-up one at
// (x + dx, y + dy) with 0.8 of its value. Pair p is elements 2p and 2p + 1; Count() is 2·pairs.
TPeakArray CreateDoublePeaks(const TPeakArray& peaks, float maxSeparation, bool keepSingles, float dx, float dy);

struct TDoublePeakFit {
  // X1, Y1, Amplitude 1, X2, Y2, Amplitude 2, Sigma, Baseline, χ²/n per fitted pair.
  std::unique_ptr<TArray> table;
  // The fitted peaks, two per pair, for the caller to place on the image's window.
  std::unique_ptr<TPeakArray> peaks;
};
// Two Gaussians of one width fitted to each pair. "No double peaks were found" when nothing
// pairs; the checks of FitPeaks on the sizes.
TDoublePeakFit FitDoublePeaks(const TImage& image, const TPeakArray& peaks, float maxChiSquare, int peakSize,
                              int pixelsPerPeak, float maxSeparation, int iterations, bool keepSingles, float dx,
                              float dy);
