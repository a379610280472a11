#pragma once
// The background under a peak: a plane a·x + b·y + c (x column, y row of the patch) fitted by
// least squares to the pixels whose mask value exceeds 0.001 and, when it is not flat zero,
// refined by iteratively reweighted fits with Tukey's biweight; then subtracted in the ways the
// peak measurements need. The mask has the patch's size; a mask of 0.9 or more marks pure
// background for the routines that clear it. Patches are read as real floats.

#include <optional>

#include "peaks/DiffractionSpotCriteria.h"

class TArray;

struct TBackgroundPlane {
  float a = 0, b = 0, c = 0;
};

// Every fit reads the criteria's numbBiwt, biweightTol, useBiweight, btune, btune2 and
// useAllDiffractionSpots; the subtraction also peakIsSaturated.

// Passes 0 … numbBiwt of weighted fits until the mean residual scale changes by less than
// biweightTol (one pass without useBiweight). The plane of the last pass that solved; none when
// no pass could.
std::optional<TBackgroundPlane> FitBiweightBackground(const TArray& patch, const TArray& mask,
                                                      const TSpotCriteria& criteria = RememberedSpotCriteria());
// The plain plane, replaced by the biweight one when it is not flat zero; none when the plain
// fit cannot be solved. robust false: the plain plane only.
std::optional<TBackgroundPlane> FitPeakBackgroundPlane(const TArray& patch, const TArray& mask, bool robust = true,
                                                       const TSpotCriteria& criteria = RememberedSpotCriteria());

// False, patch unchanged, when a pixel exceeds peakIsSaturated or no plane can be fitted;
// otherwise the plane is subtracted from every pixel and true.
bool FitAndSubtractPeakBackground(TArray& patch, const TArray& mask,
                                  const TSpotCriteria& criteria = RememberedSpotCriteria());
// value − plane where the mask is below 0.9, 0 elsewhere; unsolvable: values ≤ 0 and pixels of
// mask 0.9 or more become 0.
void FitAndSubtractPeakBackMask(TArray& patch, const TArray& mask,
                                const TSpotCriteria& criteria = RememberedSpotCriteria());
// value − (a·x + b·y (+ c with withOffset)), kept only when positive and the mask is below 0.9.
// Returns c (0 when unsolvable; then values ≤ 0 and masked pixels become 0).
float FitAndSubtractPeakBackZeroMask(TArray& patch, const TArray& mask, bool withOffset,
                                     const TSpotCriteria& criteria = RememberedSpotCriteria());
// As above, but only negative differences become 0 whatever the mask.
float FitAndSubtractPeakBackZero(TArray& patch, const TArray& mask, bool withOffset,
                                 const TSpotCriteria& criteria = RememberedSpotCriteria());
// The ramp a·x + b·y into ramp (same size), the patch unchanged; returns c (0 when unsolvable,
// the ramp untouched).
float FitRamp(const TArray& patch, const TArray& mask, TArray& ramp,
              const TSpotCriteria& criteria = RememberedSpotCriteria());
// value − (a·x + b·y); returns c (0 when unsolvable, the patch unchanged).
float FitAndSubtractPeakRamp(TArray& patch, const TArray& mask,
                             const TSpotCriteria& criteria = RememberedSpotCriteria());
