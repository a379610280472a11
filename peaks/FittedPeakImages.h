#pragma once
// Peaks turned back into images: a model image drawn from a table of fitted peaks, the mean of
// the pieces of an image about its well-fitted peaks, and a background-free motif of unit length
// and zero mean from the first peaks of a peak array.
//
// Fitted-peak tables have a row per peak and at least eight columns: 2 x, 3 y, 4 amplitude A,
// 5 width σ, 6 baseline b, 7 χ² (real parts of a complex table).

#include <memory>

#include "peaks/DiffractionSpotCriteria.h"

class TImage;
class TLattice;
struct TPeakArray;

// A model of the image's size: the mean baseline b̄ of the rows with χ² below the limit (every
// row when there is one), plus max(0, A·exp(−r²/σ²) + b − b̄) within r ≤ 2σ of each of them, no
// pixel below 0. Null, with a message, when no row qualifies.
std::unique_ptr<TImage> CreateFittedPeaks(const TImage& image, const TImage& table, float maxChiSquare);
// The mean of the s × s pieces about the rows with χ² below 2 (s = 36, or from the lattice
// 2·near(min(|u|, |v|)/2 · psizer)). Null, with a message, when no piece fits in the image.
std::unique_ptr<TImage> FindAverageFittedPeakMotif(const TImage& image, const TImage& table, const TLattice* lattice,
                                                   const TSpotCriteria& criteria = RememberedSpotCriteria());
// The motif of side 2h (h = 2·quarterSize, or from the lattice when it is 0) averaged over the
// first near(0.9·N) + 1 peaks whose pieces lie between peakTooLow and peakIsSaturated once
// their background is off, freed of its background, normalised to length 1 and mean 0; writes
// criteria.motifSum. Null (motifSum unchanged) when no piece was taken or the motif has no length.
std::unique_ptr<TImage> FindAveragePeakMotifNoIter(const TImage& image, const TLattice* lattice,
                                                   const TPeakArray& peaks, int quarterSize,
                                                   TSpotCriteria& criteria = RememberedSpotCriteria());
