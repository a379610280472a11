#pragma once
// The background under a spot: a plane a·x + b·y + c (x column, y row of the sub-image) fitted to
// the pixels whose mask value exceeds 0.001, and subtracted in the ways the spot measurements
// need. The mask has the sub-image's size.

#include <optional>

class TArray;

struct TBackgroundPlane {
  float a = 0, b = 0, c = 0;
};

// Least squares over the masked pixels; when the plane is not flat, gNumbBiwt passes of Tukey
// biweights (constant from gBtune2) replace it by the robust fit. Nothing for fewer than three
// pixels or a singular system.
std::optional<TBackgroundPlane> FitPeakBackgroundPlane(const TArray& image, const TArray& mask, bool robust = true);

// False (nothing subtracted) when a pixel exceeds gPeakIsSaturated; otherwise the robust plane
// is subtracted from every pixel (nothing when it cannot be fitted) and true.
bool FitAndSubtractPeakBackground(TArray& image, const TArray& mask);
// The least-squares plane subtracted where the mask is below 0.9; pixels of mask 0.9 or more
// become 0.
void FitAndSubtractPeakBackMask(TArray& image, const TArray& mask);
// The robust plane less (with withOffset) or without its constant: a pixel keeps the difference
// only when it is positive and its mask is below 0.9, else 0. Returns the constant.
float FitAndSubtractPeakBackZeroMask(TArray& image, const TArray& mask, bool withOffset);
// As above, but only negative differences become 0 whatever the mask.
float FitAndSubtractPeakBackZero(TArray& image, const TArray& mask, bool withOffset);
