#pragma once
// Fourier-space noise filters that estimate the noise from the image itself: the median of the
// Fourier amplitudes on each ring of constant spatial frequency is the noise level of that ring.
// The filters scale or reduce each amplitude against its ring's level, keep every phase and the
// zero-frequency term (so the mean), and transform back.
//
// Data: width × height interleaved (real, imaginary) float pairs in an aligned block (an array's
// values). Amplitude–phase data hold (modulus, atan2(im, re)) pairs in the same layout. The ring
// of the element in column x, row y of a transform in Fourier order is near(√(kx² + ky²)), kx = x
// up to N/2 and x − N above, ky likewise against the height; only rings below N/2 = width/2 take
// part, and the filters work on square images only (others are refused with a message).

#include <memory>

class TImage;

// Wiener filter: every amplitude inside the circle of radius N/2 is multiplied by
// max(0, (P − f·N(r)) / (P + 1)), P the squared amplitude of the unscaled transform and N(r) the
// squared median amplitude of its ring; the others are cleared. True on success; on failure the
// data are as they were.
bool ApplyWienerFilter(float* data, long width, long height, float factor);
// Threshold (background-subtraction) filter: every amplitude inside that circle loses f times
// its ring's median amplitude, clipped at 0; the others are cleared. The two are one filter.
bool ApplyThresholdFilter(float* data, long width, long height, float factor);
bool ApplyBackgroundSubtractFilter(float* data, long width, long height, float factor);
// The Wiener filter of the image's pixels with a given noise power per ring (the values of the
// noise image, at least width/2 of them, such as FindNoiseSpectrum kind 0 gives); the noise
// image is unchanged. False, with the image unchanged, when it cannot be applied.
bool ApplyWienerFilter(TImage* image, const TImage* noise, float factor);

// Median of the positive (or, without positiveOnly, all) moduli of each ring r < N/2 over rows
// 0 to N/2 − 1 of amplitude–phase data of width N, into profile[0 .. N/2 − 1]; a ring without
// values gets 0. False when memory is lacking (reported).
bool FindMedianBackground(const float* ampPhase, long n, float* profile, bool positiveOnly);
// The estimated noise power per ring: kind 0 a one-row image of N/2 values (the first 0), kind 1
// the power spectrum with its right half replaced by the noise power, kind 2 the noise power
// painted over the whole plane. Null for other kinds or on failure.
std::unique_ptr<TImage> FindNoiseSpectrum(const TImage* image, int kind);

// The weighting and subtraction steps on amplitude–phase data, with a profile of width/2 values
// whose first value they set to 0; the zero-frequency amplitude passes. power holds the squared
// moduli. True.
bool DoApplyWienerFilter(float* ampPhase, float* noise, const float* power, long width, long height,
                         float factor);
bool DoApplyThresholdFilter(float* ampPhase, float* background, long width, long height, float factor);
bool DoApplyBackgroundSubtractFilter(float* ampPhase, float* background, long width, long height,
                                     float factor);

// Strided vector routines; strides count elements (pairs of floats for polar and rect). They live
// in a namespace because polar would meet std::polar.
namespace image {

// (re, im) → (√(re² + im²), atan2(im, re)).
void polar(const float* source, long sourceStride, float* destination, long destinationStride, long count);
// (m, φ) → (m cos φ, m sin φ).
void rect(const float* source, long sourceStride, float* destination, long destinationStride, long count);
void vmov(const float* source, long sourceStride, float* destination, long destinationStride, long count);
void vclr(float* destination, long stride, long count);
void vsmul(const float* source, long sourceStride, float scalar, float* destination, long destinationStride,
           long count);
// Squares count contiguous floats: the strides are not used.
void vsq(const float* source, long sourceStride, float* destination, long destinationStride, long count);
void vsqrt(const float* source, long sourceStride, float* destination, long destinationStride, long count);

}  // namespace image
