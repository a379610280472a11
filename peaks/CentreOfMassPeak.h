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
