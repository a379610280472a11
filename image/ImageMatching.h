#pragma once
// Figures of merit between a recorded (experimental) image and a simulated one, and the small
// image utilities the matching uses.
//
// A comparison area is an FRect of fractions of the first image: rows trunc(H·top) to
// trunc(H·bottom) − 1, columns trunc(W·left) to trunc(W·right) − 1. A null area, or exactly
// (0, 0, 1, 1), is the whole image. Sums run in double precision; the figures are floats.
//
// Every figure compares images of equal size (only the template search of
// RealSpaceXCoeffCompare takes a smaller second image): unequal sizes, an area outside the image
// and too few pixels are reported and give not-a-number. A complex image beside a real one takes
// part with its real parts. The figures leave the pixels of their images unchanged; those that
// say so store the whole-image mean and standard deviation they compute in the images' caches
// (mMean, mStandardDeviation).

#include "numeric/FRect.h"
#include "numeric/Rect.h"

#include <memory>

class TImage;

// The comparison settings shared by the comparison windows, drivers and refinement.
// Figure of merit: 0 XCF, 1 chi-square, 2 RMSD, 3 chi-square with residual images, 4 FMAD,
// 5 Fourier-space cross-correlation.
extern long gComparisonMethod;
extern bool gCalculateExactFTXCF;  // method 5: complex coefficients (else amplitudes only)
extern bool gEstimateImageShift;   // method 5 with amplitudes: also estimate the shift
extern bool gCompareEntireImage;
extern FRect gComparisonRect;      // (0, 0, 1, 1) at start
// Factor on an image's height when an image is drawn with its aspect ratio kept.
extern float gAspectRatio;

// Cross-correlation coefficient Σ(a − mₐ)(b − m_b) / sqrt(Σ(a − mₐ)² Σ(b − m_b)²) of images of
// equal size (the means are cached). With b smaller than a in either direction, b is a template:
// the best coefficient over every placement of b inside a; −1 when b is larger than a.
float RealSpaceXCoeffCompare(TImage* a, TImage* b);
// The same figure (the propagated-images window calls it by this name).
float CrossCorrelationCoefficient(TImage* a, TImage* b);
// The coefficient inside the area (means of the area); two complex images give the mean of the
// coefficients of their real and of their imaginary parts.
float RealSpaceXCoeffCompareFromArea(TImage* a, TImage* b, const FRect* area);

// The simulated image scaled onto the experimental one by gMeanOfExperiment and
// gSigmaOfExperiment: s' = c·s + d, c = σₑ/σₛ, d = mₑ − mₛ·c (mₛ, σₛ cached in sim).
// FMAD = Σ|e − s'| / Σ|e| over the area.
float ComputeFMAD(TImage* exp, TImage* sim, const FRect* area);
// RMSD = sqrt(Σ(e − s')² / n) over the area's n pixels.
float ComputeMeanSquareDifference(TImage* exp, TImage* sim, const FRect* area);

// χ² = Σ((e − (u·s + v)) / σᵢ)² / (n − nParams) over the area, u = σₑ/σₛ and v = mₑ − mₛ·u from
// the two images themselves (cached in both). σᵢ is the standard-deviation pixel when above
// 0.01, else 1; without a standard-deviation image 0.1·σₑ. Two complex images give the sum over
// their real and imaginary parts. n ≤ nParams is refused.
float ComputeImageChiSquare(TImage* exp, TImage* sim, TImage* sigma, const FRect* area, int nParams);
// The same over a pixel rectangle of exp, with no standard-deviation image and no parameters.
float ComputeImageChiSquare(TImage* exp, TImage* sim, const numeric::Rect* area);
// Fills residual (real, at least W·H pixels) with (e − s') / σᵢ for every pixel of the whole
// image, the scaling and the default weight 0.1·gSigmaOfExperiment as for FMAD, and returns the
// chi-square of the area.
float ComputeResidualImage(TImage* exp, TImage* sim, TImage* sigma, const FRect* area, TImage* residual,
                           int nParams);

// The largest value of the normalised correlation image of a and b (Correlate).
float XCF(const TImage* a, const TImage* b);

// Fourier-space coefficient of two transforms (complex, the layout of TArray::FFT, equal sizes)
// over the half plane of element indices 1 … N/2 − 1 without W/2 … W − 1. Exact (complex)
// coefficients when gCalculateExactFTXCF, else amplitudes; with amplitudes and
// gEstimateImageShift the shift of sim against exp, in pixels, from the phases of the strongest
// low-order reflections along row 0 and column 0 goes into shiftX and shiftY (a direction with no
// usable reflection keeps its incoming value). Phase differences are reduced to one period; the
// mixed reflections (1, 2), (2, 1) and, in a centred cell, (1, 1) settle what the axes leave open.
float FourierSpaceXCoeffCompare(const TImage* exp, const TImage* sim, int& shiftX, int& shiftY);

// ln n / ln 2 within 0.001 of an integer; 1 counts.
bool IsPowerOfTwo(long n);
// Replaces image by a bilinear resampling of it to width × height (periodic at the right and
// bottom edges), keeping its name and cell angle; nothing changes when the size already agrees.
// False, after a message, when the size is not positive or the memory runs out (image then null).
bool AdjustImageSize(std::unique_ptr<TImage>& image, long width, long height);
// Copies the width × height block of src at (left, top) into dst's pixels, rows packed from the
// start. False, after a message, when the block lies outside src or does not fit into dst.
bool FillImageFromImageArea(long width, long height, long left, long top, const TImage& src, TImage& dst);
