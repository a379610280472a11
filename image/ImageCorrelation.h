#pragma once
// Correlation, convolution and deconvolution of two images through their Fourier transforms.
// Every function returns a new real image (pixel calibration, no name, no window) that the caller
// owns, or null after reporting why.
//
// With the unscaled forward transform F and the inverse that divides by W·H, the inverse of
// conj(F(a))·F(b) is the circular correlation c(m) = Σₙ a(n)·b(n + m), and the inverse of
// F(a)·F(p) the circular convolution Σₙ a(n)·p(m − n), indices modulo the size. A copy b of a
// shifted by s (b(x) = a(x − s)) correlates with a peak at m = s.

#include "numeric/Rect.h"

#include <memory>

class TImage;

// Σ a·b/(|a|·|b|) for every circular shift of b against a (means not subtracted), re-ordered by
// TArray::ConvertStorage(kReciprocalSpaceStorage): zero shift at (W/2, H/2); a shift of image 2
// by +x columns and +y rows shows x columns to the right of it and y rows above it.
std::unique_ptr<TImage> Correlate(const TImage* image1, const TImage* image2);
// The same over a rectangle of each image (null: the whole image); the rectangles must agree in
// size and lie inside their images.
std::unique_ptr<TImage> CrossCorrelate(const TImage* image1, const TImage* image2,
                                       const numeric::Rect* rect1, const numeric::Rect* rect2);
// Σₙ a(n)·b(n + m), unnormalised, zero shift at (0, 0). The sizes must agree.
std::unique_ptr<TImage> CrossCorrelationImage(const TImage* image1, const TImage* image2);
// The circular convolution of the image with the point-spread image, which may be smaller: a
// copy of it is then padded with zeros about the centre to the image's size (the caller's image
// is never changed). With centre, the point-spread image's centre pixel (W/2, H/2) is its origin.
std::unique_ptr<TImage> Convolve(const TImage* image, const TImage* psf, bool centre);
// The regularised inverse: the inverse transform of F·conj(P) / (|P|² + 0.01).
std::unique_ptr<TImage> DeConvolve(const TImage* image, const TImage* psf, bool centre);
