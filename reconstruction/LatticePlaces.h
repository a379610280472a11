#pragma once
// Which of the places a crystal's lattice allows an image of a series belongs at. An image moved by
// a lattice translation matches the periodic part of the series as well as where it lies; only
// what is not periodic (a defect, an interface, the field's edge where it holds no whole number of
// cells) tells the two places apart. These functions measure a lattice's translations in an
// amplitude image and weigh, against the images' noise, the evidence of the non-periodic content
// for each place.

#include "numeric/Rect.h"
#include "reconstruction/ImageAlignment.h"

#include <string>
#include <vector>

class TArray;

// The translation near t that maps the real image onto itself best over the region, refined by
// least squares (Gauss-Newton on the image's gradient, a few steps).
TImageShift RefineTranslation(const TArray& image, TImageShift t, const numeric::Rect& region);

// Two lattice translations that span the lattice, from the translations at which the image
// correlates with itself (nearest first, without the null one): the shortest, and the shortest at
// least 30° from it; each refined on the image. found is false when there is no translation (a
// lattice of one row of translations gets b = 0).
struct TLatticeBasis {
  TImageShift a, b;
  bool found = false;
};
TLatticeBasis FindLatticeBasis(const TArray& image, const std::vector<TImageShift>& translations,
                               const numeric::Rect& region);

// Of the translations (each refined as RefineTranslation refines it), those that map the image
// over the region onto itself within kCrystalMisfit times the misfit of the best of them (the sum
// of squared differences): the crystal's lattice translations. A pseudo-translation (a second
// column of another weight at the cell's centre) maps each column onto one unlike it and misfits
// by the difference of the two, where a lattice translation misfits by the noise alone.
// None when even the best misfits by more than kPeriodicMisfit of twice the image's variance over
// the region (what two unrelated images like it misfit by): an image that does not repeat.
constexpr double kCrystalMisfit = 3.0;
constexpr double kPeriodicMisfit = 0.5;
std::vector<TImageShift> CrystalTranslations(const TArray& image, const std::vector<TImageShift>& translations,
                                             const numeric::Rect& region);

// The combinations i a + j b with |i|, |j| <= reach, not both 0, no longer than `longest` pixels,
// nearest first.
std::vector<TImageShift> LatticeTranslations(const TLatticeBasis& basis, int reach, float longest);

// The evidence that a measured amplitude belongs at a translation c from where it is placed rather
// than there, given the amplitude the rest of the series predicts for it and the variance of the
// amplitude's noise: the difference of the squared misfits over the region, chi²(moved) −
// chi²(placed) = Σ D (D + 2 (P − A)) with D = P(x − c) − P(x), in units of its standard deviation.
// Where the prediction is periodic under c, D is 0 and so are the difference and its noise: only
// the content that the translation changes counts. The deviation is 2 (Σ D² r²)^½ of the residual
// r of the better-fitting of the two places, no less than that of the noise, 2 σ (Σ D²)^½.
// Negative: the moved place fits better; about 0: the series cannot tell them apart. The place
// where the image lies is taken at the fraction of a pixel where the measured amplitude fits it
// best (one least-squares step on the prediction's gradient), and each place that far from its
// translation (a lattice translation moves the periodic part onto itself). One value for each of
// the places.
std::vector<double> PlaceEvidences(const TArray& predicted, const TArray& measured,
                                   const std::vector<TImageShift>& places, double noiseVariance,
                                   const numeric::Rect& region);

// Where the evidence (PlaceEvidences, one value for each place) puts an image: at the place of
// the strongest evidence when it is kDecisive standard deviations or more in that place's favour,
// against where the image lies and against every other place (moveTo, else −1); otherwise, when
// the evidence rejects some place by fewer than kDecisive, the first such place is left open
// (open, else −1): the image may lie there.
constexpr double kDecisive = 5.0;
struct TPlaceDecision {
  int moveTo = -1;
  int open = -1;
};
TPlaceDecision DecidePlace(const std::vector<double>& evidence);

// For each of the places, bounds of PlaceEvidences over the whole area (which wraps round, as the
// transforms do), taken from the two spectra without moving the prediction to any place: over the
// whole area a moved prediction keeps its power, so that the difference of the squared misfits is
// −2 Σ D A, and it and Σ D² are sums over the frequencies (equal to the moved images' up to what
// lies at the highest frequency); the deviation lies between the noise's, 2 σ (Σ D²)^½, and
// 2 (Σ D²)^½ times the largest residual of the prediction where the image lies. A place that the
// move leaves alike, or that no noise weighs, gets −∞ and ∞.
struct TEvidenceBounds {
  double least = 0, most = 0;
};
std::vector<TEvidenceBounds> PlaceEvidenceBounds(const TArray& predicted, const TArray& measured,
                                                 const std::vector<TImageShift>& places, double noiseVariance);

// Whether the evidence for where the image lies (PlaceEvidences over the whole area) reaches
// kCertain against every place: the bounds decide most places, PlaceEvidences the rest. Against
// the prediction of half a series, which holds more noise than the prediction of all the others
// but none of the image's own, such an image stays where it lies: DecidePlace on the prediction of
// all the others moves it nowhere and leaves nothing open.
constexpr double kCertain = 2 * kDecisive;
bool StaysInPlace(const TArray& predicted, const TArray& measured, const std::vector<TImageShift>& places,
                  double noiseVariance);

// The Log's lines for an image (numbered from 1) moved by the lattice translation c because what
// is not periodic in it fits there, and for one that may lie c from where it is placed.
std::string LatticeMoveNote(long image, TImageShift c);
std::string LatticeDoubtNote(long image, TImageShift c);
