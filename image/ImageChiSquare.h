#pragma once
// The misfit of two images after the first is scaled linearly onto the second.

class TArray;
class TImage;

namespace numeric {
struct Rect;
}

// Image a is mapped onto b by their standard deviations and means (scale s = σb/σa, offset
// mb − s·ma; a constant a gives s = 0). Each residual b − s·a − offset is divided by the error
// image's pixel where that is above 0.01 (else by 1), or, without an error image, by 0.1·σb; the
// result is the mean of the squared residuals. Two complex images give the sum of the values of
// their real parts and of their imaginary parts. Images of unequal size (the error image
// included) are reported and give NaN.
double ComputeImageChiSquare(const TImage& a, const TImage& b, const TImage* error);
// The same for two real arrays of one size over the rectangle r of both (inside them), read in
// place: equal to the chi-square of copies of the rectangles. Other arrays or rectangles are
// reported and give NaN.
double ComputeArrayChiSquare(const TArray& a, const TArray& b, const numeric::Rect& r);
