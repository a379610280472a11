#pragma once
// Diffraction spots measured against the average spot shape (the motif): a motif-sized cut of
// the pattern about a lattice point has its background plane fitted and subtracted and is
// cross-correlated with the motif; the spot moves to the correlation maximum (a second time when
// the first move was more than a pixel or so), and its value is the correlation maximum or an
// integrated intensity, with the R-factor cmax·K/(K² + ε) (K the cut's length) as a quality that
// can reject it. The motif is built here too, by averaging the background-subtracted spots of a
// first pass. Every measurement takes its criteria (DiffractionSpotCriteria.h), the remembered ones
// unless its caller passes others.
//
// Cuts and motifs: a w × h cut about pixel (cx, cy) holds pixel (cx − w/2 + i, cy − h/2 + j) at
// (i, j), so the motif's centre is (w/2, w/2) (integer halves). The correlation c(m) = Σₙ
// motif(n)·cut(n + m) holds zero shift at element (0, 0) and wraps, so a maximum at column i >
// w/2 is the shift i − w.

#include <memory>
#include <optional>

#include "peaks/DiffractionSpotCriteria.h"
#include "peaks/LatticePeaks.h"

class TArray;
class TLattice;

// 1 where the squared distance from the centre (w/2, w/2) is at least threshold2, else 0.
TArray SpotBackgroundMask(long width, long height, float threshold2);

// The spot near (x, y) for a list of spots at undistorted lattice points: start at the brightest
// of the 3 × 3 pixels about the rounded point, correlate, measure by intensityMeasurementMethod
// against minR; a total shift of 12 pixels² or more gives 0. The refined point and the value
// when the spot lies within maxShift2 [pixels²] of (x, y) as passed in, else 0.
float FindMotifSpot(const TArray& image, float& x, float& y, const TArray& motif, const TArray& mask, float minR,
                    float maxShift2, const TSpotCriteria& criteria = RememberedSpotCriteria());
// The spot near (x, y) for the distorted-lattice lists: the start pixel must lie between
// peakMuchTooLow and peakIsSaturated; a failed background fit or a shift beyond peakOffTol is
// no spot (0), unless all spots are used or the method is 3, when c0 comes back with the point
// unchanged. The point moves to the spot and level receives the cut's mean.
float FindMotifSpotWithLevel(const TArray& image, float& x, float& y, const TArray& motif, const TArray& mask,
                             float minR, float& level, const TSpotCriteria& criteria = RememberedSpotCriteria());
// The spot at a pixel, as a peak with its R-factor, level and nearest lattice indices; none when
// no spot is measured there, its value is 0 or the lattice is degenerate.
std::optional<TPeak> FindMotifLatticePeak(const TArray& image, long px, long py, const TArray& motif,
                                          const TArray& mask, const TLattice& lattice,
                                          const TSpotCriteria& criteria = RememberedSpotCriteria());
// A diagnostic form of FindMotifLatticePeak: the background plane and its masked level are always
// subtracted, a failed background fit says "Peak border is saturated\nNot measurable", the
// status line (the cut's largest pixel, the correlation at zero shift and at its maximum, the
// R-factor and the shift) is written before the shift limit, and a shift of peakOffTol or more
// measures the spot at the pixel itself instead of refusing it.
std::optional<TPeak> TestLatticePeak(const TArray& image, long px, long py, const TArray& motif, const TArray& mask,
                                     const TLattice& lattice, const TSpotCriteria& criteria = RememberedSpotCriteria());
// The spot at the pixel of a click, with the mask of radius w/4.
std::optional<TPeak> FindDiffractionSpotAtLatticePoint(long px, long py, const TArray& image, const TLattice& lattice,
                                                       const TArray& motif,
                                                       const TSpotCriteria& criteria = RememberedSpotCriteria());

// Spots at the lattice points inside the resolution circle, each kept within half the shorter
// lattice vector of its point; null when none.
std::unique_ptr<TPeakList> FindDiffractionSpotsAtLatticePoints(const TArray& image, const TLattice& lattice,
                                                               const TArray& motif, float minR,
                                                               const TSpotCriteria& criteria = RememberedSpotCriteria());
// Spots at the points of a distorted lattice (6 quadratic or 13 cubic coefficients per
// coordinate): every point inside the resolution circle gives a peak, of value 0 where nothing
// was measured; null when none.
std::unique_ptr<TPeakList> FindDiffractionSpotsAtLatticePoints(const TArray& image, const TLattice& lattice,
                                                               const TArray& motif, float minR, const float* xTerms,
                                                               const float* yTerms,
                                                               const TSpotCriteria& criteria = RememberedSpotCriteria());
std::unique_ptr<TPeakList> FindDiffractionSpotsAtLatticePointsC(const TArray& image, const TLattice& lattice,
                                                                const TArray& motif, float minR, const float* xTerms,
                                                                const float* yTerms,
                                                                const TSpotCriteria& criteria = RememberedSpotCriteria());

// The average spot shape of the brightest 80 % of the peaks (expected sorted, largest first):
// 2a × 2a pixels, a = 2·halfSize, or near(min(|u|, |v|)/2 · psizer) when halfSize is 0; each
// spot recentred by its centre of mass and background-subtracted; the sum cleaned of its
// background, then scaled to zero mean and unit length. Sets criteria.motifSum to the sum of the
// unit-length shape before its mean was taken off. Null when no spot qualified.
std::unique_ptr<TArray> FindAveragePeakMotif(const TArray& image, const TLattice& lattice, const TPeakList& peaks,
                                             long halfSize, TSpotCriteria& criteria = RememberedSpotCriteria());
