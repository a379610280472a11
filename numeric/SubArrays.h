#pragma once
// Copies between arrays with periodic wrap-around: rectangles, windows at sub-pixel positions, and
// the product of an array with a shifted window of a periodic one. Sizes and element types that
// do not fit are reported and leave the target unchanged.

#include "numeric/Rect.h"

class TArray;

// Copies the rectangle r of source (rows top .. bottom − 1, columns left .. right − 1, taken
// modulo the source's size, so a rectangle reaching beyond the source continues it periodically)
// into the whole of target, which must have the rectangle's size and source's element type.
// A rectangle less than one row high copies nothing.
void SetSubArray(const TArray& source, const numeric::Rect& r, TArray& target);

// Fills target (width W, height H, source's element type) with the window of source centred at
// (cx, cy). Within 0.001 of whole numbers the window is the rectangle from
// (near(cx) − W/2, near(cy) − H/2), wrapped; otherwise it is interpolated bilinearly from
// (cx − W/2, cy − H/2) and must lie inside the source: false, target untouched, when it does not.
bool ExtractSubArray(const TArray& source, float cx, float cy, TArray& target);

// c = a × s, element by element, where s samples the periodic array b at (x, y) placed at a's
// centre (width/2, height/2): s(j, i) = b(x − n/2 − shear(i) + j, y − m/2 + i) for a of n × m,
// bilinear in b between whole-number positions (a position within 0.1 of one is taken as that
// one). For gamma ≠ 90 the rows of b are sheared for an oblique pixel lattice:
// shear(i) = trunc((i − m/2) cot γ). c takes a's size; it is complex when a or b is, real
// otherwise, and may be a itself. The scanning simulations place the probe (a) on a slice's
// transmission function (b) with it.
void MultiplyShiftedArrays(const TArray* a, const TArray* b, float x, float y, float gamma, TArray* c);
