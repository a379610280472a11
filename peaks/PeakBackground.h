#pragma once
// The background under a peak: a plane a·x + b·y + c (x column, y row of the patch) fitted by
// least squares to the pixels whose mask value exceeds 0.001 and, when it is not flat zero,
// refined by iteratively reweighted fits with Tukey's biweight; then subtracted in the ways the
// peak measurements need. The mask has the patch's size; a mask of 0.9 or more marks pure
// background for the routines that clear it. Patches are read as real floats.

#include <optional>

class TArray;

struct TBackgroundPlane {
  float a = 0, b = 0, c = 0;
};

// The coefficients of the last biweight fit that solved its equations.
extern float gBfita, gBfitb, gBfitc;

// Passes 0 … gNumbBiwt of weighted fits until the mean residual scale changes by less than
// gBiweightTol (one pass without gUseBiweight). The plane of the last pass that solved; none
// when no pass could (the globals then keep their values).
std::optional<TBackgroundPlane> FitBiweightBackground(const TArray& patch, const TArray& mask);
// The plain plane, replaced by the biweight one when it is not flat zero; none when the plain
// fit cannot be solved. robust false: the plain plane only.
std::optional<TBackgroundPlane> FitPeakBackgroundPlane(const TArray& patch, const TArray& mask, bool robust = true);

// False, patch unchanged, when a pixel exceeds gPeakIsSaturated or no plane can be fitted;
// otherwise the plane is subtracted from every pixel and true.
bool FitAndSubtractPeakBackground(TArray& patch, const TArray& mask);
// value − plane where the mask is below 0.9, 0 elsewhere; unsolvable: values ≤ 0 and pixels of
// mask 0.9 or more become 0.
void FitAndSubtractPeakBackMask(TArray& patch, const TArray& mask);
// value − (a·x + b·y (+ c with withOffset)), kept only when positive and the mask is below 0.9.
// Returns c (0 when unsolvable; then values ≤ 0 and masked pixels become 0).
float FitAndSubtractPeakBackZeroMask(TArray& patch, const TArray& mask, bool withOffset);
// As above, but only negative differences become 0 whatever the mask.
float FitAndSubtractPeakBackZero(TArray& patch, const TArray& mask, bool withOffset);
// The ramp a·x + b·y into ramp (same size), the patch unchanged; returns c (0 when unsolvable,
// the ramp untouched).
float FitRamp(const TArray& patch, const TArray& mask, TArray& ramp);
// value − (a·x + b·y); returns c (0 when unsolvable, the patch unchanged).
float FitAndSubtractPeakRamp(TArray& patch, const TArray& mask);
