#pragma once
// The profile of an image along a line: nearest-pixel samples, one per pixel of distance from
// the first end, each averaged across an integration width. A pixel's value is what the image
// shows of it (its complex display mode), read where the display shows it: a transform in
// Fourier order is read with its zero frequency at the centre.

#include <vector>

class TImage;

// The value the image shows at pixel (x, y) of its grid (0 ≤ x < width, 0 ≤ y < height):
// modulus, phase [radians], intensity, real or imaginary part of a complex pixel; a real pixel
// is its value (squared for intensity, 0 for phase and imaginary part).
float ShownPixelValue(const TImage& image, long x, long y);

// The point of the image's pixel grid shown at fractions (fx, fy) of its display rectangle,
// undoing the shear of an oblique cell (a pixel (X, Y) is shown at X + Y cos γ, Y sin γ).
void GridPointOfFraction(const TImage& image, float fx, float fy, float& x, float& y);

// Samples from (x1, y1) to (x2, y2) in the pixel grid: n = ⌊L + 0.5⌋ columns at distances
// 0 … n − 1, each the mean of the 2M + 1 samples across the line (M the whole part of half the
// width) that fall inside the image, 0 when none does. Empty when the ends coincide.
std::vector<float> SampleLineProfile(const TImage& image, float x1, float y1, float x2, float y2, int width);
