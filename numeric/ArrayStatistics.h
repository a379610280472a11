#pragma once
// Statistics of two arrays together, and the radial profile of a bare float image. The statistics
// of one array are members of TArray.

class TArray;

// Both real: Σ a·b (products in single precision, the sum in double). Both complex: the modulus
// of Σ a·conj(b), summed in single precision. One real and one complex: 0. Arrays of unequal
// element count (or a null one) are reported and give 0.
double DotProduct(const TArray* a, const TArray* b);

// Radial profile of a width × height image about its centre (width/2, height/2) on the square
// pixel lattice: bin i averages the non-zero values whose distance from the centre rounds to i
// (bins without values stay 0). profile must hold min(width, height)/2 floats.
void CalculateAzimuthalAverage(const float* values, long width, long height, float* profile);
