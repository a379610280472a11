#pragma once
// The factor arrays of the Fourier masks drawn on an image window: a spot and its Friedel mate,
// a band between two circles, discs at every point of a lattice, a family of parallel lines and
// a double wedge. Each is a real array of the image's size whose values lie in [0, 1]: a pass
// mask is 1 on what it marks and 0 elsewhere, a stop mask the reverse, with soft edges between
// where the kind has them. Any other mask type gives an all-zero array.
//
// Geometry is in display pixels: x to the right, y down, the origin at (cx, cy) = (W div 2,
// H div 2), where the zero frequency of a centred transform lies. Storage follows the image:
// - centred storage: display pixel (x, y) is element (x, y);
// - FFT order (zero frequency at element (0, 0)): offset (h, k) = (x − cx, y − cy) is element
//   (h mod W, k mod H). Offsets with |h| ≤ W div 2 and |k| ≤ H div 2 lie in the array; for an
//   even size the Nyquist offsets ±W/2 share one element, which takes the larger pass value of
//   the two, so every mask here but the one-sided spot is centrosymmetric: m(h, k) = m(−h, −k).
//   Nothing beyond the array is ever folded back into it.
// Where marked regions overlap, a pixel keeps the largest pass value (the union of the regions).
//
// Soft edges of width w > 0: at a depth t ∈ (0, w] beyond a disc's rim the pass value is
// cos(π t / 2w) (spot, lattice), for the band's circles cos²(π t / 2w), 0 beyond.

#include "numeric/TArray.h"

#include <vector>

class TImage;

// The size, origin and storage order that a mask array is made for.
struct MaskGrid {
  long width = 0;
  long height = 0;
  bool fftOrder = false;
  long CenterX() const { return width / 2; }
  long CenterY() const { return height / 2; }
};

// The grid of an image's pixel array: FFT order when the array holds a transform in its own
// storage order.
MaskGrid MaskGridOf(const TImage& image);

struct MaskVector {
  float x = 0;
  float y = 0;
};

// Mask types.
inline constexpr int kPassMask = 0;
inline constexpr int kStopMask = 1;

// The disc of radius R around the spot at offset u (rounded to whole pixels) and, unless
// one-sided, the disc around its mate −u.
TArray SpotMaskArray(const MaskGrid& grid, int maskType, int edgeWidth, MaskVector u, float radius, bool oneSided);

// The band R1 ≤ d ≤ R2 around the origin. An inner radius below 3 pixels counts as 0 (a disc).
TArray CircleMaskArray(const MaskGrid& grid, int maskType, int edgeWidth, float innerRadius, float outerRadius);

// Whether two lattice cell vectors span cells of at least one pixel² [pixels]: collinear, zero
// or tiny cells would need endless lattice points.
bool LatticeCellsUsable(MaskVector a, MaskVector b);
// The lattice points i·a + j·b (offsets rounded to whole pixels) whose disc of radius `reach`
// lies wholly inside the display rectangle: reach < x < 2cx − reach, likewise y. Display pixels.
// Empty for unusable cells.
std::vector<MaskVector> LatticeMaskPoints(const MaskGrid& grid, MaskVector a, MaskVector b, float reach);
// A disc of radius R (and its soft edge) at each lattice point that LatticeMaskPoints gives for
// the reach R + w. Unusable cells mark nothing.
TArray LatticeMaskArray(const MaskGrid& grid, int maskType, int edgeWidth, MaskVector a, MaskVector b, float radius);

// Lines parallel to `direction` through the origin plus j·s/n (s the spacing vector, n the line
// count), j = −N … N with N = LineMaskLineIndexLimit; a pixel within half the line width of one
// of them is marked. A direction with x component 0 (the zero vector too) gives vertical lines,
// one with slope 0 horizontal lines; distances are taken across the lines.
TArray LineMaskArray(const MaskGrid& grid, int maskType, MaskVector direction, MaskVector spacingVector, int lineCount,
                     float lineWidth);
// N = near(√(cx² + cy²) / spacing + 1), at most the lines that can still cross the image, and 0
// for a zero spacing (every line is the central one).
long LineMaskLineIndexLimit(const MaskGrid& grid, MaskVector direction, MaskVector spacingVector, int lineCount,
                            float lineWidth);

// The sector between the arms (the smaller angle they enclose, boundaries included) and its
// point mirror. The origin has no direction and is never marked; a zero arm marks nothing;
// opposite arms mark everything but the origin.
TArray WedgeMaskArray(const MaskGrid& grid, int maskType, MaskVector arm1, MaskVector arm2);
