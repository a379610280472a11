#pragma once
// The comparison of the experimental image with every simulated image (or exit wave) of the
// current calculation: the dimension check, the copies resampled to the calculation grid and the
// loops that score each image by the figure of merit of gComparisonMethod into a result image
// (row = thickness index, column = defocus index). No window: residual images go to a sink.

#include <functional>
#include <memory>
#include <string>

#include "refinement/ImageMatchingInput.h"

class TImage;
class TSimulation;

// What the dimension check found: the grid height the copies take (the calculation height, or
// near(ny·sin γ) when the image's cell angle differs from the specimen's) and, when the
// image's size or aspect differs by more than 5 % from the specimen's, the question to ask.
struct TDimensionCheck {
  long width = 0;
  long height = 0;
  std::string question;
};
// The image comparison tests the image's angle against 180° − γ, the exit-wave one against γ.
TDimensionCheck CheckComparisonDimensions(const TImage& experimental, const TSimulation& simulation, bool exitWaves);

// Copies of the experimental image (and of the standard-deviation image, when given) resampled
// to width × height, on-grid flag set. False, after "Unable to scale the experimental image" or
// "Unable to scale the standard deviation image", when a copy cannot be made.
struct TComparisonCopies {
  std::unique_ptr<TImage> experimental;
  std::unique_ptr<TImage> sigma;
};
bool PrepareComparisonCopies(const TImage& experimental, const TImage* sigma, long width, long height,
                             TComparisonCopies& copies);

// Takes each residual image of method 3 (false: it could not be kept, the run stops).
using TResidualSink = std::function<bool(std::unique_ptr<TImage>)>;

struct TComparisonOutcome {
  std::unique_ptr<TImage> result;  // null when the run failed
  bool aborted = false;            // stopped by the user: the cells computed so far, the rest 0
};

// One cell per simulated image, t × nF + f at row t, column f (three pixels a cell, value and
// the negated shifts, for the Fourier-space method with amplitudes and the shift estimate).
// exp must be on the calculation grid (PrepareComparisonCopies); sigma may be null. Method 3
// hands each residual image to `residuals`. An image that cannot be read leaves its cell 0.
TComparisonOutcome CompareImageWithSavedImages(TImage* exp, TImage* sigma, const TResidualSink& residuals = {});
// The same over the exit waves, one row per thickness and one column.
TComparisonOutcome CompareExitWaveWithCalculation(TImage* exp, TImage* sigma, ExitWaveMode mode,
                                                  const TResidualSink& residuals = {});

// True in the shift mode: method 5 with amplitudes and the shift estimate.
bool ComparisonGivesShifts();
// The title of the result table of the current method.
std::string ComparisonTitle();
