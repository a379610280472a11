#pragma once
// One peak near a starting point of an image: the brightest pixel, the centre of mass of the
// values about it, or the three-point interpolation of a Fourier peak (which also corrects its
// height for the offset). Pixels are read as they are shown: a complex array by the modulus of
// its element (x − W/2, y − H/2), a real array in transform order by that element, any other
// real array by element (x, y).

class TArray;

// The refinement after the brightest pixel: 0 or 1 none, 3 centre of mass, 4 Fourier peak.
extern int gPeakForm;

float PeakDisplayValue(const TArray& image, long x, long y);

// Centre of mass of the display values over columns x − n … x + n and rows y − n … y + n
// (clipped to the array) in absolute pixels, and the value there interpolated bilinearly (the
// pixel at the truncated position within a pixel of the left or top edge or two of the right or
// bottom one). An empty window or a zero sum: the window's integer centre with value 0.
void FindCMPeak(const TArray& image, long x, long y, long n, float& cx, float& cy, float& value);

// The peak in the inclusive rectangle [left, right] × [top, bottom] refined by gPeakForm. The
// point is set to the rectangle's integer centre, then to the refined peak when that lies
// within half the rectangle's smaller side of the centre. 0 when the rectangle is not inside
// the image or has no width or height, when requireAboveMean and the rectangle's mean is below
// the image's, or when the refined peak lies too far.
float FindPeakInRect(const TArray& image, long left, long top, long right, long bottom, float& x, float& y,
                     bool requireAboveMean);

// The same search about a point: the square of columns trunc(x − n) … trunc(x + n) and rows
// likewise, refined by the form given (0 or 1 none, 3 centre of mass, 4 Fourier peak with height
// c(dx)·c(dy)·M). The point is set to the square's integer centre, then to the peak when that is
// accepted; 0 when the square leaves the image, n is 0 or the peak lies too far.
float FindPeakNear(const TArray& image, float& x, float& y, long n, int form);
// The centre of mass over the square of half size n about (x, y), wrapping round the edges, in
// offsets from (x, y), with the value there interpolated; the start with value 0 when the values
// sum to 0.001 or less.
void FindCMPeakWrapped(const TArray& image, long x, long y, long n, float& cx, float& cy, float& value);
// The height correction (1 − d²)·π·d / sin(π·d) of a Fourier peak sampled d off its centre; 1 for
// |d| up to epsilon.
float FourierPeakCorrection(float d, float epsilon = 0.001f);
