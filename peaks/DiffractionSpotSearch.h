#pragma once
// The multi-pass search for the diffraction spots at the points of a reciprocal lattice laid on
// a recorded pattern: spots by the peak criterion and a first lattice fit; the average spot shape
// from them; spots matched to that shape and a tighter fit (of the distorted lattice when the
// options ask for one); a final shape and a last pass with it. The lattice ends refined.

#include <memory>

#include "peaks/LatticePeaks.h"
#include "numeric/TArray.h"

class TLattice;
struct TPeakMotifOptions;

struct TDiffractionSpotSearch {
  std::unique_ptr<TPeakList> peaks;  // null: no valid peaks
  std::unique_ptr<TArray> motif;     // the final average spot shape
  float peakRadius = 0;              // the minimum R-factor as typed
  bool cubicFitFailed = false;       // the last pass fell back on the quadratic model
  float xTerms[13] = {}, yTerms[13] = {};  // the distortion coefficients of the last fit
};

// typedMinR is the minimum R-factor the user typed (raised to 0.75 for the second pass only).
// The base tolerance of lattice fits (ReturnLatticeTol) is read, not changed.
TDiffractionSpotSearch FindDiffractionPeaks(const TArray& image, TLattice& lattice, const TPeakMotifOptions& options,
                                            float typedMinR);
